/*
 * Builds a virtual machine from the environment and a request, installs it as the platform
 * backend, and lets the playing core wait and read time on it. The core's callbacks carry no
 * object, so they reach the host through `current`, which the constructor sets once the machine
 * has started and the destructor clears. A wait moves the machine's clock forward inside next_key,
 * which looks for an interruption first, then a scripted key, then a typed one.
 */
#include "tuneplay/host_machine.h"

#include <unistd.h>

#include <cstdio>

#include "platform/platform.h"
#include "tuneplay/play_keys.h"

namespace {

// Keys are looked at this often while time passes.
constexpr emu::VirtualTime KEY_LOOK = emu::from_ms(10);

HostMachine* current = nullptr;
bool console_muted = false;
// Set by on_break and read by interruption(). It stays set until another host is constructed, so
// it can still be asked about after playing has stopped.
volatile bool break_pressed = false;

bool on_break() {
    break_pressed = true;
    return true;  // the program stops its own way, the terminal and the files put right
}

void console_to_stdout(std::string_view text) {
    if (console_muted) return;
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

std::string card_list(emu::CardKind card) {
    // Indexed by the value of emu::CardKind, so the order here must follow that enum.
    static const char* const NAMES[] = {"sb1", "sb2", "sb201", "sbpro", "sb16", "gus"};
    // Beside the Ultrasound a Sound Blaster 16, for songs too large for its memory.
    if (card == emu::CardKind::gus) return "gus,sb16";
    return NAMES[static_cast<int>(card)];
}

std::map<std::string, std::string> environment_for(const MachineRequest& request) {
    std::map<std::string, std::string> environment = emu::host_environment();
    environment["TUNEKIT_CARDS"] = card_list(request.card);
    environment["TUNEKIT_RATE"] = std::to_string(request.rate);
    if (request.wav_path) {
        environment["TUNEKIT_TIME"] = "deterministic";
        environment["TUNEKIT_AUDIO"] = "wav";
        environment["TUNEKIT_WAV"] = *request.wav_path;
        // A render takes no keys, so a key script in the environment is dropped before the
        // configuration is parsed.
        environment.erase("TUNEKIT_KEYS");
        return environment;
    }
    // Live, the audio device or nothing: a WAV file or silence only when asked for by name.
    // A session in deterministic time (a test's) has no device to go to.
    const auto audio = environment.find("TUNEKIT_AUDIO");
    if (audio == environment.end() || audio->second == "auto") {
        const auto time = environment.find("TUNEKIT_TIME");
        const bool deterministic = time != environment.end() && time->second == "deterministic";
        environment["TUNEKIT_AUDIO"] = deterministic ? "none" : "live";
    }
    return environment;
}

}  // namespace

std::unique_ptr<HostMachine> HostMachine::build(const MachineRequest& request, std::string& error,
                                                bool& malformed) {
    std::optional<emu::MachineConfig> config =
        emu::config_from_environment(environment_for(request), error);
    // Only a configuration that cannot be parsed counts as malformed; a startup failure below also
    // returns null but leaves this false.
    malformed = !config;
    if (!config) return nullptr;
    config->console = console_to_stdout;
    std::unique_ptr<HostMachine> host(new HostMachine(std::move(*config), !request.wav_path));
    if (!host->machine_->startup_error().empty()) {
        error = host->machine_->startup_error();
        return nullptr;
    }
    return host;
}

HostMachine::HostMachine(emu::MachineConfig config, bool keys) {
    // Keys are read here rather than by the machine: the end of the input is no quit key.
    script_ = std::move(config.key_script);
    // Moving from an optional leaves it engaged, so it is reset to keep the machine from seeing a
    // script as well.
    config.key_script.reset();
    config.key_fd = -1;
    config.raw_terminal = false;
    machine_ = std::make_unique<emu::Machine>(std::move(config));
    // Returning before `current` is set makes the destructor of a failed host do nothing, so the
    // installed backend stays as it was.
    if (!machine_->startup_error().empty()) return;
    previous_ = platform_install(machine_.get());
    current = this;
    if (keys && !script_) keys_ = std::make_unique<KeyInput>(STDIN_FILENO);
    if (!keys) script_.reset();
    break_pressed = false;
    break_handler_set(on_break);
}

HostMachine::~HostMachine() {
    if (current != this) return;
    // The exit routines run while this machine is still the installed backend; the previous one
    // comes back last.
    shut_down();
    keys_.reset();
    current = nullptr;
    platform_install(previous_);
}

void HostMachine::shut_down() {
    machine_->run_exit_routines();
    machine_->shutdown();
}

Interruption HostMachine::interruption() const {
    if (break_pressed) return Interruption::break_key;
    if (emu::quit_requested()) return Interruption::terminate;
    return Interruption::none;
}

void HostMachine::mute_console(bool muted) {
    console_muted = muted;
}

int HostMachine::next_key(emu::VirtualTime until) {
    emu::Machine& machine = *machine_;
    while (true) {
        if (interruption() != Interruption::none) return KEY_BREAK;
        // With `until` at 100 ms and a key at 40 ms, the clock runs to 40 and the key is returned;
        // a key at 120 ms stays queued for a later wait.
        if (script_ && !script_->empty() && script_->front().at <= until) {
            const emu::ScriptedKey key = script_->front();
            script_->pop_front();
            machine.run_until(key.at);
            return key.key;
        }
        if (keys_) {
            if (const std::optional<int> key = keys_->poll()) return *key;
        }
        const emu::VirtualTime now = machine.clock().now();
        if (now >= until) return KEY_NONE;
        // Typed keys need short steps: a 20 ms wait is run as two of 10 ms with a poll before
        // each. Without them the whole wait is run at once.
        machine.run_until(keys_ ? std::min(until, now + KEY_LOOK) : until);
    }
}

int HostMachine::wait_key(uint16_t ms) {
    emu::Machine& machine = *current->machine_;
    return current->next_key(machine.clock().now() + emu::from_ms(ms));
}

// The cast keeps the low 32 bits, so the count wraps after about 49.7 days of machine time.
uint32_t HostMachine::clock_ms() {
    return static_cast<uint32_t>(emu::to_ns(current->machine_->clock().now()) / 1000000);
}
