/*
 * Serialises DSM files in two stages. Three builders turn descriptions into block bodies, and
 * write_dsm puts an identifier and a length before each body it is given. The caller moves the
 * bodies into blocks in between and so decides their order. Counts and lengths that are overridden
 * change only the stored field, not the data after it.
 */
#include "helpers/dsm_writer.h"

#include "helpers/byte_writer.h"

namespace {

constexpr std::size_t PATTERN_ROWS = 64;
constexpr std::size_t STORED_ORDERS = 128;

void write_entry(ByteWriter& out, const DsmEntry& entry) {
    // The low four bits hold the channel and the high four tell which fields follow: channel 2
    // with a note and a volume gives 128 + 32 + 2 = 162. An entry on channel 0 with no field set
    // would come out as 0, the byte that ends a row.
    uint8_t flags = entry.channel & 15;
    if (entry.note) flags |= 128;
    if (entry.instrument) flags |= 64;
    if (entry.volume) flags |= 32;
    if (entry.command) flags |= 16;
    out.u8(flags);
    if (entry.note) out.u8(*entry.note);
    if (entry.instrument) out.u8(*entry.instrument);
    if (entry.volume) out.u8(*entry.volume);
    if (entry.command) out.u8(entry.command->first).u8(entry.command->second);
}

}  // namespace

std::vector<uint8_t> dsm_song_body(const DsmSong& song) {
    ByteWriter out;
    out.name(song.name, 28);
    out.fill(8);  // version and flags
    out.u16le(song.order_count.value_or(static_cast<uint16_t>(song.orders.size())));
    out.u16le(song.instrument_count).u16le(song.pattern_count).u16le(song.channel_count);
    out.u8(64).u8(0);  // global and master volume
    out.u8(song.speed).u8(song.tempo);
    for (uint8_t p : song.panning) out.u8(p);
    const std::size_t orders_at = out.size();
    for (std::size_t i = 0; i < song.orders.size() && i < STORED_ORDERS; ++i)
        out.u8(song.orders[i]);
    out.pad_to(orders_at + STORED_ORDERS, 255);
    return out.take();
}

std::vector<uint8_t> dsm_instrument_body(const DsmInstrument& s) {
    ByteWriter out;
    out.name(s.file_name, 13);
    out.u16le(s.flags).u8(s.volume);
    out.u32le(s.stored_length.value_or(static_cast<uint32_t>(s.data.size())));
    out.u32le(s.loop_start).u32le(s.loop_end);
    out.u32le(0);  // where the player kept the data
    out.u16le(s.rate).u16le(0);
    out.name(s.name, 28);
    out.bytes(s.data);
    return out.take();
}

std::vector<uint8_t> dsm_pattern_body(const std::vector<DsmRow>& rows) {
    ByteWriter packed;
    for (std::size_t r = 0; r < PATTERN_ROWS; ++r) {
        if (r < rows.size()) {
            for (const DsmEntry& entry : rows[r]) write_entry(packed, entry);
        }
        packed.u8(0);
    }
    ByteWriter out;
    // The length counts its own two bytes: 64 empty rows pack into 64 bytes and are stored with
    // length 66.
    out.u16le(static_cast<uint16_t>(packed.size() + 2)).bytes(packed.data());
    return out.take();
}

std::vector<uint8_t> write_dsm(const std::vector<DsmBlock>& blocks) {
    ByteWriter out;
    out.text("RIFF").u32le(0).text("DSMF");
    for (const DsmBlock& block : blocks) {
        out.name(block.id, 4);
        out.u32le(block.stored_length.value_or(static_cast<uint32_t>(block.body.size())));
        out.bytes(block.body);
    }
    // The size is known only now. It leaves out the first tag and the length field itself, so a
    // file without blocks stores 4, the size of the DSMF tag.
    out.put_u32le_at(4, static_cast<uint32_t>(out.size() - 8));
    return out.take();
}
