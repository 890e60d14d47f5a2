/*
 * Checks how XM files become module records, covering header, orders, packed cells, volume column,
 * effects, instruments, envelopes and samples. Most tests alter small_song(), write it with
 * write_xm, load the bytes and inspect the record or the sample loads kept in store_. Cell tests
 * go through cell_row, which plants one cell and returns its operations. Much of the file is about
 * placement: header sizes stored in the file decide where the next part begins, so tests look at
 * an instrument name or at sample data further on to prove that nothing slipped. The last two
 * tests use real files and are skipped when there are none.
 */
#include <gtest/gtest.h>

#include <string>

#include "fixtures/byte_writer.h"
#include "fixtures/xm_writer.h"
#include "helpers/track_rows.h"
#include "loader_fixture.h"
#include "loaders/loader_mod.h"
#include "loaders/loader_mod15.h"
#include "loaders/loader_s3m.h"
#include "loaders/loader_xm.h"

namespace {

constexpr uint8_t EFFECT_C = OP_PT_EFFECT_0 + 0xC;
constexpr uint8_t EFFECT_E = OP_PT_EFFECT_0 + 0xE;
// The flags common to every XM sample: the data is signed and stored as differences between
// neighbouring values.
constexpr uint16_t XM_SAMPLE = SAMPLE_XM | SAMPLE_DELTA | SAMPLE_SIGNED;

// One instrument with one 4-byte sample, one empty pattern played once, four channels.
XmSong small_song() {
    XmSong song;
    song.name = "Extended";
    song.orders = {0};
    song.patterns.resize(1);
    song.instruments = {
        {.name = "lead", .samples = {{.name = "wave", .length = 4, .data = {1, 2, 3, 4}}}}};
    return song;
}

// Binds the shared fixture to loader_xm and adds the helpers for looking at a single cell or
// track.
class Xm : public LoaderTest {
  protected:
    Xm() : LoaderTest(loader_xm) {}
    ModulePtr load(const XmSong& song) { return load_bytes(write_xm(song)); }
    // The row operations of one cell given alone in pattern 0, channel 1, row 2.
    TrackRow cell_row(const XmCellLayout& cell) {
        XmSong song = small_song();
        song.patterns[0].entries = {{.row = 2, .channel = 1, .cell = cell}};
        ModulePtr m = load(song);
        if (m == nullptr) {
            // An empty row is a valid expectation in many cases, so returning one is not enough to
            // reveal a failed load. The failure has to be recorded here.
            ADD_FAILURE() << last_error;
            return {};
        }
        return track_rows(track_of(*m, 0, 1)).at(2);
    }
    // Goes through the pattern table, as a track's number need not follow from its pattern and
    // channel. The channel count must be the loaded one, which is at most 32.
    static const Track& track_of(const Module& m, uint16_t pattern, uint8_t channel) {
        return m.tracks[m.patterns[pattern * m.channel_count + channel]];
    }
};

TEST_F(Xm, TestLooksAtTheSignatureOnly) {
    // The signature is 17 characters including the final space. Without that space, or with a
    // small m, the file is refused.
    std::vector<uint8_t> bytes = ByteWriter().text("Extended Module: ").take();
    EXPECT_TRUE(accepts(bytes));
    bytes.push_back(0xEE);
    EXPECT_TRUE(accepts(bytes));
    EXPECT_FALSE(accepts(ByteWriter().text("Extended Module:").take()));
    EXPECT_FALSE(accepts(ByteWriter().text("Extended module: ").take()));
}

TEST_F(Xm, HeaderFieldsReachTheRecord) {
    XmSong song = small_song();
    // Speed and tempo are 16-bit fields of which the low byte is kept: 0x0103 gives 3 and 0x01A0
    // gives 0xA0.
    song.speed = 0x0103;
    song.tempo = 0x01A0;
    song.channels = 6;
    song.orders = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // Ten orders are stored but two are played, so position_count must come from this field and
    // not from the size of the list.
    song.song_length = 2;
    song.instruments.push_back({.name = "pad"});
    // Only bit 0 selects linear mode. 0xFFFE has every other bit set and must have the same result
    // as 0.
    for (const uint16_t flags : std::initializer_list<uint16_t>{0, 1, 0xFFFE}) {
        song.flags = flags;
        ModulePtr m = load(song);
        ASSERT_NE(m, nullptr) << last_error;
        EXPECT_STREQ(m->song_name.get(), "Extended");
        // The tracker name is padded with spaces in the file.
        EXPECT_STREQ(m->format_name.get(), "FastTracker v2.00");
        EXPECT_EQ(m->initial_speed, 3);
        EXPECT_EQ(m->initial_tempo, 0xA0);
        EXPECT_EQ(m->channel_count, 6);
        EXPECT_EQ(m->position_count, 2);
        EXPECT_EQ(m->instrument_count, 2);
        EXPECT_EQ(m->pattern_count, 1);
        EXPECT_EQ(m->track_count, 6);
        EXPECT_EQ(m->comment, nullptr);
        EXPECT_EQ(m->channel_panning[1], 255);  // the defaults stay
        EXPECT_EQ(m->module_flags, (flags & 1) != 0 ? MODULE_XM | MODULE_LINEAR : MODULE_XM);
    }
    // A name made up of spaces is trimmed to nothing and gives a null pointer, not an empty
    // string.
    song.name = "    ";
    ModulePtr m = load(song);
    ASSERT_NE(m, nullptr) << last_error;
    EXPECT_EQ(m->song_name, nullptr);
}

TEST_F(Xm, AllOrderBytesAreCopiedAndTheSongLengthIsCutTo256) {
    XmSong song = small_song();
    song.patterns.resize(3);
    song.orders.assign(256, 1);
    song.orders[255] = 2;
    // The order table holds 256 entries, so a length of 300 is cut to that. The last entry then
    // counts as played, and its pattern 2 makes the pattern count 3.
    song.song_length = 300;
    ModulePtr m = load(song);
    ASSERT_NE(m, nullptr) << last_error;
    EXPECT_EQ(m->position_count, 256);
    EXPECT_EQ(m->pattern_count, 3);

    // Entries past the song length are copied, and do not count for the pattern count.
    song.song_length = 2;
    m = load(song);
    ASSERT_NE(m, nullptr) << last_error;
    EXPECT_EQ(m->positions[255], 2);
    // The two played orders both name pattern 1, so the count is 1 + 1 = 2, even though position
    // 255 still names pattern 2.
    EXPECT_EQ(m->pattern_count, 2);
}

TEST_F(Xm, PatternCountComesFromTheOrdersWhateverTheHeaderStores) {
    struct Case {
        uint16_t stored;
        uint16_t tracks;
    };
    // Orders 0, 3, 1 play four patterns.
    const Case cases[] = {{4, 16}, {2, 16}, {6, 24}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stored << " patterns stored");
        XmSong song = small_song();
        song.orders = {0, 3, 1};
        song.patterns.resize(c.stored);
        // Twenty rows, with a cell in the very last place, prove that a pattern with its own row
        // count is read to its end.
        song.patterns[1] = {.rows = 20,
                            .entries = {{.row = 19, .channel = 3, .cell = {.volume = 0x20}}}};
        ModulePtr m = load(song);
        ASSERT_NE(m, nullptr) << last_error;
        EXPECT_EQ(m->pattern_count, 4);
        EXPECT_EQ(m->track_count, c.tracks);
        // The list covers the four played patterns, even when six are stored.
        EXPECT_EQ(m->pattern_rows, (std::vector<uint16_t>{64, 20, 64, 64}));
        EXPECT_EQ(track_rows(track_of(*m, 1, 3)).at(19), (TrackRow{EFFECT_C, 0x10}));
        // Patterns the file lacks play as empty ones.
        EXPECT_EQ(track_rows(track_of(*m, 3, 2)), std::vector<TrackRow>(64));
        // The instrument behind the patterns is found either way.
        EXPECT_STREQ(m->instruments[0].name.get(), "lead");
    }
}

