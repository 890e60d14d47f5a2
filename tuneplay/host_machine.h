// The virtual PC tuneplay plays on, and the waiting and the clock the playing core asks
// of its host: keys from standard input (or the TUNEKIT_KEYS script), Ctrl-C and the
// termination signals, time from the machine's clock.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "emu/core/machine.h"
#include "tuneplay/key_input.h"
#include "tuneplay/options.h"
#include "tuneplay/song_play.h"

// How the program was stopped from outside, if it was.
enum class Interruption { none, break_key, terminate };

struct MachineRequest {
    emu::CardKind card;
    uint16_t rate;
    std::optional<std::string> wav_path;  // a render into this file, in deterministic time
};

class HostMachine {
  public:
    // Null, with `error` set, when the machine cannot be built as asked: a malformed
    // TUNEKIT_* variable (`malformed` set), no audio device, a WAV file that cannot be
    // created.
    [[nodiscard]] static std::unique_ptr<HostMachine> build(const MachineRequest& request,
                                                            std::string& error, bool& malformed);
    HostMachine(const HostMachine&) = delete;
    HostMachine& operator=(const HostMachine&) = delete;
    // Puts back the machine that served the seam before.
    ~HostMachine();

    [[nodiscard]] const PlayHost& play_host() const { return host_; }
    [[nodiscard]] emu::Machine& machine() { return *machine_; }
    [[nodiscard]] Interruption interruption() const;
    // The machine's exit routines and the end of its sound output.
    void shut_down();
    // Lets ems_init's report of the EMS driver go unprinted.
    static void mute_console(bool muted);

  private:
    HostMachine(emu::MachineConfig config, bool keys);

    static int wait_key(uint16_t ms);
    static uint32_t clock_ms();
    [[nodiscard]] int next_key(emu::VirtualTime until);

    std::unique_ptr<emu::Machine> machine_;
    PlatformBackend* previous_ = nullptr;
    std::optional<std::deque<emu::ScriptedKey>> script_;
    std::unique_ptr<KeyInput> keys_;
    PlayHost host_{wait_key, clock_ms};
};
