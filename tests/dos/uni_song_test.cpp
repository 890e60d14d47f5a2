// The DOS program's UNI reader, run on the host behind the virtual PC's seam: it must give
// the replay routine the song the module library's UNI loader gives (the same view, rows,
// trace and sample loads), and refuse every damaged or cut file with that loader's text.
#include "tuneplay/dos/uni_song.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "helpers/recording_store.h"
#include "helpers/test_files.h"
#include "modlib/track_reader.h"
#include "player/trace.h"
#include "songview/module_song_view.h"
#include "sound/sample_reader.h"
#include "sound/sound_machine.h"
#include "uni/loader_uni.h"
#include "uni/uni_writer.h"

namespace {

// The track writer keeps its state outside this function, so the order matters: init, reset, rows,
// finish, and only then free. Notes climb through twelve semitones from first_note and start over,
// and rows alternate between instruments 0 and 1, so the one without samples is used too.
Track track_of(uint32_t rows, uint8_t first_note) {
    EXPECT_TRUE(track_writer_init());
    track_reset();
    for (uint32_t row = 0; row < rows; ++row) {
        track_put_note(static_cast<uint8_t>(first_note + row % 12));
        track_put_instrument(static_cast<uint8_t>(row % 2));
        track_put_opcode(OP_PT_EFFECT_0 + 0xC, static_cast<uint8_t>(row % 64));
        track_end_row();
    }
    Track track = track_finish();
    track_writer_free();
    return track;
}

// Two channels, patterns of 64 and 32 rows, an instrument with an 8-bit and a looping
// 16-bit sample and one without samples. `tracks` tracks of `track_rows` rows each.
Module song_module(uint16_t tracks = 3, uint32_t track_rows = 64) {
    // Needs at least three tracks, because the pattern slots name tracks 0, 1, 2 and the last one.
    // With the default 3 the slots are 0, 1, 2, 2; with 40 they are 0, 1, 2, 39, which brings in a
    // track far into the file.
    Module m;
    reset_module(m);
    m.channel_count = 2;
    m.position_count = 3;
    m.pattern_count = 2;
    m.track_count = tracks;
    m.instrument_count = 2;
    m.initial_speed = 3;
    m.initial_tempo = 125;
    m.positions[1] = 1;
    m.song_name = Text(strdup("far tracks"));
    m.format_name = Text(strdup("Protracker"));
    m.instruments.resize(2);
    Instrument& lead = m.instruments[0];
    lead.sample_count = 2;
    lead.volume_envelope_flags = 1;
    lead.volume_point_count = 2;
    lead.volume_envelope[1] = {16, 256};
    lead.volume_fadeout = 300;
    lead.note_to_sample[50] = 1;
    lead.samples.assign(2, default_sample());
    lead.samples[0].c2spd = 8363;
    lead.samples[0].volume = 64;
    lead.samples[0].length = 6;
    lead.samples[1].c2spd = 16000;
    lead.samples[1].length = 4;
    lead.samples[1].loop_start = 1;
    lead.samples[1].loop_end = 4;
    lead.samples[1].flags = SAMPLE_16BIT | SAMPLE_SIGNED | SAMPLE_LOOP;
    m.pattern_rows = {64, 32};
    m.patterns = {0, 1, 2, static_cast<uint16_t>(tracks - 1)};
    for (uint16_t t = 0; t < tracks; ++t)
        m.tracks.push_back(track_of(track_rows, static_cast<uint8_t>(24 + t % 40)));
    return m;
}

// Six bytes for the 8-bit sample, then 10, 20, 30 and 40 as little-endian 16-bit samples: 6 + 4 *
// 2 = 14 bytes. The split has to agree with the sample lengths in song_module.
const std::vector<uint8_t> SAMPLE_DATA = {1, 2, 3, 4, 5, 6, 10, 0, 20, 0, 30, 0, 40, 0};

// The sample data is appended by hand right after what write_uni wrote, so the file position is
// then the size of the whole file.
std::vector<uint8_t> uni_bytes(const Module& m) {
    FilePtr file(std::tmpfile());
    EXPECT_TRUE(write_uni(file.get(), m));
    std::fwrite(SAMPLE_DATA.data(), 1, SAMPLE_DATA.size(), file.get());
    std::fflush(file.get());
    std::vector<uint8_t> bytes(static_cast<std::size_t>(std::ftell(file.get())));
    std::rewind(file.get());
    EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), file.get()), bytes.size());
    return bytes;
}

