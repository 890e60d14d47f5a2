/*
 * Turns a key script into a queue of timed keys, and reads single bytes from a descriptor as keys.
 * In KeyStream, poll asks wait with no delay before it calls read; once read meets the end of
 * input or an error, ended_ makes all three answer at once.
 */
#include "emu/host/keys.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <ctime>

#include "emu/host/terminal.h"

namespace emu {

std::optional<std::deque<ScriptedKey>> parse_key_script(const std::string& text) {
    std::deque<ScriptedKey> keys;
    // Every entry between commas is a pair: an empty one, trailing or inside, is a mistake.
    size_t at = 0;
    // With <=, a trailing comma leaves an empty last item, which is refused for lack of a colon;
    // after a good last item, at is past the size and the loop ends.
    while (at <= text.size()) {
        size_t comma = text.find(',', at);
        if (comma == std::string::npos) comma = text.size();
        std::string item = text.substr(at, comma - at);
        size_t colon = item.find(':');
        if (colon == std::string::npos || colon + 2 != item.size()) return std::nullopt;
        int64_t ms = 0;
        auto [end, error] = std::from_chars(item.data(), item.data() + colon, ms);
        if (error != std::errc{} || end != item.data() + colon || ms < 0) return std::nullopt;
        VirtualTime time = from_ms(ms);
        if (!keys.empty() && time < keys.back().at) return std::nullopt;
        keys.push_back({time, static_cast<unsigned char>(item[colon + 1])});
        at = comma + 1;
    }
    return keys;
}

std::optional<int> KeyStream::poll() {
    if (ended_) return END_KEY;
    if (!wait(0)) return std::nullopt;
    return read();
}

bool KeyStream::wait(int64_t timeout_ns) {
    if (ended_) return true;
    pollfd watched{fd_, POLLIN, 0};
    timespec limit{static_cast<time_t>(timeout_ns / 1'000'000'000),
                   static_cast<long>(timeout_ns % 1'000'000'000)};
    int ready = ppoll(&watched, 1, timeout_ns < 0 ? nullptr : &limit, nullptr);
    return ready > 0;
}

int KeyStream::read() {
    if (ended_) return END_KEY;
    unsigned char byte = 0;
    ssize_t got;
    do {
        got = ::read(fd_, &byte, 1);
    } while (got < 0 && errno == EINTR && !quit_requested());
    if (got <= 0) {
        ended_ = true;
        return END_KEY;
    }
    return byte;
}

}  // namespace emu
