// Generated seeds for fuzz_uni: UNI files laid out field by field, one plain and one with
// the XM extras (envelopes, a note map, a 16-bit sample, two patterns sharing a track).
#include "fixtures/byte_writer.h"
#include "fuzz/seed_files.h"

namespace {

constexpr uint16_t SAMPLE_16BIT = 1, SAMPLE_SIGNED = 4, SAMPLE_LOOP = 8;

// A text is a 16-bit length and then its characters without a terminator, so an empty one takes
// just two zero bytes.
void text(ByteWriter& out, const std::string& value) {
    out.u16le(static_cast<uint16_t>(value.size())).text(value);
}

// 64 rows: a note on the first, then empty rows folded eight at a time.
const std::vector<uint8_t> NOTE_TRACK = {3, 1, 48, 225, 225, 225, 225, 225, 225, 225, 193, 0};

void module_head(ByteWriter& out, uint8_t channels, uint16_t patterns, uint16_t tracks,
                 uint8_t flags) {
    // The pattern count goes out twice, first as the number of positions: the table below plays
    // each pattern once, in order.
    out.text("UN04").u8(channels).u16le(patterns).u16le(patterns).u16le(tracks).u16le(1).u8(6).u8(
        125);
    for (uint16_t i = 0; i < 256; ++i) out.u8(static_cast<uint8_t>(i < patterns ? i : 0));
    // Panning repeats left, right, right, left over the 32 channels.
    for (int i = 0; i < 32; ++i) out.u8(i % 4 == 1 || i % 4 == 2 ? 255 : 0);
    out.u8(flags);
}

void instrument_head(ByteWriter& out, bool with_envelopes) {
    out.u8(1);
    for (int note = 0; note < 96; ++note) out.u8(0);
    out.u8(with_envelopes ? 7 : 0).u8(with_envelopes ? 2 : 0).u8(0).u8(0).u8(1);
    // The table has a fixed size, so all twelve points are written even though the envelope uses
    // only two. Point 1 has position 8 and value 256; the others have value 0. Twelve points of 4
    // bytes make 48, the size of the zeroed second table below.
    for (int point = 0; point < 12; ++point)
        out.u16le(static_cast<uint16_t>(point * 8)).u16le(point == 1 ? 256 : 0);
    out.u8(0).u8(0).u8(0).u8(0).u8(0).fill(48).fill(4).u16le(with_envelopes ? 0x200 : 0);
}

// The loop fields span the whole sample, but count only when flags holds SAMPLE_LOOP. Length is in
// sample values: 3 with SAMPLE_16BIT goes with 6 data bytes.
void sample_head(ByteWriter& out, uint32_t length, uint16_t flags) {
    out.u16le(8363).u8(0).u8(64).u8(128).u32le(length).u32le(0).u32le(length).u16le(flags);
}

std::vector<uint8_t> plain() {
    ByteWriter out;
    module_head(out, 1, 1, 1, 0);
    text(out, "seed");
    text(out, "Protracker");
    text(out, "");
    instrument_head(out, false);
    text(out, "inst");
    sample_head(out, 4, SAMPLE_SIGNED | SAMPLE_LOOP);
    text(out, "");
    // The row count of the one pattern, its one track number, then the track with its byte length
    // in front.
    out.u16le(64).u16le(0).u16le(static_cast<uint16_t>(NOTE_TRACK.size())).bytes(NOTE_TRACK);
    return out.bytes({1, 2, 3, 4}).take();
}

std::vector<uint8_t> extended() {
    ByteWriter out;
    module_head(out, 2, 2, 2, 3);
    text(out, "extended");
    text(out, "FastTracker v2.00");
    text(out, "a comment");
    instrument_head(out, true);
    text(out, "wide");
    sample_head(out, 3, SAMPLE_16BIT | SAMPLE_SIGNED);
    text(out, "words");
    // Two row counts come first, then one track number per channel and pattern: pattern 0 uses
    // tracks 0 and 1, pattern 1 uses track 1 in both channels. A change to the counts given to
    // module_head must be matched here.
    out.u16le(64).u16le(64).u16le(0).u16le(1).u16le(1).u16le(1);
    for (int track = 0; track < 2; ++track)
        out.u16le(static_cast<uint16_t>(NOTE_TRACK.size())).bytes(NOTE_TRACK);
    return out.bytes({1, 0, 2, 0, 3, 0}).take();
}

}  // namespace

int main(int argc, char** argv) {
    return write_seed_files(argc, argv, {{"plain.uni", plain()}, {"extended.uni", extended()}});
}
