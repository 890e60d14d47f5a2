/*
 * Serialises an MtmLayout into the bytes of a MultiTracker file. write_mtm appends each section to
 * one ByteWriter in file order, so the order of its calls is the layout. Counts and positions are
 * not compared with the data, which lets a header override disagree with what follows.
 */
#include "helpers/mtm_writer.h"

#include "helpers/byte_writer.h"

namespace {

void write_header(ByteWriter& out, const MtmLayout& song) {
    // The header holds the last pattern's index, not a count: three patterns store 2, and an empty
    // list stores 0 instead of wrapping.
    const auto last_pattern =
        static_cast<uint8_t>(song.patterns.empty() ? 0 : song.patterns.size() - 1);
    out.text("MTM").u8(0x10).name(song.title, 20);
    out.u16le(song.stored_tracks.value_or(static_cast<uint16_t>(song.tracks.size())));
    out.u8(song.last_pattern.value_or(last_pattern)).u8(song.last_position);
    out.u16le(static_cast<uint16_t>(song.comment.size()));
    out.u8(song.sample_count.value_or(static_cast<uint8_t>(song.samples.size())));
    out.u8(0).u8(64).u8(song.channel_count);
    for (uint8_t pan : song.panning) out.u8(pan);
}

void write_sample(ByteWriter& out, const MtmSampleLayout& sample) {
    out.name(sample.name, 22).u32le(sample.length).u32le(sample.loop_start).u32le(sample.loop_end);
    out.u8(sample.finetune).u8(sample.volume).u8(sample.attributes);
}

}  // namespace

void mtm_set_row(MtmTrack& track, int row, uint8_t note, uint8_t instrument, uint8_t effect,
                 uint8_t argument) {
    uint8_t* bytes = track.data() + row * 3;
    // The 6-bit instrument straddles two bytes: note 36, instrument 18 and effect 12 pack to 0x91,
    // 0x2C.
    bytes[0] = static_cast<uint8_t>((note << 2) | ((instrument >> 4) & 3));
    bytes[1] = static_cast<uint8_t>(((instrument & 15) << 4) | (effect & 15));
    bytes[2] = argument;
}

std::vector<uint8_t> write_mtm(const MtmLayout& song) {
    ByteWriter out;
    write_header(out, song);
    for (const MtmSampleLayout& sample : song.samples) write_sample(out, sample);
    std::vector<uint8_t> orders = song.orders;
    orders.resize(128, 0);
    out.bytes(orders);
    for (const MtmTrack& track : song.tracks)
        out.bytes(std::vector<uint8_t>(track.begin(), track.end()));
    for (const std::vector<uint16_t>& pattern : song.patterns) {
        // Each pattern takes 32 words whatever channel_count says; track number 0 fills the
        // channels not given.
        for (std::size_t c = 0; c < 32; ++c) out.u16le(c < pattern.size() ? pattern[c] : 0);
    }
    out.text(song.comment).bytes(song.sample_data);
    return out.take();
}