TEST_F(Xm, CellsAndNotes) {
    struct Case {
        XmCellLayout cell;
        TrackRow row;
    };
    // Notes and instruments are stored from 1 and lowered by one. Note 97 thus becomes 96, the
    // same note that effect 20 produces whatever its parameter. The operations come in the order
    // note, instrument, volume, effect, so a cell with note 49 and effect 20 holds two note
    // operations, with the 96 last.
    const Case cases[] = {
        {{.note = 0x31, .instrument = 5}, {OP_NOTE, 48, OP_INSTRUMENT, 4}},
        {{.note = 1}, {OP_NOTE, 0}},
        {{.note = 96}, {OP_NOTE, 95}},
        {{.note = 97}, {OP_NOTE, 96}},
        {{.note = 120}, {OP_NOTE, 119}},  // passed on unchecked
        {{.instrument = 1}, {OP_INSTRUMENT, 0}},
        {{.effect = 20, .parameter = 9}, {OP_NOTE, 96}},
        {{.note = 49, .effect = 20}, {OP_NOTE, 48, OP_NOTE, 96}},
        // All five fields present: the unpacked form.
        {{.note = 2, .instrument = 3, .volume = 0x40, .effect = 0xF, .parameter = 6},
         {OP_NOTE, 1, OP_INSTRUMENT, 2, EFFECT_C, 0x30, OP_PT_EFFECT_0 + 0xF, 6}},
    };
    for (const Case& c : cases) EXPECT_EQ(cell_row(c.cell), c.row);
}

