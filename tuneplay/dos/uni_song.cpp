/*
 * Builds a playable song from a UNI file and takes it apart again. The file is read strictly in
 * order: signature, module head, texts, instruments with their sample heads, pattern tables,
 * tracks, and last the sample data, which the driver takes from the same file handle. When a step
 * fails, uni_song_load frees the partly built song, so every step must leave counts, pointers and
 * handles that uni_song_free can walk. The view's table pointers and the track binding are set
 * only after everything has loaded.
 */
#include "tuneplay/dos/uni_song.h"

#include <new>

#include "modlib/error_texts.h"
#include "modlib/sample_info.h"
#include "sound/driver.h"
#include "tuneplay/dos/uni_heads.h"

namespace {

// The module library keeps every table within one 16-bit block and refuses an empty one;
// the same limits give the same refusals.
constexpr uint32_t MAX_BLOCK = 65535;
// These widths serve only the limits in table_fits; the arrays themselves are allocated by the
// size of their own types. With 217 bytes each, 302 instruments fit in 65535 bytes and 303 are
// refused.
constexpr uint32_t PATTERN_ENTRY_WIDTH = 2;
constexpr uint32_t TRACK_REFERENCE_WIDTH = 4;
constexpr uint32_t INSTRUMENT_WIDTH = 217;
constexpr uint32_t SAMPLE_WIDTH = 29;
constexpr uint8_t MAX_CHANNELS = 32;
constexpr uint16_t MAX_POSITIONS = 256;

constexpr char SIGNATURE[] = "UN04";
constexpr uint16_t SIGNATURE_SIZE = 4;

// Tells a failed near allocation from the other refusals that carry the same error text:
// table_fits and the far track blocks leave it false.
bool near_memory_short = false;

[[nodiscard]] bool table_fits(uint32_t count, uint32_t width) {
    // Dividing the limit, rather than multiplying the count, keeps the test from overflowing.
    return (count != 0 && count <= MAX_BLOCK / width) || fail_with(ERROR_ALLOCATING_STRUCTURE);
}

template <typename T>
[[nodiscard]] bool allocate(T*& table, uint32_t count) {
    // The braces zero every element, so a table cut short by a failure holds null pointers and
    // zero counts.
    table = new (std::nothrow) T[count]{};
    if (table != nullptr) return true;
    near_memory_short = true;
    return fail_with(ERROR_ALLOCATING_STRUCTURE);
}

[[nodiscard]] bool signature_matches(FileCursor& cursor) {
    char signature[SIGNATURE_SIZE];
    // A file too short for the signature is thus reported as an unknown format, not as a loading
    // error.
    if (!cursor.bytes(signature, SIGNATURE_SIZE)) return false;
    for (uint16_t i = 0; i < SIGNATURE_SIZE; ++i) {
        if (signature[i] != SIGNATURE[i]) return false;
    }
    return true;
}

// A u16 length, then the text; at most `kept` bytes of it are kept, ended by a 0.
[[nodiscard]] bool read_text(FileCursor& cursor, char* kept_text, uint16_t kept, uint8_t* present) {
    uint16_t length = 0;
    if (!cursor.u16le(length) || length > cursor.remaining())
        return fail_with(ERROR_LOADING_HEADER);
    if (present != nullptr) *present = length != 0 ? 1 : 0;
    // The buffer needs kept + 1 bytes for the closing 0. With a length of 300 and `kept` at 100,
    // 100 bytes are read, the 0 goes to index 100 and 200 bytes are skipped.
    const uint16_t keep = length < kept ? length : kept;
    if (keep != 0 && !cursor.bytes(kept_text, keep)) return fail_with(ERROR_LOADING_HEADER);
    if (kept_text != nullptr) kept_text[keep] = 0;
    return cursor.skip(length - keep) || fail_with(ERROR_LOADING_HEADER);
}

[[nodiscard]] bool skip_text(FileCursor& cursor) {
    // With nothing to keep, the null buffer is never written and the whole text is stepped over.
    return read_text(cursor, nullptr, 0, nullptr);
}

[[nodiscard]] bool read_head(FileCursor& cursor, UniSong& song) {
    uint8_t head[MODULE_HEAD_BYTES];
    if (!cursor.bytes(head, sizeof head)) return fail_with(ERROR_LOADING_HEADER);
    module_head_decode(head, song.view, song.positions);
    const SongView& v = song.view;
    // The positions array is filled with 256 entries, which bounds position_count; a count of 0
    // passes here.
    if (v.channel_count == 0 || v.channel_count > MAX_CHANNELS ||
        v.position_count > MAX_POSITIONS) {
        return fail_with(ERROR_LOADING_HEADER);
    }
    for (uint16_t i = 0; i < v.position_count; ++i) {
        // Each position selects a pattern, so with 4 patterns only 0 to 3 are accepted.
        if (song.positions[i] >= v.pattern_count) return fail_with(ERROR_LOADING_HEADER);
    }
    return true;
}

[[nodiscard]] bool read_sample(FileCursor& cursor, SongSample& sample) {
    uint8_t head[SAMPLE_HEAD_BYTES];
    if (!cursor.bytes(head, sizeof head)) return fail_with(ERROR_LOADING_HEADER);
    sample = sample_head_decode(head);
    return skip_text(cursor);
}

// The record holds its samples only once they are allocated, so that freeing a song cut
// short inside an instrument never reaches samples that are not there.
[[nodiscard]] bool read_instrument(FileCursor& cursor, SongInstrument& instrument) {
    uint8_t head[INSTRUMENT_HEAD_BYTES];
    if (!cursor.bytes(head, sizeof head)) return fail_with(ERROR_LOADING_HEADER);
    instrument = instrument_head_decode(head);
    const uint8_t count = instrument.sample_count;
    instrument.sample_count = 0;
    if (instrument.volume_envelope.point_count > SONG_ENVELOPE_POINTS ||
        instrument.panning_envelope.point_count > SONG_ENVELOPE_POINTS) {
        return fail_with(ERROR_LOADING_HEADER);
    }
    if (!skip_text(cursor)) return false;
    if (count == 0) return true;
    SongSample* samples = nullptr;
    if (!table_fits(count, SAMPLE_WIDTH) || !allocate(samples, count)) return false;
    // allocate leaves the handles at 0, which uni_song_free would take for loaded samples. They
    // become -1 before the instrument gets its count, so a failure while reading the heads unloads
    // nothing.
    for (uint8_t s = 0; s < count; ++s) samples[s].handle = -1;
    instrument.samples = samples;
    instrument.sample_count = count;
    for (uint8_t s = 0; s < count; ++s) {
        if (!read_sample(cursor, samples[s])) return false;
    }
    return true;
}

[[nodiscard]] bool all_empty(const SongInstrument& instrument) {
    for (uint8_t s = 0; s < instrument.sample_count; ++s) {
        if (instrument.samples[s].length != 0) return false;
    }
    // An instrument without samples has no array to share and does not count as empty.
    return instrument.sample_count != 0;
}

[[nodiscard]] bool same_sample(const SongSample& a, const SongSample& b) {
    return a.c2spd == b.c2spd && a.transpose == b.transpose && a.volume == b.volume &&
           a.panning == b.panning && a.length == b.length && a.loop_start == b.loop_start &&
           a.loop_end == b.loop_end && a.flags == b.flags && a.handle == b.handle;
}

[[nodiscard]] bool same_samples(const SongInstrument& a, const SongInstrument& b) {
    if (a.sample_count != b.sample_count) return false;
    for (uint8_t s = 0; s < a.sample_count; ++s) {
        if (!same_sample(a.samples[s], b.samples[s])) return false;
    }
    return true;
}

// Empty samples never reach the driver and the routine only reads them, so instruments whose
// samples are all empty and alike share one copy: a Scream Tracker 3 song's unused
// instrument slots would otherwise take near memory the tables of the used ones need.
void share_empty_samples(UniSong& song, uint16_t index) {
    SongInstrument& instrument = song.instruments[index];
    if (!all_empty(instrument)) return;
    for (uint16_t i = 0; i < index; ++i) {
        const SongInstrument& earlier = song.instruments[i];
        // The search starts at the first instrument, so all sharers point at the same owner: if 2,
        // 5 and 7 are alike, 5 and 7 both use the array of 2.
        if (!all_empty(earlier) || !same_samples(earlier, instrument)) continue;
        delete[] instrument.samples;
        instrument.samples = earlier.samples;
        return;
    }
}

// The first instrument to hold a samples array frees it.
[[nodiscard]] bool owns_samples(const UniSong& song, uint16_t index) {
    for (uint16_t i = 0; i < index; ++i) {
        // Ownership is not stored but follows from the pointers, so the earlier records must still
        // be intact when this is asked.
        if (song.instruments[i].samples == song.instruments[index].samples) return false;
    }
    return true;
}

[[nodiscard]] bool read_u16_table(FileCursor& cursor, uint16_t* table, uint32_t count) {
    if (count * 2 > cursor.remaining()) return fail_with(ERROR_LOADING_HEADER);
    for (uint32_t i = 0; i < count; ++i) {
        if (!cursor.u16le(table[i])) return fail_with(ERROR_LOADING_HEADER);
    }
    return true;
}

[[nodiscard]] bool read_tables(FileCursor& cursor, UniSong& song) {
    SongView& v = song.view;
    // Widened before multiplying, as 65535 patterns of 32 channels would not fit in 16 bits.
    const uint32_t slots = uint32_t{v.pattern_count} * v.channel_count;
    if (!read_u16_table(cursor, song.pattern_rows, v.pattern_count) ||
        !read_u16_table(cursor, song.patterns, slots)) {
        return false;
    }
    for (uint32_t slot = 0; slot < slots; ++slot) {
        // far_track_rows looks a track up without testing its number, so the references are
        // checked here, before the tracks are measured against the patterns.
        if (song.patterns[slot] >= v.track_count) return fail_with(ERROR_LOADING_HEADER);
    }
    return true;
}

// Every track a pattern names must hold at least that pattern's rows.
[[nodiscard]] bool tracks_cover_patterns(const UniSong& song) {
    const SongView& v = song.view;
    const uint32_t slots = uint32_t{v.pattern_count} * v.channel_count;
    for (uint32_t slot = 0; slot < slots; ++slot) {
        const uint32_t rows = far_track_rows(song.tracks, song.patterns[slot]);
        // Slots are grouped by pattern: with 8 channels, slot 19 belongs to pattern 2. A track of
        // 0 rows is accepted for a pattern of any length, since far_track_row gives null for all
        // its rows.
        if (rows != 0 && rows < song.pattern_rows[slot / v.channel_count]) {
            return fail_with(ERROR_LOADING_TRACK);
        }
    }
    return true;
}

[[nodiscard]] bool allocate_tables(UniSong& song) {
    const SongView& v = song.view;
    const uint32_t slots = uint32_t{v.pattern_count} * v.channel_count;
    // Each limit is tested before its allocation, and the chain stops at the first failure with
    // the later pointers still null. The track count is tested though no table is allocated for it
    // here, which also refuses a song with 0 tracks.
    return table_fits(v.instrument_count, INSTRUMENT_WIDTH) &&
           allocate(song.instruments, v.instrument_count) &&
           table_fits(v.track_count, TRACK_REFERENCE_WIDTH) &&
           table_fits(slots, PATTERN_ENTRY_WIDTH) && allocate(song.patterns, slots) &&
           table_fits(v.pattern_count, PATTERN_ENTRY_WIDTH) &&
           allocate(song.pattern_rows, v.pattern_count);
}

// The sample data follows the tracks, back to back in instrument and sample order; the
// driver reads each from where the file stands, as the module library's store does.
[[nodiscard]] bool load_samples(int16_t file, UniSong& song) {
    for (uint16_t i = 0; i < song.view.instrument_count; ++i) {
        SongInstrument& instrument = song.instruments[i];
        // The view reads its samples as constant; they are this reader's own array.
        auto* samples = const_cast<SongSample*>(instrument.samples);
        for (uint8_t s = 0; s < instrument.sample_count; ++s) {
            SongSample& sample = samples[s];
            // Empty samples keep their handle of -1. Arrays shared between instruments hold only
            // such samples, so no handle is ever stored, or later unloaded, twice.
            if (sample.length == 0) continue;
            sample.handle = driver_sample_load(file, sample.length, sample.loop_start,
                                               sample.loop_end, sample.flags);
            // The samples loaded so far keep their handles, by which uni_song_free finds and
            // unloads them.
            if (sample.handle < 0) return false;
        }
    }
    return true;
}

[[nodiscard]] bool read_song(int16_t file, UniSong& song) {
    FileCursor cursor(file);
    if (!signature_matches(cursor)) {
        last_error = TEXT_UNKNOWN_MODULE_FORMAT;
        return false;
    }
    if (!read_head(cursor, song) ||
        !read_text(cursor, song.song_name, UNI_KEPT_TEXT, &song.has_song_name) ||
        !read_text(cursor, song.format_name, UNI_KEPT_TEXT, &song.has_format_name) ||
        !skip_text(cursor) || !allocate_tables(song)) {
        return false;
    }
    for (uint16_t i = 0; i < song.view.instrument_count; ++i) {
        if (!read_instrument(cursor, song.instruments[i])) return false;
        // Sharing right after each instrument gives its array back before the next one needs near
        // memory.
        share_empty_samples(song, i);
    }
    // The cover check needs both the pattern tables and the indexed tracks, so it comes last.
    // Loading the tracks leaves the file right behind them, where the sample data begins.
    if (!read_tables(cursor, song) ||
        !far_tracks_load(cursor, song.view.track_count, song.tracks) ||
        !tracks_cover_patterns(song)) {
        return false;
    }
    return load_samples(file, song);
}

void point_view_at_tables(UniSong& song) {
    SongView& v = song.view;
    // The view points into the song itself here and at the format name, so the UniSong must not be
    // moved or copied while its view is in use.
    v.positions = song.positions;
    v.format_name = song.has_format_name ? song.format_name : nullptr;
    v.patterns = song.patterns;
    v.pattern_rows = song.pattern_rows;
    v.tracks = nullptr;
    // Rows are fetched through this function instead of a track table. It takes no song argument
    // and reads the bound tracks, so one song can play at a time.
    v.track_row = far_track_row;
    v.instruments = song.instruments;
    v.hints = song_hints_default(v.position_count);
}

}  // namespace

