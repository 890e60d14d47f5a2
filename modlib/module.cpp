/*
 * Converts the heads of modules, instruments and samples to packed little-endian bytes and back,
 * and sets up fresh records. Each public read or write function puts a cursor over the caller's
 * bytes and passes it to a *_fields template, where the order of the calls is the byte layout.
 * Adding or swapping a call there changes reading and writing together, and the file format with
 * them. The caller's buffer must be as long as the whole head.
 */
#include "modlib/module.h"

#include <cstring>

#include "modlib/byte_order.h"

namespace {

// Little-endian field access on a head's bytes. The writer and the reader take the same
// calls, so each head's layout is listed once, in the *_fields templates below.
struct HeadWriter {
    uint8_t* at;
    void u8(uint8_t v) { *at++ = v; }
    void s8(int8_t v) { u8(static_cast<uint8_t>(v)); }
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
    void reserved(std::size_t n) {
        std::memset(at, 0, n);
        at += n;
    }
};

struct HeadReader {
    const uint8_t* at;
    void u8(uint8_t& v) { v = *at++; }
    void s8(int8_t& v) { v = static_cast<int8_t>(*at++); }
    void u16(uint16_t& v) {
        v = stored_le16(at);
        at += 2;
    }
    void u32(uint32_t& v) {
        v = stored_le32(at);
        at += 4;
    }
    void bytes(uint8_t* to, std::size_t n) {
        std::memcpy(to, at, n);
        at += n;
    }
    // The skipped bytes are not kept, so a head read and then written again has zeros here.
    void reserved(std::size_t n) { at += n; }
};

constexpr std::size_t ENVELOPE_RESERVED = 4;

// `Points` is EnvelopePoint[], const for the writer.
template <typename Head, typename Points>
void envelope_fields(Head& h, Points& points) {
    for (auto& p : points) {
        h.u16(p.position);
        h.u16(p.value);
    }
}

// `M` is Module, const for the writer; likewise below.
template <typename Head, typename M>
void module_fields(Head& h, M& m) {
    // The sizes add up to MODULE_HEAD_SIZE: 1 + 4 * 2 + 2 + 256 + 32 + 1 = 300.
    h.u8(m.channel_count);
    h.u16(m.position_count);
    h.u16(m.pattern_count);
    h.u16(m.track_count);
    h.u16(m.instrument_count);
    h.u8(m.initial_speed);
    h.u8(m.initial_tempo);
    h.bytes(m.positions, MAX_POSITIONS);
    h.bytes(m.channel_panning, MAX_CHANNELS);
    h.u8(m.module_flags);
}

// With 12 points of 4 bytes, each envelope takes 48 bytes, so the head is 1 + 96 + 5 + 48 + 5 + 48
// + 4 + 2 = 209 bytes.
template <typename Head, typename I>
void instrument_fields(Head& h, I& i) {
    h.u8(i.sample_count);
    h.bytes(i.note_to_sample, NOTE_COUNT);
    h.u8(i.volume_envelope_flags);
    h.u8(i.volume_point_count);
    h.u8(i.volume_sustain);
    h.u8(i.volume_loop_start);
    h.u8(i.volume_loop_end);
    envelope_fields(h, i.volume_envelope);
    h.u8(i.panning_envelope_flags);
    h.u8(i.panning_point_count);
    h.u8(i.panning_sustain);
    h.u8(i.panning_loop_start);
    h.u8(i.panning_loop_end);
    envelope_fields(h, i.panning_envelope);
    h.reserved(ENVELOPE_RESERVED);
    h.u16(i.volume_fadeout);
}

template <typename Head, typename S>
void sample_fields(Head& h, S& s) {
    h.u16(s.c2spd);
    h.s8(s.transpose);
    h.u8(s.volume);
    h.u8(s.panning);
    h.u32(s.length);
    h.u32(s.loop_start);
    h.u32(s.loop_end);
    h.u16(s.flags);
}

}  // namespace

// Sample names are plain C pointers, so they are freed by hand. Moving an instrument empties the
// source's table, which keeps a name from being freed twice.
Instrument::~Instrument() {
    for (SampleInfo& sample : samples) std::free(sample.name);
}

void set_default_panning(Module& module) {
    for (int i = 0; i < MAX_CHANNELS; ++i) {
        // Channels 0 to 3 get 0, 255, 255, 0, and channel 4 starts again at 0.
        const int place = i % 4;
        module.channel_panning[i] = (place == 1 || place == 2) ? 255 : 0;
    }
}

void reset_module(Module& module) {
    // The assignment releases the old texts and tables but not the sample handles;
    // free_module_contents must unload those first.
    module = Module{};
    set_default_panning(module);
}

SampleInfo default_sample() {
    SampleInfo sample{};
    sample.panning = 128;
    // Not 0, which is a valid handle: free_module_contents would unload a sample that was never
    // stored.
    sample.handle = -1;
    return sample;
}

void module_head_write(const Module& m, uint8_t* out) {
    HeadWriter w{out};
    module_fields(w, m);
}

// Fills the head alone; the tables that its counts describe stay as they were.
void module_head_read(Module& m, const uint8_t* in) {
    HeadReader r{in};
    module_fields(r, m);
}

void instrument_head_write(const Instrument& i, uint8_t* out) {
    HeadWriter w{out};
    instrument_fields(w, i);
}

void instrument_head_read(Instrument& i, const uint8_t* in) {
    HeadReader r{in};
    instrument_fields(r, i);
}

void sample_head_write(const SampleInfo& s, uint8_t* out) {
    HeadWriter w{out};
    sample_fields(w, s);
}

void sample_head_read(SampleInfo& s, const uint8_t* in) {
    HeadReader r{in};
    sample_fields(r, s);
}