TEST_F(Xm, PackedCellAnnouncesItsFields) {
    XmSong song = small_song();
    song.channels = 1;
    // Row 0: note 0x31 and instrument 5; row 1: effect and parameter; the rest empty.
    std::vector<uint8_t> cells = {0x83, 0x31, 0x05, 0x98, 0x0A, 0x21};
    // A lone 0x80 is an empty cell. Two cells are used, so 62 more complete the 64 rows of the
    // single channel.
    cells.resize(cells.size() + 62, 0x80);
    song.patterns[0].packed = cells;
    ModulePtr m = load(song);
    ASSERT_NE(m, nullptr) << last_error;
    const std::vector<TrackRow> rows = track_rows(track_of(*m, 0, 0));
    EXPECT_EQ(rows.at(0), (TrackRow{OP_NOTE, 48, OP_INSTRUMENT, 4}));
    EXPECT_EQ(rows.at(1), (TrackRow{OP_XM_VOLUME_SLIDE, 0x21}));
    EXPECT_EQ(rows.at(2), TrackRow{});
}

TEST_F(Xm, VolumeColumn) {
    struct Case {
        uint8_t volume;
        TrackRow row;
    };
    // Values 0x10 to 0x50 set the volume to the value less 0x10, so 0x3A gives 0x2A. From 0x60 on,
    // the high nibble picks a command and the low one is its argument, moved to the high nibble
    // where the operation expects it: 0x7A gives 0xA0, but 0x63 stays 3. Volume and panning slides
    // by 0 are dropped, while fine slides, vibrato and tone portamento keep a 0.
    const Case cases[] = {
        {0x00, {}},
        {0x0F, {}},
        {0x10, {EFFECT_C, 0}},
        {0x3A, {EFFECT_C, 0x2A}},
        {0x50, {EFFECT_C, 64}},
        {0x51, {}},
        {0x55, {}},
        {0x5F, {}},
        {0x60, {}},
        {0x63, {OP_XM_VOLUME_SLIDE, 3}},
        {0x70, {}},
        {0x7A, {OP_XM_VOLUME_SLIDE, 0xA0}},
        {0x80, {EFFECT_E, 0xB0}},
        {0x8F, {EFFECT_E, 0xBF}},
        {0x90, {EFFECT_E, 0xA0}},
        {0x94, {EFFECT_E, 0xA4}},
        {0xA0, {OP_PT_EFFECT_0 + 4, 0}},
        {0xA3, {OP_PT_EFFECT_0 + 4, 0x30}},
        {0xB5, {OP_PT_EFFECT_0 + 4, 5}},
        {0xC2, {OP_PT_EFFECT_0 + 8, 0x20}},
        {0xD0, {}},
        {0xD6, {OP_XM_PANNING_SLIDE, 6}},
        {0xE0, {}},
        {0xE3, {OP_XM_PANNING_SLIDE, 0x30}},
        {0xF0, {OP_PT_EFFECT_0 + 3, 0}},
        {0xF7, {OP_PT_EFFECT_0 + 3, 0x70}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cell_row({.volume = c.volume}), c.row) << std::hex << int{c.volume};
}

TEST_F(Xm, Effects) {
    struct Case {
        uint8_t effect;
        uint8_t parameter;
        TrackRow row;
    };
    // Effect 0 disappears when its parameter is 0, as an empty cell would otherwise carry an
    // arpeggio. Effect 1 with 0 has to stay. Numbers beyond the known range, up to 255, are
    // ignored without failing the load.
    std::vector<Case> cases = {
        {0, 0, {}},
        {0, 0x37, {OP_PT_EFFECT_0, 0x37}},
        {1, 0, {OP_PT_EFFECT_0 + 1, 0}},
        {10, 0x0F, {OP_XM_VOLUME_SLIDE, 0x0F}},
        {20, 0, {OP_NOTE, 96}},
        {25, 0x40, {OP_XM_PANNING_SLIDE, 0x40}},
        {27, 0x33, {OP_S3M_RETRIG, 0x33}},
        {29, 0x21, {OP_PT_EFFECT_0 + 6, 0x21}},
        {33, 0x15, {}},
        {34, 1, {}},
        {255, 1, {}},
    };
    for (uint8_t effect = 2; effect <= 15; ++effect) {
        // Effects 2 to 15 keep their number and parameter. Effect 10 is left out because it has
        // its own volume slide operation, tested above.
        if (effect != 10)
            cases.push_back({effect, 0x12, {static_cast<uint8_t>(OP_PT_EFFECT_0 + effect), 0x12}});
    }
    // These numbers have no operation and leave the row empty, even with a parameter that is not
    // 0.
    for (const uint8_t dropped :
         std::initializer_list<uint8_t>{16, 17, 18, 19, 21, 22, 23, 24, 26, 28, 30, 31, 32})
        cases.push_back({dropped, 0x12, {}});
    for (const Case& c : cases) {
        EXPECT_EQ(cell_row({.effect = c.effect, .parameter = c.parameter}), c.row)
            << "effect " << int{c.effect} << " parameter " << int{c.parameter};
    }
}

TEST_F(Xm, PatternsKeepTheirRowCounts) {
    XmSong song = small_song();
    song.orders = {0, 1, 2};
    // One row is the shortest pattern, and 200 rows go well past the usual 64. The third layout
    // sets no_data, which stores a packed size of 0 although an entry is given.
    song.patterns = {
        {.rows = 1, .entries = {{.row = 0, .channel = 0, .cell = {.note = 1}}}},
        {.rows = 200, .entries = {{.row = 199, .channel = 3, .cell = {.note = 2}}}},
        {.rows = 16, .entries = {{.row = 3, .cell = {.note = 3}}}, .no_data = true},
    };
    ModulePtr m = load(song);
    ASSERT_NE(m, nullptr) << last_error;
    EXPECT_EQ(m->pattern_rows, (std::vector<uint16_t>{1, 200, 16}));
    // The whole track is compared here, so a one-row pattern must give exactly one row.
    EXPECT_EQ(track_rows(track_of(*m, 0, 0)), (std::vector<TrackRow>{{OP_NOTE, 0}}));
    EXPECT_EQ(track_rows(track_of(*m, 1, 3)).at(199), (TrackRow{OP_NOTE, 1}));
    // Packed size 0: every cell empty, whatever the entries said.
    for (uint8_t c = 0; c < 4; ++c)
        EXPECT_EQ(track_rows(track_of(*m, 2, c)), std::vector<TrackRow>(16));
}

TEST_F(Xm, SamplesAreDescribedFromTheirHeaders) {
    XmSong song = small_song();
    // "wide" is a looped 16-bit sample and "bounce" has loop type 3. The two unnamed samples cover
    // loop type 2 and no loop.
    song.instruments = {{.name = "multi",
                         .samples = {
                             {.name = "wide",
                              .length = 1000,
                              .loop_start = 200,
                              .loop_length = 400,
                              .volume = 70,
                              .finetune = -128,
                              .type = 0x11,
                              .panning = 7,
                              .relative_note = -12},
                             {.name = "bounce",
                              .length = 6,
                              .loop_start = 1,
                              .loop_length = 3,
                              .finetune = 127,
                              .type = 3,
                              .relative_note = 5,
                              .data = {1, 2, 3, 4, 5, 6}},
                             {.length = 2, .type = 2, .data = {8, 9}},
                             {.length = 3, .type = 0, .data = {7, 7, 7}},
                         }}};
    const std::vector<uint8_t> bytes = write_xm(song);
    ModulePtr m = load_bytes(bytes);
    ASSERT_NE(m, nullptr) << last_error;
    const Instrument& instrument = m->instruments[0];
    ASSERT_EQ(instrument.sample_count, 4);
    const SampleInfo& wide = instrument.samples[0];
    EXPECT_STREQ(wide.name, "wide");
    // The file counts bytes and the record counts frames, so 16-bit values are halved: 1000 gives
    // 500, and the loop end is (200 + 400) / 2 = 300.
    EXPECT_EQ(wide.length, 500u);
    EXPECT_EQ(wide.loop_start, 100u);
    EXPECT_EQ(wide.loop_end, 300u);
    // The volume is passed on as stored, even above 64.
    EXPECT_EQ(wide.volume, 70);
    // For XM samples this field carries the finetune raised by 128: -128 gives 0, 0 gives 128 and
    // 127 gives 255.
    EXPECT_EQ(wide.c2spd, 0);
    EXPECT_EQ(wide.panning, 7);
    EXPECT_EQ(wide.transpose, -12);
    EXPECT_EQ(wide.flags, XM_SAMPLE | SAMPLE_LOOP | SAMPLE_16BIT);
    const SampleInfo& bounce = instrument.samples[1];
    EXPECT_EQ(bounce.length, 6u);
    EXPECT_EQ(bounce.loop_start, 1u);
    EXPECT_EQ(bounce.loop_end, 4u);
    EXPECT_EQ(bounce.c2spd, 255);
    EXPECT_EQ(bounce.transpose, 5);
    EXPECT_EQ(bounce.flags, XM_SAMPLE | SAMPLE_LOOP | SAMPLE_BIDI);
    // Loop types 2 and 3 give the same flags. Type 2 sets the plain loop flag as well, not just
    // the ping-pong one.
    EXPECT_EQ(instrument.samples[2].flags, XM_SAMPLE | SAMPLE_LOOP | SAMPLE_BIDI);
    EXPECT_EQ(instrument.samples[2].name, nullptr);
    EXPECT_EQ(instrument.samples[2].c2spd, 128);
    EXPECT_EQ(instrument.samples[3].flags, XM_SAMPLE);

    // The data lies behind the last sample header, back to back, in bytes as stored.
    const uint32_t data_start = 336 + 9 + 256 + 263 + 4 * 40;
    EXPECT_EQ(wide.seek_position, data_start);
    EXPECT_EQ(bounce.seek_position, data_start + 1000);
    EXPECT_EQ(instrument.samples[3].seek_position, data_start + 1008);
    EXPECT_EQ(bytes.size(), data_start + 1011);
    ASSERT_EQ(store_.loads.size(), 4u);
    EXPECT_EQ(store_.loads[0].data.size(), 1000u);
    // The bytes arrive undecoded. Undoing the differences is left to whoever reads the delta flag.
    EXPECT_EQ(store_.loads[1].data, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(store_.loads[3].data, (std::vector<uint8_t>{7, 7, 7}));
}

TEST_F(Xm, InstrumentHeaderFillsNoteTableAndEnvelopes) {
    XmSong song = small_song();
    XmInstrument& instrument = song.instruments[0];
    // A second sample gives the note table something to point at.
    instrument.samples.push_back({.length = 1, .data = {5}});
    instrument.note_to_sample.fill(1);
    // The first note differs from the rest, so reading the table one byte off would show at one of
    // its ends.
    instrument.note_to_sample[0] = 0;
    // Values are multiplied by 4, so 64 becomes 256 and 32 becomes 128. This happens for the
    // counted points alone: the fourth keeps its 50, although its position is read like the
    // others.
    instrument.volume = {.points = {{0, 64}, {10, 32}, {20, 0}, {30, 50}},
                         .point_count = 3,
                         .sustain = 1,
                         .loop_start = 0,
                         .loop_end = 2,
                         .type = 7};
    // Fourteen points are counted, but the table holds twelve.
    instrument.panning = {.points = std::vector<std::pair<uint16_t, uint16_t>>(12, {4, 16}),
                          .point_count = 14,
                          .sustain = 3,
                          .loop_start = 4,
                          .loop_end = 5,
                          .type = 3};
    instrument.fadeout = 0x1234;
    ModulePtr m = load(song);
    ASSERT_NE(m, nullptr) << last_error;
    const Instrument& loaded = m->instruments[0];
    EXPECT_EQ(loaded.note_to_sample[0], 0);
    EXPECT_EQ(loaded.note_to_sample[95], 1);
    EXPECT_EQ(loaded.volume_point_count, 3);
    EXPECT_EQ(loaded.volume_envelope[0].value, 256);
    EXPECT_EQ(loaded.volume_envelope[1].position, 10);
    EXPECT_EQ(loaded.volume_envelope[1].value, 128);
    EXPECT_EQ(loaded.volume_envelope[2].value, 0);
    EXPECT_EQ(loaded.volume_envelope[3].position, 30);
    EXPECT_EQ(loaded.volume_envelope[3].value, 50);  // past the count: unscaled
    EXPECT_EQ(loaded.volume_sustain, 1);
    EXPECT_EQ(loaded.volume_loop_start, 0);
    EXPECT_EQ(loaded.volume_loop_end, 2);
    EXPECT_EQ(loaded.volume_envelope_flags, 7);
    // The count is cut to the 12 points of the table. Point 11 is the last, and its value of 16
    // has been scaled to 64.
    EXPECT_EQ(loaded.panning_point_count, 12);
    EXPECT_EQ(loaded.panning_envelope[11].value, 64);
    EXPECT_EQ(loaded.panning_sustain, 3);
    EXPECT_EQ(loaded.panning_loop_start, 4);
    EXPECT_EQ(loaded.panning_loop_end, 5);
    EXPECT_EQ(loaded.panning_envelope_flags, 3);
    EXPECT_EQ(loaded.volume_fadeout, 0x1234);
}

// Other trackers store other header sizes and say so; every size is honoured, and the
// standard sizes load as FT2 writes them.
TEST_F(Xm, StoredHeaderSizesPlaceEveryPart) {
    struct Case {
        const char* what = "";
        uint32_t module_header = 276;
        uint32_t pattern_header = 9;
        uint32_t empty_instrument = 33;  // an instrument without samples
        uint32_t instrument = 263;
        uint32_t sample_header = 40;
    };
    // Each case changes one size and leaves the others standard. The same song must come out every
    // time, as the loader moves on by the stored size and not by the amount of data it
    // understands.
    const Case cases[] = {
        {.what = "standard sizes"},
        {.what = "longer module header", .module_header = 300},
        {.what = "longer pattern header", .pattern_header = 12},
        {.what = "29-byte instrument without samples", .empty_instrument = 29},
        {.what = "263-byte instrument without samples", .empty_instrument = 263},
        {.what = "243-byte instrument with samples", .instrument = 243},
        {.what = "longer sample headers", .sample_header = 48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        XmSong song = small_song();
        song.header_size = c.module_header;
        song.orders = {0, 1};
        song.patterns = {{.header_length = c.pattern_header},
                         {.rows = 8,
                          .entries = {{.row = 7, .channel = 2, .cell = {.note = 13}}},
                          .header_length = c.pattern_header}};
        // The instrument without samples comes first and "after" comes last, so a wrong step over
        // any header or over the sample data spoils the names or the data behind it.
        song.instruments = {
            {.name = "silent", .header_size = c.empty_instrument},
            {.name = "two",
             .samples = {{.name = "a", .length = 3, .data = {1, 2, 3}},
                         {.name = "b", .length = 2, .data = {4, 5}}},
             .header_size = c.instrument,
             .sample_header_size = c.sample_header},
            {.name = "after", .samples = {{.name = "c", .length = 1, .data = {6}}}},
        };
        ModulePtr m = load(song);
        ASSERT_NE(m, nullptr) << last_error;
        EXPECT_EQ(m->pattern_rows, (std::vector<uint16_t>{64, 8}));
        EXPECT_EQ(track_rows(track_of(*m, 1, 2)).at(7), (TrackRow{OP_NOTE, 12}));
        ASSERT_EQ(m->instruments.size(), 3u);
        EXPECT_STREQ(m->instruments[0].name.get(), "silent");
        EXPECT_EQ(m->instruments[0].sample_count, 0);
        EXPECT_STREQ(m->instruments[1].name.get(), "two");
        ASSERT_EQ(m->instruments[1].sample_count, 2);
        EXPECT_STREQ(m->instruments[1].samples[1].name, "b");
        EXPECT_STREQ(m->instruments[2].name.get(), "after");
        EXPECT_STREQ(m->instruments[2].samples[0].name, "c");
        ASSERT_EQ(store_.loads.size(), 3u);
        EXPECT_EQ(store_.loads[0].data, (std::vector<uint8_t>{1, 2, 3}));
        EXPECT_EQ(store_.loads[1].data, (std::vector<uint8_t>{4, 5}));
        EXPECT_EQ(store_.loads[2].data, (std::vector<uint8_t>{6}));
        // The store is shared by all cases, and the count of three loads above holds only if it
        // starts empty.
        store_.loads.clear();
    }
}

TEST_F(Xm, FieldsPastAShortHeaderReadAsZero) {
    // A 29-byte instrument header ends before the sample header size; a 200-byte one with
    // samples ends inside the envelope counts.
    XmSong song = small_song();
    XmInstrument& instrument = song.instruments[0];
    // In the XM layout the volume points end at byte 177 of the header and the point counts start
    // at 225. A 200-byte header therefore keeps the first point but loses the counts, the envelope
    // type and the fadeout.
    instrument.header_size = 200;
    instrument.volume = {.points = {{1, 2}}, .point_count = 1, .type = 1};
    instrument.fadeout = 99;
    ModulePtr m = load(song);
    ASSERT_NE(m, nullptr) << last_error;
    EXPECT_EQ(m->instruments[0].volume_envelope[0].value, 2);  // stored, but counted 0 times
    EXPECT_EQ(m->instruments[0].volume_point_count, 0);
    EXPECT_EQ(m->instruments[0].volume_envelope_flags, 0);
    EXPECT_EQ(m->instruments[0].volume_fadeout, 0);
    // The samples are still found, since their headers start 200 bytes after the start of the
    // instrument.
    EXPECT_EQ(store_.loads.at(0).data, (std::vector<uint8_t>{1, 2, 3, 4}));
}

TEST_F(Xm, ChannelsBeyond32AreReadAndDropped) {
    XmSong song = small_song();
    // Cells are stored row by row across all channels, so the eight extra ones in each row must be
    // read to reach the next row. The notes in rows 1 and 2 are right only when this works.
    song.channels = 40;
    song.patterns[0].entries = {
        {.row = 0, .channel = 35, .cell = {.note = 5}},
        {.row = 1, .channel = 31, .cell = {.note = 6}},
        {.row = 2, .channel = 0, .cell = {.note = 7}},
    };
    ModulePtr m = load(song);
    ASSERT_NE(m, nullptr) << last_error;
    EXPECT_EQ(m->channel_count, 32);
    EXPECT_EQ(m->track_count, 32);
    EXPECT_EQ(track_rows(track_of(*m, 0, 31)).at(1), (TrackRow{OP_NOTE, 5}));
    EXPECT_EQ(track_rows(track_of(*m, 0, 0)).at(2), (TrackRow{OP_NOTE, 6}));
    // Channel 35 would land here if its number wrapped at 32, so this track must be empty.
    EXPECT_EQ(track_rows(track_of(*m, 0, 3)), std::vector<TrackRow>(64));
    EXPECT_STREQ(m->instruments[0].name.get(), "lead");
}

TEST_F(Xm, FailuresAndTheirTexts) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* error;
    };
    // Offsets in this file: pattern header at 336, cells at 345, instrument at 601, sample header
    // at 864. The cuts below stop one byte before a part is complete, or in the middle of one.
    const std::vector<uint8_t> good = write_xm(small_song());
    auto cut = [&](std::size_t size) {
        return std::vector<uint8_t>(good.begin(), good.begin() + size);
    };
    // Builds the bytes of a small song with one change made to it, so each case shows just what is
    // wrong.
    auto with = [](auto change) {
        XmSong song = small_song();
        change(song);
        return write_xm(song);
    };
    // Counts of zero fail as allocation errors, counts that are too large as header errors, and
    // missing bytes with the text of the part being read. The 4097-row pattern has no cells, so
    // its row count alone is the reason. In the last case no instruments follow the one pattern,
    // which leaves nothing to read as the second.
    const Case cases[] = {
        {"header cut", cut(335), "Error loading header"},
        {"no channels", with([](XmSong& s) { s.channels = 0; }), "Error allocating structure"},
        {"no stored pattern", with([](XmSong& s) { s.patterns.clear(); }),
         "Error allocating structure"},
        {"no instruments", with([](XmSong& s) { s.instruments.clear(); }),
         "Error allocating structure"},
        {"pattern of 0 rows", with([](XmSong& s) { s.patterns[0].rows = 0; }),
         "Error allocating structure"},
        {"pattern of 4097 rows",
         with([](XmSong& s) { s.patterns[0] = {.rows = 4097, .no_data = true}; }),
         "Error loading header"},
        {"256 samples", with([](XmSong& s) { s.instruments[0].sample_count = 256; }),
         "Error loading header"},
        {"pattern header cut", cut(336 + 8), "Error loading pattern"},
        {"pattern cells cut", cut(336 + 9 + 255), "Error loading pattern"},
        {"instrument header cut", cut(601 + 20), "Error loading sampleinfo"},
        {"sample header cut", cut(601 + 263 + 39), "Error loading sampleinfo"},
        {"pattern count past the file", with([](XmSong& s) {
             s.pattern_count = 2;
             s.instruments.clear();
         }),
         "Error loading pattern"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(load_bytes(c.bytes), nullptr) << c.what;
        EXPECT_STREQ(last_error, c.error) << c.what;
    }
}

TEST_F(Xm, SampleDataCutByTheEndOfTheFileIsLeftToTheStore) {
    std::vector<uint8_t> bytes = write_xm(small_song());
    // The last byte belongs to the sample data. The record keeps the length of 4 from the header,
    // while the store receives the three bytes that are there.
    bytes.resize(bytes.size() - 1);
    ModulePtr m = load_bytes(bytes);
    ASSERT_NE(m, nullptr) << last_error;
    EXPECT_EQ(m->instruments[0].samples[0].length, 4u);
    EXPECT_EQ(store_.loads.at(0).data, (std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(Xm, EveryCorpusFileLoadsWithItsSamplesAndEnvelopes) {
    const auto files = corpus_files("xm");
    if (files.empty()) GTEST_SKIP() << "corpus not found";
    // These record which features turn up in any of the files. The checks at the end fail if the
    // corpus does not cover one of them, as the loop would then prove less than it seems to.
    bool sixteen_bit = false;
    bool ping_pong = false;
    bool envelope = false;
    bool named_mod = false;
    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        // Loads from the previous file would shift the pairing of samples and loads below.
        store_.loads.clear();
        ModulePtr m = load_bytes(read_file(path));
        ASSERT_NE(m, nullptr) << last_error;
        EXPECT_NE(m->module_flags & MODULE_XM, 0);
        named_mod = named_mod || path.extension() == ".mod";
        // Index of the next load to compare. Samples reach the store in instrument order and empty
        // ones are left out, so the index moves only for samples that have a length.
        std::size_t stored = 0;
        for (const Instrument& instrument : m->instruments) {
            envelope = envelope || ((instrument.volume_envelope_flags & 1) != 0 &&
                                    instrument.volume_point_count > 1);
            for (uint8_t p = 0; p < instrument.volume_point_count; ++p) {
                // Stored values up to 64 are scaled by 4, which makes 256 the upper limit.
                EXPECT_LE(instrument.volume_envelope[p].value, 256);
            }
            for (const SampleInfo& sample : instrument.samples) {
                sixteen_bit = sixteen_bit || (sample.flags & SAMPLE_16BIT) != 0;
                ping_pong = ping_pong || (sample.flags & SAMPLE_BIDI) != 0;
                EXPECT_EQ(sample.flags & XM_SAMPLE, XM_SAMPLE);
                if (sample.length == 0) continue;
                // Every sample's data lies wholly inside the file.
                ASSERT_LT(stored, store_.loads.size());
                // Lengths count frames and the store holds bytes, so a 16-bit sample has twice as
                // many bytes as its length.
                const std::size_t frame = (sample.flags & SAMPLE_16BIT) != 0 ? 2 : 1;
                EXPECT_EQ(store_.loads[stored].data.size(), sample.length * frame);
                ++stored;
            }
        }
        // No load may be left over: each one belongs to a sample that has a length.
        EXPECT_EQ(stored, store_.loads.size());
    }
    EXPECT_TRUE(sixteen_bit);
    EXPECT_TRUE(ping_pong);
    EXPECT_TRUE(envelope);
    EXPECT_TRUE(named_mod);
}

// Detection never looks at the file name: with the Protracker loaders in the chain, an XM
// called .mod is still taken by the XM loader, which the chain asks first.
TEST_F(Xm, AnXmNamedModIsReadAsXm) {
    const auto files = corpus_files("xm");
    const auto named_mod = std::find_if(
        files.begin(), files.end(), [](const auto& path) { return path.extension() == ".mod"; });
    if (named_mod == files.end()) GTEST_SKIP() << "corpus not found";
    // The fixture's own registration is cleared first, so that the four loaders below are the
    // whole chain.
    unregister_all_loaders();
    register_loader(loader_mod15);
    register_loader(loader_mod);
    register_loader(loader_s3m);
    // Registered last and therefore asked first.
    register_loader(loader_xm);
    ModulePtr m = load_bytes(read_file(*named_mod));
    ASSERT_NE(m, nullptr) << last_error;
    EXPECT_NE(m->module_flags & MODULE_XM, 0);
    EXPECT_STRNE(m->format_name.get(), "Protracker");
}

}  // namespace
