#include "modlib/module.h"

#include <cstring>

#include "modlib/byte_order.h"

namespace {

// Little-endian field access on a head's bytes.
struct HeadWriter {
    uint8_t* at;
    void u8(uint8_t v) { *at++ = v; }
    void u16(uint16_t v) {
        store_le16(at, v);
        at += 2;
    }
    void u32(uint32_t v) {
        store_le32(at, v);
        at += 4;
    }
    void bytes(const uint8_t* from, std::size_t n) {
        std::memcpy(at, from, n);
        at += n;
    }
};

struct HeadReader {
    const uint8_t* at;
    uint8_t u8() { return *at++; }
    uint16_t u16() {
        at += 2;
        return stored_le16(at - 2);
    }
    uint32_t u32() {
        at += 4;
        return stored_le32(at - 4);
    }
    void bytes(uint8_t* to, std::size_t n) {
        std::memcpy(to, at, n);
        at += n;
    }
};

constexpr std::size_t ENVELOPE_RESERVED = 4;

void write_envelope(HeadWriter& w, const EnvelopePoint (&points)[ENVELOPE_POINTS]) {
    for (const EnvelopePoint& p : points) {
        w.u16(p.position);
        w.u16(p.value);
    }
}

void read_envelope(HeadReader& r, EnvelopePoint (&points)[ENVELOPE_POINTS]) {
    for (EnvelopePoint& p : points) {
        p.position = r.u16();
        p.value = r.u16();
    }
}

}  // namespace

Instrument::~Instrument() {
    for (SampleInfo& sample : samples) std::free(sample.name);
}

void set_default_panning(Module& module) {
    for (int i = 0; i < MAX_CHANNELS; ++i) {
        const int place = i % 4;
        module.channel_panning[i] = (place == 1 || place == 2) ? 255 : 0;
    }
}

void reset_module(Module& module) {
    module = Module{};
    set_default_panning(module);
}

SampleInfo default_sample() {
    SampleInfo sample{};
    sample.panning = 128;
    sample.handle = -1;
    return sample;
}

void module_head_write(const Module& m, uint8_t* out) {
    HeadWriter w{out};
    w.u8(m.channel_count);
    w.u16(m.position_count);
    w.u16(m.pattern_count);
    w.u16(m.track_count);
    w.u16(m.instrument_count);
    w.u8(m.initial_speed);
    w.u8(m.initial_tempo);
    w.bytes(m.positions, MAX_POSITIONS);
    w.bytes(m.channel_panning, MAX_CHANNELS);
    w.u8(m.module_flags);
}

void module_head_read(Module& m, const uint8_t* in) {
    HeadReader r{in};
    m.channel_count = r.u8();
    m.position_count = r.u16();
    m.pattern_count = r.u16();
    m.track_count = r.u16();
    m.instrument_count = r.u16();
    m.initial_speed = r.u8();
    m.initial_tempo = r.u8();
    r.bytes(m.positions, MAX_POSITIONS);
    r.bytes(m.channel_panning, MAX_CHANNELS);
    m.module_flags = r.u8();
}

void instrument_head_write(const Instrument& i, uint8_t* out) {
    HeadWriter w{out};
    w.u8(i.sample_count);
    w.bytes(i.note_to_sample, NOTE_COUNT);
    w.u8(i.volume_envelope_flags);
    w.u8(i.volume_point_count);
    w.u8(i.volume_sustain);
    w.u8(i.volume_loop_start);
    w.u8(i.volume_loop_end);
    write_envelope(w, i.volume_envelope);
    w.u8(i.panning_envelope_flags);
    w.u8(i.panning_point_count);
    w.u8(i.panning_sustain);
    w.u8(i.panning_loop_start);
    w.u8(i.panning_loop_end);
    write_envelope(w, i.panning_envelope);
    for (std::size_t k = 0; k < ENVELOPE_RESERVED; ++k) w.u8(0);
    w.u16(i.volume_fadeout);
}

void instrument_head_read(Instrument& i, const uint8_t* in) {
    HeadReader r{in};
    i.sample_count = r.u8();
    r.bytes(i.note_to_sample, NOTE_COUNT);
    i.volume_envelope_flags = r.u8();
    i.volume_point_count = r.u8();
    i.volume_sustain = r.u8();
    i.volume_loop_start = r.u8();
    i.volume_loop_end = r.u8();
    read_envelope(r, i.volume_envelope);
    i.panning_envelope_flags = r.u8();
    i.panning_point_count = r.u8();
    i.panning_sustain = r.u8();
    i.panning_loop_start = r.u8();
    i.panning_loop_end = r.u8();
    read_envelope(r, i.panning_envelope);
    r.at += ENVELOPE_RESERVED;
    i.volume_fadeout = r.u16();
}

void sample_head_write(const SampleInfo& s, uint8_t* out) {
    HeadWriter w{out};
    w.u16(s.c2spd);
    w.u8(static_cast<uint8_t>(s.transpose));
    w.u8(s.volume);
    w.u8(s.panning);
    w.u32(s.length);
    w.u32(s.loop_start);
    w.u32(s.loop_end);
    w.u16(s.flags);
}

void sample_head_read(SampleInfo& s, const uint8_t* in) {
    HeadReader r{in};
    s.c2spd = r.u16();
    s.transpose = static_cast<int8_t>(r.u8());
    s.volume = r.u8();
    s.panning = r.u8();
    s.length = r.u32();
    s.loop_start = r.u32();
    s.loop_end = r.u32();
    s.flags = r.u16();
}
