/*
 * Turns a loaded module into text fit for comparing two modules. Small fields are printed as they
 * stand; bulk data such as tracks, note maps and sample bytes is reduced to a hash. The full dump
 * goes through head, instruments and tables, and adds sample data only when the caller passes the
 * stored samples. The pattern content dump prints track hashes without track numbers, so it does
 * not depend on how the tracks are numbered.
 */
#include "helpers/module_dump.h"

#include <cinttypes>
#include <cstdio>
#include <sstream>

namespace {

// Sixteen digits and the terminator fill the 17 bytes exactly, and the leading zeros give hashes a
// fixed width.
std::string hex(uint64_t value) {
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, value);
    return text;
}

// A missing string prints without quotes, which keeps it apart from an empty string and from one
// that holds the word null.
std::string quoted(const char* text) {
    return text == nullptr ? "null" : "\"" + std::string(text) + "\"";
}

std::string track_hash(const Track& track) {
    // An empty track gets a word of its own, since hashing no bytes would yield an
    // ordinary-looking number.
    if (track.empty()) return "null";
    return hex(dump_hash(track.data(), track.size()));
}

void dump_head(std::ostringstream& out, const Module& m) {
    // A byte-sized field would be streamed as a character, so such fields are converted to int to
    // print as numbers.
    out << "channels " << int{m.channel_count} << " positions " << m.position_count << " patterns "
        << m.pattern_count << " tracks " << m.track_count << " instruments " << m.instrument_count
        << " speed " << int{m.initial_speed} << " tempo " << int{m.initial_tempo} << " flags "
        << int{m.module_flags} << "\n";
    out << "song " << quoted(m.song_name.get()) << "\nformat " << quoted(m.format_name.get())
        << "\ncomment " << quoted(m.comment.get()) << "\n";
    out << "orders";
    // The second bound stops the loop at the table's limit when the module claims more positions
    // than that.
    for (int i = 0; i < m.position_count && i < MAX_POSITIONS; ++i)
        out << " " << int{m.positions[i]};
    // Entries past the song length are part of the head too; list those that are set.
    for (int i = m.position_count; i < MAX_POSITIONS; ++i) {
        // Zeros are skipped here, so the index is printed as well: an entry of 5 at position 130
        // reads [130]=5.
        if (m.positions[i] != 0) out << " [" << i << "]=" << int{m.positions[i]};
    }
    out << "\npanning";
    for (const uint8_t pan : m.channel_panning) out << " " << int{pan};
    out << "\n";
}

// The points are taken as an array of fixed size and are all printed, including those past the
// count in points, so leftovers there show up as a difference too.
void dump_envelope(std::ostringstream& out, const char* name, uint8_t flags, uint8_t points,
                   uint8_t sustain, uint8_t loop_start, uint8_t loop_end,
                   const EnvelopePoint (&envelope)[ENVELOPE_POINTS]) {
    out << " " << name << " " << int{flags} << "/" << int{points} << "/" << int{sustain} << "/"
        << int{loop_start} << "-" << int{loop_end};
    for (const EnvelopePoint& point : envelope) out << " " << point.position << ":" << point.value;
}

// Only the XM loader fills these; other formats leave the whole line out.
void dump_instrument_extras(std::ostringstream& out, const Instrument& instrument) {
    uint8_t head[INSTRUMENT_HEAD_SIZE];
    // The instrument is serialised into its head form, and a nonzero byte after the first brings
    // the line out. The first byte is left out of the test, so a value there alone does not count
    // as an extra.
    instrument_head_write(instrument, head);
    bool any = false;
    for (std::size_t i = 1; i < sizeof head; ++i) any = any || head[i] != 0;
    if (!any) return;
    out << "  map " << hex(dump_hash(instrument.note_to_sample, NOTE_COUNT)) << " fadeout "
        << instrument.volume_fadeout;
    dump_envelope(out, "volume", instrument.volume_envelope_flags, instrument.volume_point_count,
                  instrument.volume_sustain, instrument.volume_loop_start,
                  instrument.volume_loop_end, instrument.volume_envelope);
    dump_envelope(out, "panning", instrument.panning_envelope_flags, instrument.panning_point_count,
                  instrument.panning_sustain, instrument.panning_loop_start,
                  instrument.panning_loop_end, instrument.panning_envelope);
    out << "\n";
}

