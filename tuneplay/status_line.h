// Where the song stands, for the listener: position, pattern, row and the time played
// against the song's length. On a terminal one line rewritten in place; elsewhere a plain
// line each time the song reaches another position, so a log stays short.
#pragma once

#include <cstdint>

enum StatusStyle : uint8_t {
    STATUS_NONE,
    STATUS_LINES,
    STATUS_IN_PLACE,
};

struct StatusShown {
    uint16_t order;
    uint8_t pattern;
    uint16_t row;
    uint16_t rows;
    uint16_t position_count;
    uint32_t played_ms;
    uint32_t length_ms;
    uint8_t paused;
};

class StatusLine {
  public:
    explicit StatusLine(StatusStyle style) : style_(style) {}
    void show(const StatusShown& now);
    // Ends the line in place, so what follows starts on a line of its own.
    void finish();

  private:
    [[nodiscard]] bool same_as_shown(const StatusShown& now) const;

    StatusStyle style_;
    StatusShown shown_{};
    bool any_shown_ = false;
};
