/*
 * Plays a song through the replay routine with the voices off and hands its state out as text.
 * trace_song pulls ticks one by one; after each, write_tick formats the player's channels, and the
 * clock moves on afterwards, so a line carries the time its tick starts. The player is one static
 * object shared by all calls, so two traces must not overlap, nor may a sink start another.
 */
#include "player/trace.h"

namespace {

constexpr char HEADER[] =
    "tick\ttime_ms\torder\tpattern\trow\tframe\tspeed\ttempo\tchan\tnote\tins\tvol\tfreq\tpan\n";
// The ideal clock counts femtoseconds: 2500 ms / tempo per tick is 2.5e15 / tempo fs, which
// keeps the sum exact to far below the printed microsecond over any song length.
constexpr uint64_t TICK_FEMTOSECONDS = 2500000000000000ull;
constexpr uint64_t FEMTOSECONDS_PER_MICROSECOND = 1000000000ull;

class Line {
  public:
    void text(const char* s) {
        while (*s != 0) put(*s++);
    }
    void number(int32_t value) {
        if (value < 0) {
            put('-');
            unsigned_number(static_cast<uint32_t>(-value));
        } else {
            unsigned_number(static_cast<uint32_t>(value));
        }
    }
    void unsigned_number(uint32_t value) {
        char digits[10];
        uint8_t count = 0;
        // Digits come out lowest first and are written back in reverse: 125 is stored as 5, 2, 1.
        // The test at the end lets 0 still give one digit, and ten places hold the largest
        // uint32_t.
        do {
            digits[count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (count != 0) put(digits[--count]);
    }
    // A count of thousandths with its three decimals.
    void thousandths(uint64_t value) {
        // The whole part must fit 32 bits; for a time in microseconds that is enough for 49 days.
        unsigned_number(static_cast<uint32_t>(value / 1000));
        put('.');
        const auto fraction = static_cast<uint32_t>(value % 1000);
        // Digit by digit, so leading zeros survive: 20005 gives 20.005.
        put(static_cast<char>('0' + fraction / 100));
        put(static_cast<char>('0' + fraction / 10 % 10));
        put(static_cast<char>('0' + fraction % 10));
    }
    void tab() { put('\t'); }
    void send(TraceSink sink, void* context) {
        sink(context, buffer_, length_);
        length_ = 0;
    }

  private:
    // Characters past the buffer's end are dropped, so an overlong line would lose its tail and
    // newline.
    void put(char c) {
        if (length_ < sizeof buffer_) buffer_[length_++] = c;
    }
    char buffer_[160] = {};
    uint16_t length_ = 0;
};

// Whole microseconds apart from the femtoseconds below one, so hours of slow ticks never
// overflow what a sum of femtoseconds alone would.
class IdealClock {
  public:
    void add_tick(uint8_t tempo) {
        // The tempo divides here and must not be 0.
        const uint64_t step = TICK_FEMTOSECONDS / tempo;
        whole_ += step / FEMTOSECONDS_PER_MICROSECOND;
        rest_ += step % FEMTOSECONDS_PER_MICROSECOND;
        // Both parts are below one microsecond, so a single carry is enough. At tempo 130 a tick
        // is 19230 whole and 769230769 over; two ticks carry once to 38461 and 538461538.
        if (rest_ >= FEMTOSECONDS_PER_MICROSECOND) {
            rest_ -= FEMTOSECONDS_PER_MICROSECOND;
            ++whole_;
        }
    }
    [[nodiscard]] uint64_t rounded_microseconds() const {
        return whole_ + (rest_ >= FEMTOSECONDS_PER_MICROSECOND / 2 ? 1 : 0);
    }

  private:
    uint64_t whole_ = 0;
    uint64_t rest_ = 0;
};

void write_tick(const Player& player, uint32_t tick, const IdealClock& clock, TraceSink sink,
                void* context) {
    Line line;
    for (uint8_t c = 0; c < player.channel_count; ++c) {
        const Channel& channel = player.channels[c];
        line.unsigned_number(tick);
        line.tab();
        line.thousandths(clock.rounded_microseconds());
        line.tab();
        line.unsigned_number(player.order);
        line.tab();
        line.unsigned_number(player.pattern);
        line.tab();
        line.unsigned_number(player.row);
        line.tab();
        // Taken off so a row's first tick prints as 0; frame must be at least 1 here, as 0 would
        // wrap to 4294967295.
        line.unsigned_number(player.frame - 1u);
        line.tab();
        line.unsigned_number(player.speed);
        line.tab();
        line.unsigned_number(player.tempo);
        line.tab();
        line.unsigned_number(c);
        line.tab();
        line.number(channel.note);
        line.tab();
        line.number(channel.instrument);
        line.tab();
        line.unsigned_number(channel.out_volume);
        line.tab();
        // The frequency is in thousandths of a hertz: 8363000 prints as 8363.000.
        line.thousandths(channel.out_frequency_mhz);
        line.tab();
        line.unsigned_number(channel.out_panning);
        line.text("\n");
        line.send(sink, context);
    }
}

}  // namespace

uint32_t trace_song(const SongView& song, const PlayerSettings& settings, uint32_t max_ticks,
                    TraceSink sink, void* context) {
    static Player player;  // too large for a DOS stack
    PlayerSettings dry = settings;
    dry.drive_voices = 0;
    sink(context, HEADER, sizeof HEADER - 1);
    IdealClock clock;
    uint32_t ticks = 0;
    // If the start fails, the header and the end line are still written, with a length of 0.000.
    if (player_start(player, song, dry)) {
        // The limit is tested first, so no tick is played that would not be written.
        while (ticks < max_ticks && player_tick(player)) {
            write_tick(player, ticks, clock, sink, context);
            // Read after the tick, so a tempo set on it already counts for its own length.
            clock.add_tick(player.tempo);
            ++ticks;
        }
    }
    Line end;
    end.text("# end song_ms=");
    end.thousandths(clock.rounded_microseconds());
    end.text("\n");
    end.send(sink, context);
    return ticks;
}