// Where the pattern tables start in uni_bytes(song_module()): the signature, the head, the
// three texts, the instruments with their empty names.
constexpr std::size_t TEXTS_AT = 4 + 300;
// Each text is a two-byte length and its characters, here 10, 10 and 0 of them. Changing a name in
// song_module moves this and the later offsets, which come to 330, 794, 798 and 806 for the
// default song.
constexpr std::size_t INSTRUMENTS_AT = TEXTS_AT + 2 + 10 + 2 + 10 + 2;
constexpr std::size_t ROWS_AT = INSTRUMENTS_AT + (209 + 2) * 2 + (19 + 2) * 2;
constexpr std::size_t SLOTS_AT = ROWS_AT + 2 * 2;
constexpr std::size_t TRACKS_AT = SLOTS_AT + 2 * 2 * 2;

// What a driver was given: each load's arguments and the bytes at the file's position.
struct Load {
    // The defaulted comparison covers the data bytes as well as the arguments, so a load from the
    // wrong file position counts as a difference.
    uint32_t length, loop_start, loop_end;
    uint16_t flags;
    std::vector<uint8_t> data;
    bool operator==(const Load&) const = default;
};

std::vector<Load> driver_loads;

int16_t record_load(int16_t file, uint32_t length, uint32_t loop_start, uint32_t loop_end,
                    uint16_t flags) {
    // Lengths count samples, not bytes: the 16-bit sample of length 4 takes 8 bytes.
    const uint32_t bytes = (flags & SAMPLE_16BIT) != 0 ? length * 2 : length;
    std::vector<uint8_t> data(bytes);
    const int32_t got = file_read(file, data.data(), static_cast<uint16_t>(bytes));
    // A short read keeps only the bytes that arrived, and a failed one keeps none, so the record
    // shows what the file really held.
    data.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    driver_loads.push_back(Load{length, loop_start, loop_end, flags, data});
    // The handle is the load's index in driver_loads, which lets a test tell which load a sample
    // in the song belongs to.
    return static_cast<int16_t>(driver_loads.size() - 1);
}

void forget_unload(int16_t) {}

// The values are positional and must follow the field order of SoundDriver.
SoundDriver recording_driver = {nullptr,     "recorder",    "recorder", nullptr,
                                record_load, forget_unload, nullptr,    nullptr,
                                nullptr,     nullptr,       nullptr};

// Building a std::string from a null pointer is undefined, so a missing error gets a text of its
// own.
std::string text_of(const char* error) {
    return error == nullptr ? "(none)" : error;
}

// Runs the same bytes through both readers: host_error and dos_error each give a text, "(none)" on
// success, and leave the song and its sample loads behind for comparison.
class UniSongReader : public ::testing::Test {
  protected:
    void SetUp() override {
        unregister_all_loaders();
        register_loader(loader_uni);
        current_driver = &recording_driver;
        driver_loads.clear();
    }
    void TearDown() override {
        // Also runs after a test whose last load failed, or that loaded nothing, so freeing has to
        // cope with a song left empty.
        uni_song_free(song);
        unregister_all_loaders();
        current_driver = nullptr;
    }

    // The module library's verdict on the bytes: its error text, or "(none)".
    std::string host_error(const std::vector<uint8_t>& bytes) {
        // The store lives only as long as this call, so its loads are copied to host_loads, in the
        // type that driver_loads uses.
        RecordingStore store;
        FilePtr file = open_bytes(bytes);
        host = load_module_from_file(file.get());
        host_loads.clear();
        for (const StoredSample& s : store.loads) {
            host_loads.push_back(Load{s.length, s.loop_start, s.loop_end, s.flags, s.data});
        }
        return host != nullptr ? "(none)" : text_of(last_error);
    }

    std::string dos_error(const std::vector<uint8_t>& bytes) {
        // One test may load hundreds of files into the same song, so the former one is released
        // first and its loads are forgotten.
        uni_song_free(song);
        driver_loads.clear();
        const std::string path = files.write("song.uni", bytes).string();
        // The text is copied at once, because both readers report through last_error and the two
        // calls in one ASSERT_EQ may run in either order.
        return uni_song_load(path.c_str(), song) ? "(none)" : text_of(last_error);
    }

