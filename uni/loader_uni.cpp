// UNI: "UN04", the 300-byte module head, counted texts, the instrument and sample heads with
// their names, the pattern tables, counted tracks, then the raw sample data back to back.
#include "uni/loader_uni.h"

#include <cstring>

#include "modlib/module_check.h"
#include "uni/uni_format.h"

namespace {

bool uni_test() {
    ByteReader& reader = module_reader();
    char signature[UNI_SIGNATURE_SIZE] = {};
    if (!reader.seek(0) || !reader.bytes(signature, UNI_SIGNATURE_SIZE)) {
        reader.clear_failure();
        return false;
    }
    return std::memcmp(signature, UNI_SIGNATURE, UNI_SIGNATURE_SIZE) == 0;
}

bool uni_init() {
    return true;
}

// The file is a dump of a record that passed the loaders' checks, so anything else is damage;
// code that walks the song relies on these counts and indices.
bool uni_head_is_sound(const Module& m) {
    return channel_count_in_range(m) && position_count_in_range(m) &&
           !first_position_past_patterns(m);
}

// A u16 length, then that many bytes; length 0 is a null text.
bool read_text(Text& text) {
    ByteReader& reader = module_reader();
    const uint16_t length = reader.u16le();
    if (!reader.ok() || length > reader.remaining()) return fail_with(ERROR_LOADING_HEADER);
    if (length == 0) return true;
    text = allocate_text(length);
    if (text == nullptr) return false;
    (void)reader.bytes(text.get(), length);
    text[length] = 0;
    return true;
}

bool read_sample(SampleInfo& sample) {
    uint8_t head[SAMPLE_HEAD_SIZE];
    if (!module_reader().bytes(head, sizeof head)) return fail_with(ERROR_LOADING_HEADER);
    sample_head_read(sample, head);
    sample.seek_position = 0;
    Text name;
    if (!read_text(name)) return false;
    sample.name = name.release();
    return true;
}

bool read_instrument(Instrument& instrument) {
    uint8_t head[INSTRUMENT_HEAD_SIZE];
    if (!module_reader().bytes(head, sizeof head)) return fail_with(ERROR_LOADING_HEADER);
    instrument_head_read(instrument, head);
    if (instrument.volume_point_count > ENVELOPE_POINTS ||
        instrument.panning_point_count > ENVELOPE_POINTS) {
        return fail_with(ERROR_LOADING_HEADER);
    }
    if (!read_text(instrument.name) || !alloc_samples(instrument)) return false;
    for (SampleInfo& sample : instrument.samples) {
        if (!read_sample(sample)) return false;
    }
    return true;
}

bool read_u16_table(std::vector<uint16_t>& table) {
    ByteReader& reader = module_reader();
    if (table.size() * 2 > reader.remaining()) return fail_with(ERROR_LOADING_HEADER);
    for (uint16_t& value : table) value = reader.u16le();
    return true;
}

// A u16 length, then the encoded track, which must be complete and exactly that long.
bool read_track(Track& track) {
    ByteReader& reader = module_reader();
    const uint16_t length = reader.u16le();
    if (!reader.ok() || length > reader.remaining()) return fail_with(ERROR_LOADING_TRACK);
    if (length == 0) return true;  // stored for a track that was null in the source
    if (!allocated([&] { track.resize(length); })) return false;
    (void)reader.bytes(track.data(), length);
    if (!track_is_well_formed(track.data(), length) || track_length(track.data()) != length) {
        return fail_with(ERROR_LOADING_TRACK);
    }
    return true;
}

bool uni_load() {
    ByteReader& reader = module_reader();
    Module& m = working_module();
    uint8_t head[MODULE_HEAD_SIZE];
    if (!reader.seek(UNI_SIGNATURE_SIZE) || !reader.bytes(head, sizeof head)) {
        return fail_with(ERROR_LOADING_HEADER);
    }
    module_head_read(m, head);
    if (!uni_head_is_sound(m)) return fail_with(ERROR_LOADING_HEADER);
    if (!read_text(m.song_name) || !read_text(m.format_name) || !read_text(m.comment)) return false;
    if (!alloc_instruments() || !alloc_tracks() || !alloc_patterns()) return false;
    for (Instrument& instrument : m.instruments) {
        if (!read_instrument(instrument)) return false;
    }
    if (!read_u16_table(m.pattern_rows) || !read_u16_table(m.patterns)) return false;
    if (first_slot_past_tracks(m)) return fail_with(ERROR_LOADING_HEADER);
    for (Track& track : m.tracks) {
        if (!read_track(track)) return false;
    }
    // Every track a pattern names must hold at least that pattern's rows; only those are
    // read. Converted 669 modules store 64-row tracks for patterns that break earlier.
    if (first_slot_short_of_rows(m)) return fail_with(ERROR_LOADING_TRACK);
    // The file stands at the first sample's data; every seek position is 0, so the samples
    // are taken one after another in the order the writer stored them.
    return true;
}

void uni_cleanup() {}

}  // namespace

Loader loader_uni = {nullptr, "UNI", "UNI loader v0.2", uni_init, uni_test, uni_load, uni_cleanup};
