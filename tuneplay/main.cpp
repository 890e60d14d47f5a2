// tuneplay: plays music modules on the virtual PC's Gravis Ultrasound or Sound Blaster,
// live through the audio device or rendered into WAV files, or prints their tick trace.
#include <cstdio>
#include <string>
#include <vector>

#include "drivers/sb.h"
#include "formats/module_formats.h"
#include "modlib/loader.h"
#include "modlib/program_frame.h"
#include "songview/module_song_view.h"
#include "songview/trace_file.h"
#include "sound/ems.h"
#include "sound/timer.h"
#include "tuneplay/host_machine.h"
#include "tuneplay/options.h"
#include "tuneplay/play_files.h"
#include "tuneplay/wav_output.h"

namespace {

constexpr int EXIT_ALL_PLAYED = 0;
constexpr int EXIT_FILE_FAILED = 1;
constexpr int EXIT_USAGE_ERROR = 2;
constexpr int EXIT_BREAK = 130;       // as a shell reports a program ended by Ctrl-C
constexpr int EXIT_TERMINATED = 143;  // ... and by SIGTERM
// How long one wait lasts: in a render it is the grain of the song's end and of the WAV
// file's length; live it is how soon a key is acted on.
constexpr uint16_t RENDER_SLICE_MS = 5;
constexpr uint16_t LIVE_SLICE_MS = 20;

int usage_error(const std::string& text) {
    std::fprintf(stderr, "tuneplay: %s\nTry 'tuneplay --help' for more information.\n",
                 text.c_str());
    return EXIT_USAGE_ERROR;
}

// A TUNEKIT_* variable the machine cannot be built from is a usage error too.
int environment_error(const std::string& text) {
    std::fprintf(stderr, "tuneplay: %s\n", text.c_str());
    return EXIT_USAGE_ERROR;
}

// Options that cannot go together, or an empty text.
std::string conflict_of(const Options& options) {
    if (options.files.empty()) return "no file given";
    if (options.ticks && options.output) return "--ticks makes no sound to write into a file";
    if (options.loop && options.output && options.time_ms == 0)
        return "--loop with --output needs --time, or the file would never end";
    return {};
}

int print_traces(const Options& options) {
    int status = EXIT_ALL_PLAYED;
    for (const std::string& path : options.files) {
        PlaybackHints hints;
        ModulePtr module = load_module(path.c_str(), &hints);
        if (module == nullptr) {
            report_file_error(path, last_error);
            status = EXIT_FILE_FAILED;
            continue;
        }
        const ModuleSongView song(*module, hints);
        (void)trace_to_file(song.view(), stdout);
    }
    return std::fflush(stdout) == 0 ? status : EXIT_FILE_FAILED;
}

// What every machine needs before a song: the EMS driver for the mixer's samples (its
// report is not the listener's business) and the timer service.
void start_services() {
    HostMachine::mute_console(true);
    (void)ems_init();
    HostMachine::mute_console(false);
    timer_install();
}

// The driver state a new machine must not inherit from the last one.
void forget_machine() {
    timer_exit();
    sb_reset();
    ems_reset();
}

void print_banner_unless_quiet(const Options& options) {
    static constexpr ProgramTexts TEXTS = {
        "TunePlay", "plays music modules on a Gravis Ultrasound or Sound Blaster", "", ""};
    if (!options.quiet) print_banner(TEXTS);
}

int interruption_status(Interruption interruption) {
    return interruption == Interruption::break_key ? EXIT_BREAK : EXIT_TERMINATED;
}

class Renderer {
  public:
    explicit Renderer(const Options& options) : options_(options) {}

    int run() {
        print_banner_unless_quiet(options_);
        for (size_t i = 0; i < options_.files.size(); ++i) {
            WavOutput output(wav_output_name(*options_.output, i, options_.files.size()));
            if (!render(options_.files[i], output)) return status_;
        }
        return status_;
    }

  private:
    // False when the program must stop.
    bool render(const std::string& path, WavOutput& output) {
        std::string error;
        bool malformed = false;
        std::unique_ptr<HostMachine> host = HostMachine::build(
            MachineRequest{options_.card, options_.rate, output.writing_path()}, error, malformed);
        if (malformed) {
            status_ = environment_error(error);
            return false;
        }
        if (host == nullptr) {
            report_file_error(output.path(), "cannot be written");
            status_ = EXIT_FILE_FAILED;
            return true;
        }
        start_services();
        const FileOutcome outcome = play_file(path, options_, host->play_host(), RENDER_SLICE_MS);
        forget_machine();
        const Interruption interruption = host->interruption();
        host->shut_down();
        const bool output_failed = host->machine().output_failed();
        const uint32_t rate = host->machine().audio().rate();
        const uint64_t frames = host->machine().audio().frames_written();
        host.reset();
        if (interruption != Interruption::none) {
            report_file_error(output.path(), "not written: interrupted");
            status_ = interruption_status(interruption);
            return false;
        }
        if (outcome == FileOutcome::failed) {
            status_ = EXIT_FILE_FAILED;
        } else if (output_failed || !output.keep(rate, frames)) {
            report_file_error(output.path(), "cannot be written");
            status_ = EXIT_FILE_FAILED;
        } else if (!options_.quiet) {
            std::printf("Written : %s\n\n", visible_text(output.path().c_str()).c_str());
        }
        return true;
    }

    const Options& options_;
    int status_ = EXIT_ALL_PLAYED;
};

int play_live(const Options& options) {
    std::string error;
    bool malformed = false;
    std::unique_ptr<HostMachine> host = HostMachine::build(
        MachineRequest{options.card, options.rate, std::nullopt}, error, malformed);
    if (malformed) return environment_error(error);
    if (host == nullptr) {
        std::fprintf(stderr, "tuneplay: %s; -o FILE.wav renders into a file instead\n",
                     error.c_str());
        return EXIT_FILE_FAILED;
    }
    print_banner_unless_quiet(options);
    start_services();
    int status = EXIT_ALL_PLAYED;
    size_t index = 0;
    while (index < options.files.size()) {
        const FileOutcome outcome =
            play_file(options.files[index], options, host->play_host(), LIVE_SLICE_MS);
        if (!options.quiet) std::printf("\n");
        if (outcome == FileOutcome::failed) status = EXIT_FILE_FAILED;
        if (outcome == FileOutcome::quit) break;
        if (outcome == FileOutcome::previous) {
            index = index == 0 ? 0 : index - 1;
        } else {
            ++index;
        }
    }
    forget_machine();
    const Interruption interruption = host->interruption();
    return interruption == Interruption::none ? status : interruption_status(interruption);
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    const std::optional<Options> parsed =
        parse_options(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!parsed) return usage_error(error);
    const Options& options = *parsed;
    if (options.help) {
        std::fputs(usage_text(), stdout);
        return EXIT_ALL_PLAYED;
    }
    if (options.version) {
        std::printf("tuneplay (tunekit) %s\n", TUNEKIT_VERSION);
        return EXIT_ALL_PLAYED;
    }
    if (const std::string conflict = conflict_of(options); !conflict.empty())
        return usage_error(conflict);

    register_all_loaders();
    if (options.ticks) return print_traces(options);
    return options.output ? Renderer(options).run() : play_live(options);
}
