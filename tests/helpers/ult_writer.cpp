/*
 * Serialises an UltSong into a file with the MAS_UTrack_V00 signature. The version character
 * shapes the sample records and decides whether a panning table is written. Tracks go out as the
 * raw bytes given, which ult_event and ult_repeat can encode.
 */
#include "helpers/ult_writer.h"

#include "helpers/byte_writer.h"

namespace {

void write_sample_record(ByteWriter& out, const UltSample& s, char version) {
    out.name(s.name, 32);
    out.name("sample.raw", 12);  // the file name the tracker kept; never read
    out.u32le(s.loop_start).u32le(s.loop_end).u32le(s.data_start).u32le(s.data_end);
    out.u8(s.volume).u8(s.flags);
    // Version '4' stores a rate ahead of the last word, which makes its record 66 bytes instead of
    // 64.
    if (version == '4') {
        out.u16le(s.rate).u16le(0);
    } else {
        out.u16le(0);  // finetune of the older versions
    }
}

}  // namespace

std::vector<uint8_t> ult_event(const UltEvent& e) {
    // The second argument is stored ahead of the first.
    return {e.note, e.instrument, e.effects, e.argument2, e.argument1};
}

std::vector<uint8_t> ult_repeat(uint8_t count, const UltEvent& event) {
    // 252 marks a repeat; the count and the five event bytes follow, seven bytes in all.
    std::vector<uint8_t> bytes = {252, count};
    const std::vector<uint8_t> tail = ult_event(event);
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
}

std::vector<uint8_t> ult_empty_track() {
    return ult_repeat(64, UltEvent{});
}

std::vector<uint8_t> write_ult(const UltSong& song) {
    ByteWriter out;
    out.text("MAS_UTrack_V00").u8(static_cast<uint8_t>(song.version));
    out.name(song.title, 32);
    out.u8(static_cast<uint8_t>(song.comment_lines.size()));
    for (const std::string& line : song.comment_lines) out.name(line, 32, ' ');
    out.u8(song.sample_count.value_or(static_cast<uint8_t>(song.samples.size())));
    for (const UltSample& sample : song.samples) write_sample_record(out, sample, song.version);
    const std::size_t orders_at = out.size();
    // Padding is measured from the start of the orders because the comment and samples before them
    // vary in length.
    out.bytes(song.orders).pad_to(orders_at + 256, 255);
    // Both counts are stored less one: 4 channels are written as 3, and 0 would wrap to 255.
    out.u8(static_cast<uint8_t>(song.channels - 1)).u8(static_cast<uint8_t>(song.patterns - 1));
    if (song.version == '3' || song.version == '4') {
        for (int c = 0; c < song.channels; ++c) {
            // Channels without a given panning value get 0, so the table has one byte per channel.
            out.u8(c < static_cast<int>(song.panning.size()) ? song.panning[c] : uint8_t{0});
        }
    }
    for (const std::vector<uint8_t>& track : song.tracks) out.bytes(track);
    out.bytes(song.sample_data);
    return out.take();
}
