// tuneplay as a whole program in deterministic time: renders of the three trackers' songs on
// both kinds of card, the trace it shares with tunetrace, its options, exit statuses and
// messages, and what it leaves behind when a file cannot be loaded or written.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "program_runner.h"
#include "tuneplay_songs.h"
#include "wavdemo/recorded_wav.h"

namespace {

// The writer is kept as a function pointer, so a song's bytes are made only when write_songs()
// asks for them.
struct Song {
    const char* file;
    std::vector<uint8_t> (*bytes)();
};
// Tests that compare the whole folder list these three names in alphabetical order, so a song
// added here must be added to those lists as well.
const Song SONGS[] = {{"eight.mod", eight_channel_mod},
                      {"tempo.s3m", tempo_change_s3m},
                      {"speed.xm", speed_change_xm}};
// These are values for the -c option; a loop over them runs the same check on each card.
const char* const CARDS[] = {"gus", "sb16"};

// The machine's fault counters, every one of them 0.
bool no_faults(const std::string& err) {
    // Any number other than zero holds at least one digit from 1 to 9, so one search covers all
    // the counters: 10 is caught by its 1. Standard error with no report at all fails on the first
    // condition, so a run must have TUNEKIT_FAULTS set to pass.
    return err.starts_with("emu: DMA underrun: 0 bytes,") && err.ends_with("\n") &&
           err.find_first_of("123456789") == std::string::npos;
}

// Looks at the left channel alone, and a single sample beyond 0.01 either way is enough. A song
// for this check must therefore be heard on the left.
bool has_sound(const RecordedWav& wav) {
    return std::any_of(wav.left.begin(), wav.left.end(),
                       [](double v) { return std::abs(v) > 0.01; });
}

class Tuneplay : public ::testing::Test {
  protected:
    // Takes the setup by value, as it adds to the environment before the run; the caller's copy
    // stays as it was and can be used again.
    ProgramRun tuneplay(const std::vector<std::string>& arguments, ProgramSetup setup = {}) {
        // The machine's own variables would change what is rendered.
        for (const char* name :
             {"TUNEKIT_CARDS", "TUNEKIT_SB", "TUNEKIT_GUS", "TUNEKIT_GUS_MEMORY", "TUNEKIT_EMS",
              "TUNEKIT_KEYS", "TUNEKIT_TIME", "TUNEKIT_AUDIO", "BLASTER", "ULTRASND"}) {
            // Inserted at the front, so what a test sets itself stands later in the list and still
            // counts. Appended, these entries would follow the test's own TUNEKIT_GUS_MEMORY or
            // TUNEKIT_KEYS and undo it.
            setup.environment.insert(setup.environment.begin(), {name, std::nullopt});
        }
        // The program runs inside the test's folder, which is why the tests can pass bare file
        // names and look for the results under work.path().
        return run_program(built_program("tuneplay", "tuneplay"), arguments, work.path(), setup);
    }
    // Runs the separate trace program on a file in the same folder. Its output is the yardstick
    // for song lengths and for --ticks.
    ProgramRun tunetrace(const std::string& file) {
        return run_program(built_program("tunetrace", "tunetrace"), {file}, work.path());
    }
    // The song's length as the routine finds it, from the trace's last line.
    double song_seconds(const std::string& file) {
        const std::string trace = tunetrace(file).out;
        // Searching from the end finds the last mention. The label is 8 characters long and
        // std::stod stops at the first character that is not part of a number, so "song_ms=7680"
        // gives 7.68 seconds. Without the label the result is 0, which the caller's check for more
        // than one second turns into a failure.
        const size_t at = trace.rfind("song_ms=");
        return at == std::string::npos ? 0 : std::stod(trace.substr(at + 8)) / 1000;
    }
    // Has to come before any run that names one of the songs. It also fixes what the folder holds
    // at the start, which the folder comparisons count on.
    void write_songs() {
        for (const Song& song : SONGS) (void)work.write(song.file, song.bytes());
    }
    // GoogleTest builds a new fixture for each test, so each has a folder object of its own, and
    // an out.wav seen in one test is not the work of another.
    TempDir work;
};

TEST_F(Tuneplay, RendersEachTrackerOnEachCardToTheSongsLengthAndTheSameBytesAgain) {
    write_songs();
    for (const Song& song : SONGS) {
        const double seconds = song_seconds(song.file);
        // Stops here if the trace gave no length: the tolerance below is a hundredth of this value
        // and would shrink to nothing with it.
        ASSERT_GT(seconds, 1.0) << song.file;
        for (const char* card : CARDS) {
            SCOPED_TRACE(std::string(song.file) + " on " + card);
            ProgramSetup faults;
            // Asks for the counters on standard error; no_faults() needs that report.
            faults.environment = {{"TUNEKIT_FAULTS", "1"}};
            const ProgramRun first = tuneplay({"-c", card, "-o", "first.wav", song.file}, faults);
            ASSERT_EQ(first.status, 0) << first.err;
            EXPECT_TRUE(no_faults(first.err)) << first.err;
            EXPECT_NE(first.out.find("Written : first.wav"), std::string::npos) << first.out;
            const std::optional<RecordedWav> wav = read_recorded_wav(work.path() / "first.wav");
            ASSERT_TRUE(wav);
            // The size in the WAV header must match the data really there, which shows that the
            // header was completed after the last sample was written.
            EXPECT_EQ(wav->stated_data_bytes, wav->data_bytes_in_file);
            // One percent either way: about 0.23 seconds for a song of 23 seconds.
            EXPECT_NEAR(wav->seconds(), seconds, seconds / 100);
            EXPECT_TRUE(has_sound(*wav));

            // The second run differs by -q and by the absence of the fault report, so the
            // comparison also shows that neither changes a byte of the sound.
            ASSERT_EQ(tuneplay({"-q", "-c", card, "-o", "again.wav", song.file}).status, 0);
            EXPECT_EQ(read_file(work.path() / "again.wav"), read_file(work.path() / "first.wav"));
        }
    }
}

TEST_F(Tuneplay, NamesTheSongAndItsCardAndShowsWherePlayStands) {
    write_songs();
    // No -c is given, so the Gravis Ultrasound line expected below also pins down the default
    // card.
    const ProgramRun run = tuneplay({"-o", "out.wav", "eight.mod"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The times fit patterns of 7.68 seconds: positions 1 and 2 start at 7.68 and 15.36 and the
    // song ends at 23.04, shown cut to 0:07, 0:15 and 0:23. Position 2 plays pattern 0 again, so a
    // display that mixed up position and pattern would fail. Strings without a newline leave the
    // rest of their line open.
    for (const char* line :
         {"TunePlay ", "File    : eight.mod\n", "Songname: eight\n", "Modtype : Fasttracker\n",
          "Channels: 8\n", "Length  : 0:23\n", "Card    : Gravis Ultrasound, 16 bit stereo",
          "pos 0/3  pat 0  row 0/64  0:00/0:23\n", "pos 1/3  pat 1  row 0/64  0:07/0:23\n",
          "pos 2/3  pat 0  row 0/64  0:15/0:23\n"}) {
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
    }
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(tuneplay({"-q", "-o", "quiet.wav", "eight.mod"}).out, "");
}

// Keys at given times in a session of deterministic time: the next file, a pause that holds
// the song where it was, the previous file, quit.
TEST_F(Tuneplay, KeysMoveBetweenTheFilesAndPause) {
    write_songs();
    ProgramSetup session;
    // Each entry is a time and a key: n leaves eight.mod for speed.xm, the first space pauses and
    // the second resumes, p goes back to eight.mod and q quits there. The third file, tempo.s3m,
    // is never reached.
    session.environment = {{"TUNEKIT_TIME", "deterministic"},
                           {"TUNEKIT_KEYS", "2000:n,4000: ,6000: ,8000:p,9000:q"}};
    const ProgramRun run = tuneplay({"eight.mod", "speed.xm", "tempo.s3m"}, session);
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<std::string> files;
    // Collects the names in the order they were announced. The label "File    : " is 10 characters
    // long, so the name runs from at + 10 up to the end of that line.
    for (size_t at = run.out.find("File    : "); at != std::string::npos;
         at = run.out.find("File    : ", at + 1)) {
        files.push_back(run.out.substr(at + 10, run.out.find('\n', at) - at - 10));
    }
    EXPECT_EQ(files, (std::vector<std::string>{"eight.mod", "speed.xm", "eight.mod"})) << run.out;
    const size_t paused = run.out.find("  (paused)\n");
    ASSERT_NE(paused, std::string::npos) << run.out;
    // Start of the line that carries the pause mark. If it were the very first line, rfind would
    // give npos, and adding 1 wraps that to 0, which is still right.
    const size_t line = run.out.rfind('\n', paused) + 1;
    const std::string held = run.out.substr(line, paused - line);
    // The mark with its newline is 11 characters, so paused + 11 is the start of the next line,
    // the one printed on resuming. It must repeat the held text without the mark: had the song
    // moved on during the pause, row or time would differ.
    EXPECT_EQ(run.out.substr(paused + 11, held.size() + 1), held + "\n") << run.out;
}

// Compares the two programs' whole output, so a change to the trace format has to reach both.
TEST_F(Tuneplay, TicksAreTheTraceOfTunetrace) {
    write_songs();
    for (const Song& song : SONGS) {
        const ProgramRun run = tuneplay({"--ticks", song.file});
        EXPECT_EQ(run.status, 0) << song.file;
        EXPECT_EQ(run.out, tunetrace(song.file).out) << song.file;
        EXPECT_EQ(run.err, "");
    }
}

TEST_F(Tuneplay, TimeLimitAndLoopSetTheRendersLength) {
    write_songs();
    struct Case {
        std::vector<std::string> arguments;
        double seconds;
    };
    // A limit of 12 seconds cuts eight.mod short of its 23, while 30 goes beyond its end and can
    // only be filled by looping. The rows also cover a time with a fraction and the --time=
    // spelling.
    const Case cases[] = {{{"-t", "12", "-o", "out.wav", "eight.mod"}, 12.0},
                          {{"--time=10.5", "-c", "sb16", "-o", "out.wav", "speed.xm"}, 10.5},
                          {{"-l", "-t", "30", "-o", "out.wav", "eight.mod"}, 30.0},
                          {{"-l", "-t", "30", "-c", "sb16", "-o", "out.wav", "speed.xm"}, 30.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.front() + " " + c.arguments.back());
        ASSERT_EQ(tuneplay(c.arguments).status, 0);
        const std::optional<RecordedWav> wav = read_recorded_wav(work.path() / "out.wav");
        ASSERT_TRUE(wav);
        EXPECT_NEAR(wav->seconds(), c.seconds, c.seconds / 100);
    }
}

TEST_F(Tuneplay, RateAndCardSetTheWavFormat) {
    write_songs();
    struct Case {
        std::vector<std::string> arguments;
        uint32_t rate;
        uint16_t channels;
        uint16_t bits;
    };
    // The two 8-bit cards are given no rate and end up at 21739, which is 1000000 / 46 cut to a
    // whole number: these Sound Blasters count the sample period in whole microseconds, and in
    // stereo share it between two channels. The last row names no card and so tests the rate on
    // the default one.
    const Case cases[] = {{{"-r", "22050", "-c", "sb16"}, 22050, 2, 16},
                          {{"--card=sbpro"}, 21739, 2, 8},
                          {{"-c", "sb1"}, 21739, 1, 8},
                          {{"--rate", "48000"}, 48000, 2, 16}};
    for (const Case& c : cases) {
        std::vector<std::string> arguments = c.arguments;
        // Added after the case's own options; one second of sound is enough to read the format
        // from the header.
        arguments.insert(arguments.end(), {"-t", "1", "-o", "out.wav", "eight.mod"});
        ASSERT_EQ(tuneplay(arguments).status, 0) << arguments.front();
        const std::optional<RecordedWav> wav = read_recorded_wav(work.path() / "out.wav");
        ASSERT_TRUE(wav);
        EXPECT_EQ(wav->rate, c.rate) << arguments.front();
        EXPECT_EQ(wav->channels, c.channels) << arguments.front();
        EXPECT_EQ(wav->bits, c.bits) << arguments.front();
    }
}

TEST_F(Tuneplay, OptionErrorsAndRequestsForHelp) {
    write_songs();
    // Status 2 stands for a command line that is refused, as opposed to the 1 that other tests
    // expect when a file or device fails.
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string out;  // the start of standard output
        std::string err;  // found on standard error
    };
    // In "-qx" the q is accepted and only the x is named, so joined short options are taken one by
    // one. A loop into a file is refused without --time because the render would have no end.
    const Case cases[] = {
        {{"--help"}, 0, "Usage: tuneplay [options] FILE...\n", ""},
        {{"-h", "eight.mod"}, 0, "Usage: tuneplay", ""},
        {{"--version"}, 0, "tuneplay (tunekit) ", ""},
        {{}, 2, "", "tuneplay: no file given\nTry 'tuneplay --help'"},
        {{"--bogus", "eight.mod"}, 2, "", "tuneplay: unknown option '--bogus'\n"},
        {{"-qx", "eight.mod"}, 2, "", "tuneplay: unknown option '-x'\n"},
        {{"-c", "awe32", "eight.mod"}, 2, "", "unknown card 'awe32'"},
        {{"-r", "100", "eight.mod"}, 2, "", "rate '100' is not a number from 8000 to 48000"},
        {{"-t", "soon", "eight.mod"}, 2, "", "time 'soon' is not a number of seconds"},
        {{"eight.mod", "-o"}, 2, "", "option '-o' needs a value"},
        {{"--loop=yes", "eight.mod"}, 2, "", "option '--loop' takes no value"},
        {{"--ticks", "-o", "x.wav", "eight.mod"}, 2, "", "--ticks makes no sound"},
        {{"-l", "-o", "x.wav", "eight.mod"}, 2, "", "--loop with --output needs --time"},
    };
    for (const Case& c : cases) {
        const ProgramRun run = tuneplay(c.arguments);
        // front() must not be called on an empty vector, and one case has no arguments.
        const std::string shown = c.arguments.empty() ? "(none)" : c.arguments.front();
        EXPECT_EQ(run.status, c.status) << shown;
        // rfind from position 0 can match only at the very start, so this is a prefix test; the
        // error text may stand anywhere in its stream.
        EXPECT_EQ(run.out.rfind(c.out, 0), 0u) << shown << ": " << run.out;
        EXPECT_NE(run.err.find(c.err), std::string::npos) << shown << ": " << run.err;
    }
    // Two of the refused command lines name x.wav, so refusal has to come before the output file
    // is created.
    EXPECT_FALSE(std::filesystem::exists(work.path() / "x.wav"));
}

TEST_F(Tuneplay, AFileAfterTheOptionsEndIsAFileWhateverItsName) {
    (void)work.write("-t", eight_channel_mod());
    // Before "--" the same word would be the time option lacking its value.
    const ProgramRun run = tuneplay({"-q", "-o", "out.wav", "--", "-t"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(std::filesystem::exists(work.path() / "out.wav"));
}

// A missing file, a damaged UNI file, an Impulse Tracker file (a format the library does not
// read) and a text are each named with the loader's text; the good files around them are
// still rendered, each into its own numbered file.
TEST_F(Tuneplay, FilesThatDoNotLoadAreNamedAndTheOthersStillPlay) {
    write_songs();
    // The signature is there but the file ends three bytes later, so the format is recognised and
    // reading its header then fails.
    std::vector<uint8_t> uni = {'U', 'N', '0', '4', 8, 0, 0};
    (void)work.write("damaged.uni", uni);
    std::vector<uint8_t> it = {'I', 'M', 'P', 'M'};
    // 600 bytes is exactly the header of a 15-instrument module: 20 for the title, 15 times 30 for
    // the instruments, 2 single bytes and 128 positions. The header can thus be read in full, and
    // the file ends where the pattern data should begin.
    it.resize(600, 0);
    (void)work.write("song.it", it);
    (void)work.write("notes.txt", {'h', 'i', '\n'});
    const ProgramRun run = tuneplay({"-o", "out.wav", "missing.mod", "eight.mod", "damaged.uni",
                                     "song.it", "speed.xm", "notes.txt"});
    // One bad file is enough for status 1, although two others were rendered.
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("TunePlay Error: missing.mod: No such file or directory\n"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("TunePlay Error: damaged.uni: Error loading header\n"),
              std::string::npos)
        << run.err;
    // The signature-less 15-instrument format is the last one tried and refuses it.
    EXPECT_NE(run.err.find("TunePlay Error: song.it: Error loading pattern\n"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("TunePlay Error: notes.txt: Unknown module format.\n"),
              std::string::npos)
        << run.err;
    // The number is the file's place on the command line, counting the ones that failed: eight.mod
    // is second and speed.xm fifth. The exact list also rules out leftovers of the four failures.
    EXPECT_EQ(folder_names(work.path()),
              (std::vector<std::string>{"damaged.uni", "eight.mod", "notes.txt", "out-2.wav",
                                        "out-5.wav", "song.it", "speed.xm", "tempo.s3m"}));
}

TEST_F(Tuneplay, AWavFileThatCannotBeWrittenLeavesNothingUnderItsName) {
    write_songs();
    // The folder does not exist, so the output cannot even be opened.
    const ProgramRun missing_folder = tuneplay({"-o", "nowhere/out.wav", "eight.mod"});
    EXPECT_EQ(missing_folder.status, 1);
    EXPECT_NE(missing_folder.err.find("TunePlay Error: nowhere/out.wav: cannot be written\n"),
              std::string::npos)
        << missing_folder.err;

    // This Linux device opens normally and fails each write as if the disk were full, so the error
    // appears only while writing.
    const ProgramRun device = tuneplay({"-o", "/dev/full", "eight.mod"});
    EXPECT_EQ(device.status, 1);
    EXPECT_NE(device.err.find("TunePlay Error: /dev/full: cannot be written\n"), std::string::npos)
        << device.err;

    for (const char* card : CARDS) {
        ProgramSetup full_disk;
        // Far less than the song needs: even at 8000 Hz, 16-bit stereo takes 32000 bytes a second,
        // or some 736000 for 23 seconds. The limit is thus met in the middle of the render.
        full_disk.file_size_limit = 100000;
        const ProgramRun run = tuneplay({"-c", card, "-o", "out.wav", "eight.mod"}, full_disk);
        EXPECT_EQ(run.status, 1) << card;
        EXPECT_NE(run.err.find("TunePlay Error: out.wav: cannot be written\n"), std::string::npos)
            << card << ": " << run.err;
        // Neither a partial out.wav nor a working file under another name may remain.
        EXPECT_EQ(folder_names(work.path()),
                  (std::vector<std::string>{"eight.mod", "speed.xm", "tempo.s3m"}))
            << card;
    }
}

// The machine keeps no file of a run that never made a sound; a render of a song of silent
// samples is still the song's length of silence.
TEST_F(Tuneplay, ASongOfSilenceRendersAsSilence) {
    ModSong song;
    song.patterns.emplace_back(4);
    // A real note is played, so the silence comes from the sample's data and not from an empty
    // pattern. Cells count samples from 1.
    song.patterns[0].at(0, 0) = ModCell{protracker_period(48), 1, 0, 0};
    // Lengths in a module are in words of two bytes, so 32 goes with 64 bytes of data.
    song.samples = {{"quiet", 32, 0, 64, 0, 32, std::vector<uint8_t>(64, 0)}};
    (void)work.write("quiet.mod", write_mod(song));
    for (const char* card : CARDS) {
        ASSERT_EQ(tuneplay({"-q", "-c", card, "-o", "quiet.wav", "quiet.mod"}).status, 0) << card;
        const std::optional<RecordedWav> wav = read_recorded_wav(work.path() / "quiet.wav");
        ASSERT_TRUE(wav) << card;
        // 64 rows of 6 ticks at 20 ms each, the module format's default speed, make 7.68 seconds.
        EXPECT_NEAR(wav->seconds(), 7.68, 0.2) << card;
        EXPECT_FALSE(has_sound(*wav)) << card;
    }
}

// A render never harms the file it replaces unless it completes.
TEST_F(Tuneplay, AFailedRenderKeepsTheOldFile) {
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    (void)work.write("out.wav", old);
    (void)work.write("bad.mod", {1, 2, 3});
    // The three-byte module fails while loading, and by then out.wav must not have been opened for
    // overwriting.
    EXPECT_EQ(tuneplay({"-o", "out.wav", "bad.mod"}).status, 1);
    EXPECT_EQ(read_file(work.path() / "out.wav"), old);
}

// The Ultrasound's memory holds 256 KiB here; three samples of 128 KiB do not fit.
TEST_F(Tuneplay, SamplesTooLargeForTheUltrasoundPlayOnTheSoundBlaster16) {
    ModSong song;
    song.patterns.emplace_back(4);
    for (uint8_t s = 0; s < 3; ++s) {
        // Sample s + 1 is played from cell (s, s), so the pattern uses all three samples.
        song.patterns[0].at(s, s) =
            ModCell{protracker_period(48), static_cast<uint8_t>(s + 1), 0, 0};
        // 65535 words is the largest length a 16-bit field can hold and makes 131070 bytes. Three
        // of them come to 393210, against the 262144 of 256 KiB. The fill values 0, 30 and 60 make
        // the samples differ from one another.
        song.samples.push_back({"large", 65535, 0, 64, 0, 1,
                                std::vector<uint8_t>(131070, static_cast<uint8_t>(s * 30))});
    }
    (void)work.write("large.mod", write_mod(song));
    ProgramSetup small_card;
    small_card.environment = {{"TUNEKIT_GUS_MEMORY", "256"}};
    // No card is named, so the Ultrasound is tried first and the change to the other card is the
    // program's own choice. It counts as success, with a note on standard output.
    ProgramRun run = tuneplay({"-t", "1", "-o", "out.wav", "large.mod"}, small_card);
    // tuneplay clears the machine's variables first; this one is given after them.
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Note    : the samples do not fit the Gravis Ultrasound (Sample too "
                           "big, out of memory); playing on the Sound Blaster 16\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Card    : Soundblaster & compatibles"), std::string::npos) << run.out;
}

TEST_F(Tuneplay, WithoutAnAudioDeviceItSaysSoAndWritesNothing) {
    write_songs();
    ProgramSetup no_device;
    // SDL takes its audio driver by name from this variable. A name it does not know makes opening
    // fail on every machine, whether or not it has a sound card.
    no_device.environment = {{"SDL_AUDIODRIVER", "no-such-driver"}};
    const ProgramRun run = tuneplay({"eight.mod"}, no_device);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    // Start, end and a single newline together require one line of message, while the text in
    // between, where the cause can stand, stays free.
    EXPECT_TRUE(run.err.starts_with("tuneplay: no live audio device can be opened")) << run.err;
    EXPECT_TRUE(run.err.ends_with("; -o FILE.wav renders into a file instead\n")) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(folder_names(work.path()),
              (std::vector<std::string>{"eight.mod", "speed.xm", "tempo.s3m"}));
}

}  // namespace
