// XM instrument envelopes (sustain, loop), the fadeout after key off and the instrument's
// auto-vibrato. Envelopes come from the song and are used as found: a point count above the
// table counts as the table, positions out of order hold the earlier point's value, and a
// sustain or loop point beyond the points is no sustain or loop.
#include "player/routine.h"
#include "player/waveform.h"

namespace {

constexpr uint16_t ENVELOPE_FULL = 256;
constexpr uint16_t ENVELOPE_CENTRE = 128;

uint8_t used_points(const SongEnvelope& envelope) {
    return envelope.point_count > SONG_ENVELOPE_POINTS ? SONG_ENVELOPE_POINTS
                                                       : envelope.point_count;
}

uint16_t value_at(const SongEnvelope& envelope, uint8_t count, uint16_t tick) {
    const SongEnvelopePoint* points = envelope.points;
    if (tick <= points[0].position) return points[0].value;
    for (uint8_t i = 0; i + 1 < count; ++i) {
        const SongEnvelopePoint& a = points[i];
        const SongEnvelopePoint& b = points[i + 1];
        if (tick >= b.position) continue;
        if (b.position <= a.position || tick < a.position) return a.value;
        // Values beyond full are held at full before the slope is taken: a damaged song's
        // 16-bit values times a 16-bit step would not fit 32 bits.
        const int32_t from = a.value > ENVELOPE_FULL ? ENVELOPE_FULL : a.value;
        const int32_t to = b.value > ENVELOPE_FULL ? ENVELOPE_FULL : b.value;
        const int32_t span = b.position - a.position;
        const int32_t step = static_cast<int32_t>(tick - a.position);
        return static_cast<uint16_t>(from + (to - from) * step / span);
    }
    return points[count - 1].value;
}

void advance(const SongEnvelope& envelope, uint8_t count, EnvelopeState& state, bool key_on) {
    const SongEnvelopePoint* points = envelope.points;
    if ((envelope.flags & ENVELOPE_SUSTAIN) != 0 && key_on && envelope.sustain < count &&
        state.tick == points[envelope.sustain].position) {
        return;
    }
    if (state.tick < 0xFFFF) ++state.tick;
    if ((envelope.flags & ENVELOPE_LOOP) != 0 && envelope.loop_end < count &&
        envelope.loop_start <= envelope.loop_end &&
        state.tick >= points[envelope.loop_end].position) {
        state.tick = points[envelope.loop_start].position;
    }
}

uint16_t envelope_tick(const SongEnvelope& envelope, EnvelopeState& state, bool key_on,
                       uint16_t neutral) {
    const uint8_t count = used_points(envelope);
    if ((envelope.flags & ENVELOPE_ON) == 0 || count == 0) {
        state.value = neutral;
        return neutral;
    }
    uint16_t value = value_at(envelope, count, state.tick);
    if (value > ENVELOPE_FULL) value = ENVELOPE_FULL;
    state.value = value;
    advance(envelope, count, state, key_on);
    return value;
}

}  // namespace

void envelopes_restart(Channel& channel) {
    channel.volume_envelope = EnvelopeState{0, ENVELOPE_FULL};
    channel.panning_envelope = EnvelopeState{0, ENVELOPE_CENTRE};
    // The auto-vibrato's wave runs on from note to note; only its sweep starts again.
    channel.auto_vibrato_ticks = 0;
}

void envelopes_tick(Player& player, Channel& channel) {
    const SongInstrument* instrument = channel.instrument_record;
    if (player.rules != RULES_FAST || instrument == nullptr) {
        channel.volume_envelope.value = ENVELOPE_FULL;
        channel.panning_envelope.value = ENVELOPE_CENTRE;
        return;
    }
    const bool key_on = channel.key_off == 0;
    (void)envelope_tick(instrument->volume_envelope, channel.volume_envelope, key_on,
                        ENVELOPE_FULL);
    (void)envelope_tick(instrument->panning_envelope, channel.panning_envelope, key_on,
                        ENVELOPE_CENTRE);
    if (!key_on && (instrument->volume_envelope.flags & ENVELOPE_ON) != 0) {
        const uint16_t step = instrument->volume_fadeout;
        channel.fadeout =
            channel.fadeout > step ? static_cast<uint16_t>(channel.fadeout - step) : 0;
    }
}

int32_t auto_vibrato_offset(Player& player, Channel& channel) {
    const SongInstrument* instrument = channel.instrument_record;
    if (player.rules != RULES_FAST || instrument == nullptr) return 0;
    const SongAutoVibrato& vibrato = instrument->auto_vibrato;
    if (vibrato.depth == 0 || vibrato.rate == 0) return 0;
    // The depth grows to full over the sweep's ticks.
    int32_t amplitude = int32_t{vibrato.depth} << 8;
    if (vibrato.sweep != 0 && channel.auto_vibrato_ticks < vibrato.sweep) {
        amplitude = amplitude * channel.auto_vibrato_ticks / vibrato.sweep;
    }
    if (channel.auto_vibrato_ticks < 0xFFFF) ++channel.auto_vibrato_ticks;
    constexpr uint8_t SHAPES[4] = {WAVE_SINE, WAVE_SQUARE, WAVE_RAMP_DOWN, WAVE_RAMP_DOWN};
    int32_t value = fine_waveform_value(SHAPES[vibrato.type & 3], channel.auto_vibrato_position);
    if ((vibrato.type & 3) == 3) value = -value;  // ramp up
    // 256 steps make one wave, which swings by the depth in period units each way.
    channel.auto_vibrato_position =
        static_cast<uint8_t>(channel.auto_vibrato_position + vibrato.rate);
    return value * amplitude >> 16;
}