    SoundMachine pc;
    TempDir files;
    UniSong song{};
    ModulePtr host;
    std::vector<Load> host_loads;
};

std::string trace_of(const SongView& view) {
    std::string text;
    trace_song(
        view, PlayerSettings{0, 0}, 2000,
        [](void* context, const char* piece, uint16_t length) {
            // The trace arrives in pieces with explicit lengths. The string comes in through the
            // context pointer, since a lambda used as a plain function pointer cannot capture it.
            static_cast<std::string*>(context)->append(piece, length);
        },
        &text);
    return text;
}

TEST_F(UniSongReader, GivesTheRoutineTheSongTheHostLoaderGives) {
    const std::vector<uint8_t> bytes = uni_bytes(song_module());
    ASSERT_EQ(host_error(bytes), "(none)");
    ASSERT_EQ(dos_error(bytes), "(none)");
    const SongView& view = song.view;
    EXPECT_STREQ(song.song_name, "far tracks");
    EXPECT_STREQ(view.format_name, "Protracker");
    EXPECT_EQ(view.track_count, 3);
    ASSERT_EQ(view.instrument_count, 2);
    EXPECT_EQ(view.instruments[0].samples[1].flags, SAMPLE_16BIT | SAMPLE_SIGNED | SAMPLE_LOOP);
    EXPECT_EQ(view.instruments[0].volume_envelope.points[1].value, 256);

    // The samples reach the driver in the file's order, each from its own place.
    EXPECT_EQ(driver_loads, host_loads);
    // Keeps the comparison above from passing on two empty lists. Two loads are right: the second
    // instrument has no samples.
    ASSERT_EQ(driver_loads.size(), 2u);
    EXPECT_EQ(view.instruments[0].samples[1].handle, 1);

    // The view is built on *host, which host_error left in the fixture, so host must not be
    // reloaded before the traces are compared.
    const ModuleSongView host_view(*host, PlaybackHints{});
    EXPECT_EQ(trace_of(view), trace_of(host_view.view()));
}

// 40 tracks of 256 rows, 1.8 KiB each, more than one 64 KiB segment holds.
TEST_F(UniSongReader, ReadsEveryRowOfTracksBeyondOneSegment) {
    const Module m = song_module(40, 256);
    const std::vector<uint8_t> bytes = uni_bytes(m);
    // Guards the test itself: a smaller file might fit into one 65536-byte segment and the loop
    // below would prove nothing about crossing it.
    ASSERT_GT(bytes.size(), 70000u);
    ASSERT_EQ(dos_error(bytes), "(none)");
    for (uint16_t t = 0; t < 40; ++t) {
        for (uint16_t row = 0; row < 256; ++row) {
            const uint8_t* want = track_find_row(m.tracks[t].data(), row);
            const uint8_t* got = song.view.track_row(t, row);
            ASSERT_NE(got, nullptr) << "track " << t << " row " << row;
            // The low five bits of a row's first byte serve as its length in bytes, so that byte
            // is part of the comparison.
            ASSERT_EQ(std::memcmp(got, want, want[0] & 31), 0) << "track " << t << " row " << row;
        }
        // Rows count from 0, so 256 is the first one past the end and has to give null, not the
        // start of the next track.
        EXPECT_EQ(song.view.track_row(t, 256), nullptr);
    }
    // The samples lie behind all the tracks, so both loads show that the reader got through to the
    // end of the file.
    EXPECT_EQ(driver_loads.size(), 2u);
}

// Cut anywhere, the file is refused (or played) as the host refuses (or plays) it.
TEST_F(UniSongReader, CutFilesGetTheHostLoadersTexts) {
    const std::vector<uint8_t> bytes = uni_bytes(song_module());
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(size));
        ASSERT_EQ(dos_error(cut), host_error(cut)) << "cut at " << size;
    }
    // The loop only shows that the readers agree; these two cuts, inside the first track and
    // inside the 300-byte head, pin down the text itself.
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(TRACKS_AT + 10));
    EXPECT_EQ(dos_error(cut), "Error loading track");
    cut.resize(200);
    EXPECT_EQ(dos_error(cut), "Error loading header");
}

