// The machine a program runs on when nothing else was installed: configured from the
// TUNEKIT_* variables, built at the first platform call, and at exit it runs the program's
// exit routines, then finishes the sound output and restores the terminal.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "emu/core/machine.h"
#include "platform/host/backend.h"

namespace {

std::unique_ptr<emu::Machine> build_default_machine() {
    std::string error;
    std::optional<emu::MachineConfig> config =
        emu::config_from_environment(emu::host_environment(), error);
    if (!config) {
        std::fprintf(stderr, "emu: %s\n", error.c_str());
        std::exit(2);
    }
    auto machine = std::make_unique<emu::Machine>(std::move(*config));
    if (!machine->startup_error().empty()) {
        std::fprintf(stderr, "emu: %s\n", machine->startup_error().c_str());
        std::exit(2);
    }
    return machine;
}

std::unique_ptr<emu::Machine>& default_machine() {
    static std::unique_ptr<emu::Machine> machine = build_default_machine();
    return machine;
}

// A recording that could not all be written ends the program with status 1, whatever main
// returned: the run did not do what was asked of it.
void end_of_program() {
    emu::Machine& machine = *default_machine();
    machine.run_exit_routines();
    machine.shutdown();
    if (machine.output_failed()) {
        std::fflush(nullptr);
        std::_Exit(1);
    }
}

}  // namespace

PlatformBackend& platform_default_backend() {
    static emu::Machine& machine = *default_machine();
    // Registered after the machine exists, so it runs before the machine is destroyed.
    static const bool registered = std::atexit(end_of_program) == 0;
    (void)registered;
    return machine;
}
