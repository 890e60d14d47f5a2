// The listener's keys on the host: standard input read a byte at a time without waiting,
// a terminal put into key-at-a-time mode without echo, arrow keys turned into the BIOS's
// codes. The end of the input is not a key: the song plays on to its end.
#pragma once

#include <memory>
#include <optional>

#include "emu/host/terminal.h"

class KeyInput {
  public:
    // `fd` -1: no keys at all.
    explicit KeyInput(int fd);
    KeyInput(const KeyInput&) = delete;
    KeyInput& operator=(const KeyInput&) = delete;

    // A key if one has arrived (play_keys.h codes), without waiting.
    [[nodiscard]] std::optional<int> poll();

  private:
    [[nodiscard]] std::optional<unsigned char> read_byte(int wait_ms);
    [[nodiscard]] int escape_sequence();

    int fd_;
    bool ended_ = false;
    std::unique_ptr<emu::TerminalMode> terminal_;
};
