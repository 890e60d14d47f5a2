// Where the program's key presses come from. Either a script of keys at virtual times
// (deterministic runs: "500:1,1500:2,4000:q", milliseconds since the machine started), or
// a byte stream (the terminal in key-at-a-time mode, or whatever stdin holds). The end of
// the input, or of the script, reads as 'q' from then on, so a program waiting for its quit
// key always ends.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "emu/core/time.h"

namespace emu {

struct ScriptedKey {
    VirtualTime at;
    int key;
};

// Null when the text is not a list of time:key pairs in rising time order (no empty entry).
[[nodiscard]] std::optional<std::deque<ScriptedKey>> parse_key_script(const std::string& text);

class KeyStream {
  public:
    static constexpr int END_KEY = 'q';

    explicit KeyStream(int fd) : fd_(fd) {}

    // A key if one can be read without waiting.
    [[nodiscard]] std::optional<int> poll();
    // Waits until a key can be read or `timeout_ns` (-1: no limit) passes; true when one can.
    bool wait(int64_t timeout_ns);
    // Reads one key, waiting as long as it takes.
    [[nodiscard]] int read();

  private:
    int fd_;
    bool ended_ = false;
};

}  // namespace emu
