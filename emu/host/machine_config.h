// Everything a Machine is built from. Tests fill one in code (test_config); programs get
// theirs from the TUNEKIT_* environment variables (config_from_environment, emu/README.md).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "emu/core/cards.h"
#include "emu/core/clock.h"
#include "emu/host/keys.h"

namespace emu {

enum class SinkKind : uint8_t { automatic, live, wav, none };

struct MachineConfig {
    TimeMode time = TimeMode::deterministic;
    VirtualTime port_cost = from_ns(1000);  // deterministic mode: one ISA bus cycle
    uint16_t ems_pages = 2048;              // 0: no EMS driver
    std::vector<CardConfig> cards;
    SinkKind sink = SinkKind::none;
    std::string wav_path = "tunekit.wav";
    uint32_t audio_rate = 44100;
    uint32_t latency_ms = 50;
    // The program's environment, before the machine adds "BLASTER" and "ULTRASND".
    std::map<std::string, std::string> environment;
    // Keys at virtual times; when set, key_fd is not read.
    std::optional<std::deque<ScriptedKey>> key_script;
    int key_fd = -1;                  // -1: no key input, every read gives 'q'
    bool raw_terminal = false;        // put key_fd into key-at-a-time mode at the first key read
    bool catch_break_signal = false;  // Ctrl-C (SIGINT) is the program's Ctrl-Break
    bool catch_quit_signals = false;  // SIGTERM and SIGHUP read as the quit key
    bool print_faults = false;        // on stderr at shutdown
    std::function<void(std::string_view)> console;  // null: stdout
};

// Deterministic time, no cards, no sound output, no keys (reads give 'q'), a small EMS.
[[nodiscard]] MachineConfig test_config();

// Reads the TUNEKIT_* variables of `environment` (which also becomes the program's
// environment). Null, with `error` set, when one of them is malformed.
[[nodiscard]] std::optional<MachineConfig> config_from_environment(
    const std::map<std::string, std::string>& environment, std::string& error);

// The process's own environment as a map.
[[nodiscard]] std::map<std::string, std::string> host_environment();

}  // namespace emu
