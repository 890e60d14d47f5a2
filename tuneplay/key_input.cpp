#include "tuneplay/key_input.h"

#include <poll.h>
#include <unistd.h>

#include "tuneplay/play_keys.h"

namespace {

constexpr unsigned char ESCAPE = 0x1B;
// The bytes after an escape arrive together; a lone escape is not waited on for long.
constexpr int SEQUENCE_WAIT_MS = 30;

}  // namespace

KeyInput::KeyInput(int fd) : fd_(fd) {
    if (fd_ < 0) {
        ended_ = true;
        return;
    }
    if (isatty(fd_)) terminal_ = std::make_unique<emu::TerminalMode>(fd_);
}

std::optional<unsigned char> KeyInput::read_byte(int wait_ms) {
    if (ended_) return std::nullopt;
    pollfd ready{fd_, POLLIN, 0};
    if (::poll(&ready, 1, wait_ms) <= 0) return std::nullopt;
    unsigned char byte = 0;
    const ssize_t got = ::read(fd_, &byte, 1);
    if (got == 1) return byte;
    ended_ = true;
    return std::nullopt;
}

// ESC [ C and ESC O C (and D) are the arrows; anything else after an escape is dropped.
int KeyInput::escape_sequence() {
    const std::optional<unsigned char> introducer = read_byte(SEQUENCE_WAIT_MS);
    if (!introducer || (*introducer != '[' && *introducer != 'O')) return KEY_NONE;
    const std::optional<unsigned char> final_byte = read_byte(SEQUENCE_WAIT_MS);
    if (!final_byte) return KEY_NONE;
    if (*final_byte == 'C') return KEY_RIGHT;
    if (*final_byte == 'D') return KEY_LEFT;
    return KEY_NONE;
}

std::optional<int> KeyInput::poll() {
    const std::optional<unsigned char> byte = read_byte(0);
    if (!byte) return std::nullopt;
    if (*byte != ESCAPE) return int{*byte};
    const int key = escape_sequence();
    if (key == KEY_NONE) return std::nullopt;
    return key;
}
