/*
 * Prints where the song stands, skipping a call when nothing the chosen style watches has changed.
 * The last state printed is kept for that comparison, and finish forgets it, so the next show
 * prints again.
 */
#include "tuneplay/status_line.h"

#include "platform/platform.h"

namespace {

constexpr uint32_t MS_PER_SECOND = 1000;
constexpr uint32_t SECONDS_PER_MINUTE = 60;
// What takes away the rest of a longer line shown before. The DOS console clears to the end
// of a line only with ANSI.SYS loaded, so spaces cover it there.
#if defined(TUNEKIT_DOS)
constexpr char CLEAR_LINE_END[] = "          ";
#else
// The ANSI sequence that erases from the cursor to the end of the line.
constexpr char CLEAR_LINE_END[] = "\x1b[K";
#endif

void print_line(const StatusShown& now) {
    const uint32_t played = now.played_ms / MS_PER_SECOND;
    const uint32_t length = now.length_ms / MS_PER_SECOND;
    console_print("pos %u/%u  pat %u  row %u/%u  %u:%02u/%u:%02u%s", unsigned{now.order},
                  unsigned{now.position_count}, unsigned{now.pattern}, unsigned{now.row},
                  unsigned{now.rows}, static_cast<unsigned>(played / SECONDS_PER_MINUTE),
                  static_cast<unsigned>(played % SECONDS_PER_MINUTE),
                  static_cast<unsigned>(length / SECONDS_PER_MINUTE),
                  static_cast<unsigned>(length % SECONDS_PER_MINUTE),
                  now.paused ? "  (paused)" : "");
}

}  // namespace

// Separate lines watch the position and the pause; the line in place also watches the row and the
// whole second, so 4100 and 4900 ms count as the same and 5000 does not.
bool StatusLine::same_as_shown(const StatusShown& now) const {
    if (!any_shown_) return false;
    if (style_ == STATUS_LINES) return now.order == shown_.order && now.paused == shown_.paused;
    return now.order == shown_.order && now.row == shown_.row &&
           now.played_ms / MS_PER_SECOND == shown_.played_ms / MS_PER_SECOND &&
           now.paused == shown_.paused;
}

void StatusLine::show(const StatusShown& now) {
    if (style_ == STATUS_NONE || same_as_shown(now)) return;
    // Back to the first column, so the new text overwrites the old; what sticks out of a longer
    // old line is cleared after printing.
    if (style_ == STATUS_IN_PLACE) console_print("\r");
    print_line(now);
    console_print(style_ == STATUS_IN_PLACE ? CLEAR_LINE_END : "\n");
    shown_ = now;
    any_shown_ = true;
}

void StatusLine::finish() {
    // Separate lines have already ended in a newline, and with nothing shown there is no line to
    // end.
    if (style_ == STATUS_IN_PLACE && any_shown_) console_print("\n");
    any_shown_ = false;
}