bool uni_song_load(const char* path, UniSong& song) {
    // This overwrites without freeing: a song loaded earlier into the same object must go through
    // uni_song_free first.
    song = UniSong{};
    last_error = nullptr;
    near_memory_short = false;
    const int16_t file = file_open(path);
    if (file < 0) {
        last_error = TEXT_ERROR_OPENING_FILE;
        return false;
    }
    const bool loaded = read_song(file, song);
    // The file can be closed on either outcome, as the samples have been handed to the driver by
    // then.
    file_close(file);
    if (!loaded) {
        uni_song_free(song);
        return false;
    }
    point_view_at_tables(song);
    far_tracks_bind(&song.tracks);
    return true;
}

bool uni_song_short_of_near_memory() {
    // uni_song_free leaves the flag alone, so it can still be asked after a failed load, until the
    // next load resets it.
    return near_memory_short;
}

void uni_song_free(UniSong& song) {
    // The count comes from the module head, before the table is allocated, so it means nothing
    // while the pointer is null. Once allocated, instruments not yet read have 0 samples and are
    // passed over.
    if (song.instruments != nullptr) {
        // Last first: an instrument sharing samples comes after the one that frees them.
        for (uint16_t i = song.view.instrument_count; i-- > 0;) {
            const SongInstrument& instrument = song.instruments[i];
            for (uint8_t s = 0; s < instrument.sample_count; ++s) {
                if (instrument.samples[s].handle >= 0)
                    driver_sample_unload(instrument.samples[s].handle);
            }
            if (owns_samples(song, i)) delete[] instrument.samples;
        }
    }
    delete[] song.instruments;
    delete[] song.patterns;
    delete[] song.pattern_rows;
    // This also unbinds the tracks if they are the bound ones.
    far_tracks_free(song.tracks);
    // With all pointers and counts cleared, a second call finds nothing to free.
    song = UniSong{};
}