// Unused instrument slots, as Scream Tracker 3 songs have them by the dozen: each holds one
// empty sample. Alike ones share one record in near memory; the routine plays the same song,
// and a file cut anywhere among them is still refused cleanly.
TEST_F(UniSongReader, InstrumentsWithAlikeEmptySamplesShareThem) {
    Module m = song_module();
    constexpr uint16_t SLOTS = 5;
    for (uint16_t i = 0; i < SLOTS; ++i) {
        Instrument slot{};
        slot.sample_count = 1;
        slot.samples.assign(1, default_sample());
        slot.samples[0].c2spd = 8363;
        // Slot 3 differs from the others in volume alone, which must be enough to keep it from
        // sharing.
        slot.samples[0].volume = i == 3 ? 32 : 64;
        m.instruments.push_back(std::move(slot));
    }
    // The count is kept apart from the vector, so it has to be brought up to date after the slots
    // are added.
    m.instrument_count = static_cast<uint16_t>(m.instruments.size());
    const std::vector<uint8_t> bytes = uni_bytes(m);
    ASSERT_EQ(host_error(bytes), "(none)");
    ASSERT_EQ(dos_error(bytes), "(none)");
    // Skips the two instruments of song_module.
    const SongInstrument* slots = song.view.instruments + 2;
    EXPECT_EQ(slots[1].samples, slots[0].samples);
    EXPECT_EQ(slots[2].samples, slots[0].samples);
    EXPECT_NE(slots[3].samples, slots[0].samples) << "a slot of another volume";
    EXPECT_EQ(slots[3].samples[0].volume, 32);
    // Slot 4 follows the odd one and must still find the record of slot 0, so comparing only with
    // the slot just before would not do.
    EXPECT_EQ(slots[4].samples, slots[0].samples);
    EXPECT_EQ(driver_loads, host_loads);
    const ModuleSongView host_view(*host, PlaybackHints{});
    EXPECT_EQ(trace_of(song.view), trace_of(host_view.view()));

    // INSTRUMENTS_AT still holds for this larger song, because the added slots come after it.
    // Steps of 7 bytes keep the number of double loads down.
    for (std::size_t size = INSTRUMENTS_AT; size < bytes.size(); size += 7) {
        const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(size));
        ASSERT_EQ(dos_error(cut), host_error(cut)) << "cut at " << size;
    }
}

// One byte of a good file replaced: the offset, the new value and the text that both readers have
// to give.
struct Damage {
    const char* what;
    std::size_t at;
    uint8_t value;
    const char* error;
};

TEST_F(UniSongReader, DamagedFilesGetTheHostLoadersTexts) {
    // Offsets count from the start of the file, and two-byte numbers are little-endian. Setting
    // the high byte of the first row count to 1 turns 64 rows into 320, more than the track's 64;
    // 0x7F in the high byte of a track's length claims at least 32512 bytes.
    const Damage cases[] = {
        {"another version", 3, '5', "Unknown module format."},
        {"no channels", 4, 0, "Error loading header"},
        {"33 channels", 4, 33, "Error loading header"},
        {"position past the patterns", 4 + 11 + 1, 2, "Error loading header"},
        {"no instruments", 4 + 7, 0, "Error allocating structure"},
        {"13 envelope points", INSTRUMENTS_AT + 98, 13, "Error loading header"},
        {"a track out of range", SLOTS_AT + 2, 3, "Error loading header"},
        {"a pattern longer than its track", ROWS_AT + 1, 1, "Error loading track"},
        {"a track longer than the file", TRACKS_AT + 1, 0x7F, "Error loading track"},
        {"an opcode past the last", TRACKS_AT + 3, 28, "Error loading track"},
        {"a row past its track", TRACKS_AT + 2, 30, "Error loading track"},
    };
    const std::vector<uint8_t> bytes = uni_bytes(song_module());
    for (const Damage& damage : cases) {
        // A fresh copy for each case, so that the damages do not add up.
        std::vector<uint8_t> damaged = bytes;
        damaged[damage.at] = damage.value;
        // Checking the library's loader against the table too shows that the expected text is
        // really its own, not just what the DOS reader says.
        EXPECT_EQ(host_error(damaged), damage.error) << damage.what;
        EXPECT_EQ(dos_error(damaged), damage.error) << damage.what;
    }
    // Only the DOS reader opens a file by its path, so this error has no counterpart in
    // host_error.
    EXPECT_FALSE(uni_song_load("no such file.uni", song));
    EXPECT_EQ(text_of(last_error), "Error opening file");
}

}  // namespace
