/*
 * Turns a WavFile into RIFF bytes in one forward pass: format chunk, extra chunks, sample data,
 * more chunks. The overall size is written as zero first and patched at the end, when the length
 * is known.
 */
#include "helpers/wav_writer.h"

#include "helpers/byte_writer.h"

namespace {

void chunk(ByteWriter& out, const WavChunk& piece) {
    out.name(piece.id, 4).u32le(static_cast<uint32_t>(piece.data.size())).bytes(piece.data);
    if (piece.data.size() % 2 != 0) out.u8(0);  // chunks are padded to even sizes
}

}  // namespace

std::vector<uint8_t> write_wav(const WavFile& file) {
    ByteWriter out;
    // 16-bit stereo gives 2 * 16 / 8 = 4 bytes per frame.
    const uint16_t frame_bytes = static_cast<uint16_t>(file.channels * file.bits / 8);
    const uint16_t block_align = file.block_align.value_or(frame_bytes);
    out.text("RIFF").u32le(0).text("WAVE");
    out.text("fmt ").u32le(static_cast<uint32_t>(16 + file.format_extra.size()));
    out.u16le(file.format_tag).u16le(file.channels).u32le(file.rate);
    // The byte rate is derived from the block align in use, so an overridden block align changes
    // both fields.
    out.u32le(file.rate * block_align).u16le(block_align).u16le(file.bits);
    out.bytes(file.format_extra);
    for (const WavChunk& piece : file.chunks_before_data) chunk(out, piece);
    out.text("data").u32le(
        file.stated_data_bytes.value_or(static_cast<uint32_t>(file.data.size())));
    out.bytes(file.data);
    // A file cut short ends with its data; a whole one pads it to an even size.
    if (!file.stated_data_bytes && file.data.size() % 2 != 0) out.u8(0);
    for (const WavChunk& piece : file.chunks_after_data) chunk(out, piece);
    // Must come last. The size leaves out its own field and the RIFF tag: three data bytes make a
    // 48-byte default file that states 40.
    out.put_u32le_at(4, static_cast<uint32_t>(out.size() - 8));
    return out.take();
}

std::vector<uint8_t> wav_bytes8(const std::vector<int>& unsigned_values) {
    std::vector<uint8_t> bytes;
    for (int value : unsigned_values) bytes.push_back(static_cast<uint8_t>(value));
    return bytes;
}

std::vector<uint8_t> wav_bytes16(const std::vector<int>& signed_values) {
    std::vector<uint8_t> bytes;
    for (int value : signed_values) {
        bytes.push_back(static_cast<uint8_t>(value));
        // Low byte first: -2 is stored as FE FF.
        bytes.push_back(static_cast<uint8_t>(value >> 8));
    }
    return bytes;
}
