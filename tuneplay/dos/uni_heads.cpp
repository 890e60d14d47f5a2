/*
 * Unpacks the fixed-size heads of a UNI file into the player's structures. A HeadBytes pointer
 * moves on with each read, so the order of the statements is the file layout, and a read added,
 * dropped or moved shifts every field after it. Nothing here checks lengths or values: the caller
 * passes a complete head and judges the counts itself.
 */
#include "tuneplay/dos/uni_heads.h"

#include "modlib/byte_order.h"

namespace {

constexpr uint16_t POSITION_BYTES = 256;
constexpr uint16_t ENVELOPE_RESERVED = 4;

// Little-endian fields in the order the head stores them.
struct HeadBytes {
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
    void copy(uint8_t* to, uint16_t count) {
        for (uint16_t i = 0; i < count; ++i) to[i] = u8();
    }
};

SongEnvelope envelope(HeadBytes& in) {
    SongEnvelope e{};
    e.flags = in.u8();
    e.point_count = in.u8();
    e.sustain = in.u8();
    e.loop_start = in.u8();
    e.loop_end = in.u8();
    // Every point slot is read whatever point_count says, as the head stores them all and the next
    // field follows the last one.
    for (SongEnvelopePoint& point : e.points) {
        point.position = in.u16();
        point.value = in.u16();
    }
    return e;
}

}  // namespace

void module_head_decode(const uint8_t* head, SongView& view, uint8_t* positions) {
    HeadBytes in{head};
    view.channel_count = in.u8();
    view.position_count = in.u16();
    view.pattern_count = in.u16();
    view.track_count = in.u16();
    view.instrument_count = in.u16();
    view.initial_speed = in.u8();
    view.initial_tempo = in.u8();
    // All 256 bytes are copied even for a shorter song, so `positions` needs room for 256.
    in.copy(positions, POSITION_BYTES);
    in.copy(view.channel_panning, SONG_MAX_CHANNELS);
    view.module_flags = in.u8();
}

SongInstrument instrument_head_decode(const uint8_t* head) {
    HeadBytes in{head};
    SongInstrument instrument{};
    instrument.sample_count = in.u8();
    in.copy(instrument.note_to_sample, SONG_NOTE_COUNT);
    instrument.volume_envelope = envelope(in);
    instrument.panning_envelope = envelope(in);
    in.at += ENVELOPE_RESERVED;
    instrument.volume_fadeout = in.u16();
    return instrument;
}

SongSample sample_head_decode(const uint8_t* head) {
    HeadBytes in{head};
    SongSample sample{};
    sample.c2spd = in.u16();
    // The stored byte is signed: 0xFF means -1.
    sample.transpose = static_cast<int8_t>(in.u8());
    sample.volume = in.u8();
    sample.panning = in.u8();
    sample.length = in.u32();
    sample.loop_start = in.u32();
    sample.loop_end = in.u32();
    sample.flags = in.u16();
    // Zero would count as a loaded sample, so -1 marks one without a handle.
    sample.handle = -1;
    return sample;
}
