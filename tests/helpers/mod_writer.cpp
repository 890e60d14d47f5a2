/*
 * Writes MOD files in two layouts that share their helpers: one with 31 sample headers and a
 * signature, one with 15 and no signature. Both go through name, sample headers, orders, patterns
 * and sample data in that order. Header lengths come from the description and are not derived from
 * the data, so the two may differ.
 */
#include "helpers/mod_writer.h"

#include "helpers/byte_writer.h"

namespace {

// The three octaves of the Protracker period table that trackers offer.
constexpr uint16_t PERIODS[36] = {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
                                  428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
                                  214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};
constexpr uint8_t FIRST_NOTE = 36;  // the loaders' number for period 856

void write_sample_headers(ByteWriter& out, const ModSong& song, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        ModSample sample;
        // A header without a sample gets volume 0 in place of the default 64, but keeps the
        // default repeat length of 1.
        sample.volume = 0;
        if (i < song.samples.size()) sample = song.samples[i];
        out.name(sample.name, 22)
            .u16be(sample.length_words)
            .u8(sample.finetune)
            .u8(sample.volume)
            .u16be(sample.repeat_start)
            .u16be(sample.repeat_length);
    }
}

void write_orders(ByteWriter& out, const ModSong& song) {
    out.u8(song.song_length).u8(song.restart);
    for (const uint8_t order : song.orders) out.u8(order);
}

void write_patterns_and_samples(ByteWriter& out, const ModSong& song) {
    for (const ModPattern& pattern : song.patterns) {
        for (const ModCell& cell : pattern.cells()) {
            // The instrument is split around the period: instrument 18 (0x12) with period 856
            // (0x358) gives 0x13, 0x58 and a third byte whose upper half is 2.
            out.u8(static_cast<uint8_t>((cell.instrument & 0xF0) | ((cell.period >> 8) & 0x0F)))
                .u8(static_cast<uint8_t>(cell.period))
                .u8(static_cast<uint8_t>(((cell.instrument & 0x0F) << 4) | (cell.effect & 0x0F)))
                .u8(cell.data);
        }
    }
    for (const ModSample& sample : song.samples) out.bytes(sample.data);
}

}  // namespace

uint16_t protracker_period(uint8_t note) {
    // The subtraction is done in int, so a note below 36 gives a negative index, which the range
    // test turns into 0. Note 48 gives index 12, period 428.
    const int index = note - FIRST_NOTE;
    return index >= 0 && index < 36 ? PERIODS[index] : 0;
}

std::vector<uint8_t> write_mod(const ModSong& song) {
    ByteWriter out;
    out.name(song.name, 20);
    write_sample_headers(out, song, 31);
    write_orders(out, song);
    out.name(song.signature, 4);
    write_patterns_and_samples(out, song);
    return out.take();
}

std::vector<uint8_t> write_mod15(const ModSong& song) {
    ByteWriter out;
    out.name(song.name, 20);
    write_sample_headers(out, song, 15);
    write_orders(out, song);
    write_patterns_and_samples(out, song);
    return out.take();
}