void dump_sample(std::ostringstream& out, const SampleInfo& s,
                 const std::vector<StoredSample>* stored) {
    out << "  sample " << quoted(s.name) << " c2spd " << s.c2spd << " transpose "
        << int{s.transpose} << " volume " << int{s.volume} << " panning " << int{s.panning}
        << " length " << s.length << " loop " << s.loop_start << "-" << s.loop_end << " flags "
        << s.flags;
    // Without a store the data part is missing altogether, so a dump made with one should be
    // compared only with another made the same way.
    if (stored != nullptr) {
        out << " data ";
        // The sign is tested before the cast, which would turn a negative handle into a huge
        // index. A handle outside the store prints none, while a stored sample without bytes
        // prints size 0 and a hash.
        if (s.handle < 0 || static_cast<std::size_t>(s.handle) >= stored->size()) {
            out << "none";
        } else {
            const std::vector<uint8_t>& data = (*stored)[static_cast<std::size_t>(s.handle)].data;
            out << data.size() << ":" << hex(dump_hash(data.data(), data.size()));
        }
    }
    out << "\n";
}

void dump_instruments(std::ostringstream& out, const Module& m,
                      const std::vector<StoredSample>* stored) {
    for (std::size_t i = 0; i < m.instruments.size(); ++i) {
        const Instrument& instrument = m.instruments[i];
        out << "instrument " << i << " " << quoted(instrument.name.get()) << " samples "
            << int{instrument.sample_count} << "\n";
        dump_instrument_extras(out, instrument);
        for (const SampleInfo& sample : instrument.samples) dump_sample(out, sample, stored);
    }
}

void dump_tables(std::ostringstream& out, const Module& m) {
    for (std::size_t p = 0; p < m.pattern_rows.size(); ++p) {
        out << "pattern " << p << " rows " << m.pattern_rows[p] << " tracks";
        for (std::size_t c = 0; c < m.channel_count; ++c) {
            // Slots run channel by channel within each pattern: with 4 channels, pattern 2,
            // channel 1 is slot 9. When the table is too short the line simply lists fewer tracks.
            const std::size_t slot = p * m.channel_count + c;
            if (slot < m.patterns.size()) out << " " << m.patterns[slot];
        }
        out << "\n";
    }
    for (std::size_t t = 0; t < m.tracks.size(); ++t) {
        // The size stands beside the hash, so an empty track reads 0:null.
        out << "track " << t << " " << m.tracks[t].size() << ":" << track_hash(m.tracks[t]) << "\n";
    }
}

std::string dump(const Module& m, const std::vector<StoredSample>* stored) {
    std::ostringstream out;
    dump_head(out, m);
    dump_instruments(out, m, stored);
    dump_tables(out, m);
    return out.str();
}

}  // namespace

// Mixes in each byte before multiplying, so the order of the bytes matters; overflow wraps modulo
// 2 to the 64th, as unsigned arithmetic defines. A count of 0 returns the starting value without
// reading the pointer. Changing either constant changes the hashes in dumps kept for comparison.
uint64_t dump_hash(const uint8_t* bytes, std::size_t count) {
    uint64_t hash = 0xcbf29ce484222325u;
    for (std::size_t i = 0; i < count; ++i) hash = (hash ^ bytes[i]) * 0x100000001b3u;
    return hash;
}

std::string module_dump(const Module& module) {
    return dump(module, nullptr);
}

std::string module_dump(const Module& module, const std::vector<StoredSample>& stored) {
    return dump(module, &stored);
}

// Follows each slot to its track and prints the hash of the content in place of the number. Two
// modules that hold the same patterns but number or share their tracks differently therefore give
// the same text.
std::string pattern_content_dump(const Module& m) {
    std::ostringstream out;
    for (std::size_t p = 0; p < m.pattern_rows.size(); ++p) {
        out << "pattern " << p << " rows " << m.pattern_rows[p];
        for (std::size_t c = 0; c < m.channel_count; ++c) {
            const std::size_t slot = p * m.channel_count + c;
            // A slot past the end of the table prints nothing, whereas one that names a track
            // outside the list prints missing.
            if (slot >= m.patterns.size()) continue;
            const uint16_t track = m.patterns[slot];
            out << " " << (track < m.tracks.size() ? track_hash(m.tracks[track]) : "missing");
        }
        out << "\n";
    }
    return out.str();
}
