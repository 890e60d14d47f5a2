// Programming the GF1 voices from the voice table at every update: volume ramps, the
// address registers and the restart of kicked voices.
#include "drivers/gus_gf1.h"
#include "modlib/sample_info.h"
#include "sound/voice.h"

namespace {

constexpr uint8_t RAMP_RATE = 63;
constexpr uint16_t RAMP_FLOOR = 64;
constexpr uint16_t RAMP_CEILING = 4032;
constexpr uint8_t FULL_VOLUME = 64;
constexpr uint16_t LARGEST_FREQUENCY_VALUE = 0x7FFF;  // the register keeps 15 bits

// Some writes only take when repeated after a pause.
void write_twice(uint8_t reg, uint8_t value) {
    gf1_write8(reg, value);
    gf1_delay();
    gf1_write8(reg, value);
}

uint8_t volume_control() {
    return gf1_read8(GF1_VOLUME_CONTROL | GF1_READ);
}

void clear_rollover() {
    write_twice(GF1_VOLUME_CONTROL, static_cast<uint8_t>(volume_control() & ~VOLUME_ROLLOVER));
}

// Moves the selected voice's volume from where it stands to `target` (a 12-bit volume)
// through the GF1's own ramp, which keeps volume changes free of clicks.
void volume_ramp(uint16_t target, uint8_t rate, uint8_t mode) {
    uint8_t control = volume_control();
    write_twice(GF1_VOLUME_CONTROL, control | VOLUME_STOPPED | VOLUME_STOP);
    uint16_t from = gf1_read16(GF1_VOLUME | GF1_READ) / 16;
    if (from == target) return;
    uint16_t low = from < target ? from : target;
    uint16_t high = from < target ? target : from;
    mode &= 0x78;
    if (target < from) mode |= VOLUME_DOWN;
    if (low < RAMP_FLOOR) low = RAMP_FLOOR;
    if (high > RAMP_CEILING) high = RAMP_CEILING;
    gf1_write8(GF1_RAMP_RATE, rate);
    gf1_write8(GF1_RAMP_START, static_cast<uint8_t>(low / 16));
    gf1_write8(GF1_RAMP_END, static_cast<uint8_t>(high / 16));
    gf1_write16(GF1_VOLUME, static_cast<uint16_t>(from * 16));
    if (control & VOLUME_ROLLOVER) mode |= VOLUME_ROLLOVER;
    write_twice(GF1_VOLUME_CONTROL, mode);
}

void voice_stop() {
    clear_rollover();
    uint8_t control = gf1_read8(GF1_VOICE_CONTROL | GF1_READ);
    control = static_cast<uint8_t>((control & ~VOICE_IRQ) | VOICE_STOPPED | VOICE_STOP);
    write_twice(GF1_VOICE_CONTROL, control);
}

// A 16-bit voice addresses words within its 256 KiB bank.
uint32_t word_address(uint32_t address) {
    return (address / 2) % 0x20000 + (address & 0xC0000);
}

void voice_start(uint32_t current, uint32_t begin, uint32_t end, uint8_t mode) {
    if (begin > end) {
        uint32_t swapped = begin;
        begin = end;
        end = swapped;
        mode |= VOICE_BACKWARDS;
    }
    if (mode & VOICE_16BIT) {
        current = word_address(current);
        begin = word_address(begin);
        end = word_address(end);
    }
    clear_rollover();
    gf1_set_address(GF1_POSITION_HIGH, GF1_POSITION_LOW, current);
    gf1_set_address(GF1_LOOP_START_HIGH, GF1_LOOP_START_LOW, begin);
    gf1_set_address(GF1_END_HIGH, GF1_END_LOW, end);
    write_twice(GF1_VOICE_CONTROL, static_cast<uint8_t>(mode & ~(VOICE_STOPPED | VOICE_STOP)));
}

// 2 * round(frequency * 512 / rate): FC/1024 samples per GF1 frame. Rates the register
// cannot hold play at its largest value instead of a wrapped one.
uint16_t frequency_value(uint32_t frequency, uint32_t rate) {
    uint32_t value = LARGEST_FREQUENCY_VALUE;
    if (frequency < 0x7FFFF) value = (frequency * 512 + rate / 2) / rate;
    if (value > LARGEST_FREQUENCY_VALUE) value = LARGEST_FREQUENCY_VALUE;
    return static_cast<uint16_t>(value * 2);
}

bool loaded(int16_t handle) {
    return handle >= 0 && handle < GUS_HANDLES && gus_state().sample_address[handle] != 0;
}

// Starts a kicked voice on its sample. A voice whose handle names no loaded sample stays
// stopped rather than playing whatever card memory holds.
void start_sample(const Voice& voice) {
    if (!loaded(voice.handle)) return;
    uint32_t address = gus_state().sample_address[voice.handle];
    bool wide = (voice.flags & SAMPLE_16BIT) != 0;
    uint32_t scale = wide ? 2 : 1;
    uint32_t start = voice.start * scale;
    uint32_t size = voice.size * scale;
    uint32_t loop_start = voice.loop_start * scale;
    uint32_t loop_end = voice.loop_end * scale;
    uint8_t mode = wide ? VOICE_16BIT : 0;
    if (voice.flags & SAMPLE_LOOP) {
        mode |= VOICE_LOOP;
        if (voice.flags & SAMPLE_BIDI) mode |= VOICE_BIDIRECTIONAL;
        voice_start(address + start, address + loop_start, address + loop_end, mode);
    } else {
        voice_start(address + start, address + start, address + size + 2, mode);
    }
}

}  // namespace

void gus_update() {
    uint8_t count = voice_count < VOICE_TABLE_SIZE ? voice_count : VOICE_TABLE_SIZE;
    uint32_t rate = gf1_output_rate();

    // Kicked voices first fade out together, so the restarts below do not click.
    for (uint8_t number = 0; number < count; ++number) {
        if (!voices[number].kick) continue;
        gf1_select_voice(number);
        volume_ramp(gf1_volume_entry(0), RAMP_RATE, 0);
    }

    for (uint8_t number = 0; number < count; ++number) {
        Voice& voice = voices[number];
        gf1_select_voice(number);
        bool kicked = voice.kick != 0;
        if (kicked) {
            voice.kick = 0;
            voice_stop();
        }
        gf1_write16(GF1_FREQUENCY, frequency_value(voice.frequency, rate));
        uint8_t volume = voice.volume < FULL_VOLUME ? voice.volume : FULL_VOLUME;
        volume_ramp(gf1_volume_entry(static_cast<uint16_t>(volume * 6)), RAMP_RATE, 0);
        gf1_write8(GF1_PANNING, static_cast<uint8_t>(voice.panning / 16));
        if (kicked) start_sample(voice);
    }
}
