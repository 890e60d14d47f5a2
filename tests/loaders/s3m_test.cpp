/*
 * Checks the S3M loader by writing an S3mSong to bytes, loading them and comparing the module, the
 * playback hints and the data handed to the sample store. Most tests vary one part of small_song
 * and read cells back through track_of and row_of, which go from pattern and channel to track and
 * row. File channels and module channels are numbered differently, so an entry written to one file
 * channel is often expected on another module channel. Truncation tests depend on the exact layout
 * the writer produces for small_song, and changing that song moves their offsets. The last test
 * runs over real files if a corpus is present.
 */
#include <gtest/gtest.h>

#include <string>

#include "fixtures/byte_writer.h"
#include "fixtures/s3m_writer.h"
#include "helpers/track_rows.h"
#include "loader_fixture.h"
#include "loaders/loader_s3m.h"

namespace {

constexpr uint8_t EFFECT_0 = OP_PT_EFFECT_0;
constexpr uint8_t EFFECT_C = OP_PT_EFFECT_0 + 0xC;
constexpr uint8_t EFFECT_E = OP_PT_EFFECT_0 + 0xE;

// One sampled instrument, one pattern played once, four channels.
S3mSong small_song() {
    S3mSong song;
    song.title = "Scream three";
    song.orders = {0};
    song.instruments = {{.name = "lead", .length = 4, .data = {1, 2, 3, 4}}};
    song.patterns.resize(1);
    return song;
}

class S3m : public LoaderTest {
  protected:
    S3m() : LoaderTest(loader_s3m) {}
    // Hints are optional; the order list test passes them to learn where the song ends.
    ModulePtr load(const S3mSong& song, PlaybackHints* hints = nullptr) {
        return load_bytes(write_s3m(song), hints);
    }
};

// The patterns table holds one track number per channel, pattern after pattern: with four
// channels, channel 2 of pattern 1 is entry 6. The reference points into the module, which must
// outlive it.
const Track& track_of(const Module& m, uint16_t pattern, uint8_t channel) {
    return m.tracks[m.patterns[pattern * m.channel_count + channel]];
}

// The operations of one row of one channel of pattern 0.
TrackRow row_of(const Module& m, uint8_t channel, uint8_t row) {
    // Using at() makes a track with too few rows throw instead of reading past its end. The row is
    // returned by value, since the decoded list is a temporary.
    return track_rows(track_of(m, 0, channel)).at(row);
}

TEST_F(S3m, TestLooksAtTheSignatureAtOffset44Only) {
    // Filler bytes surround the signature, so a test that looked at other header fields would
    // refuse them. Dropping the last of the 48 bytes later cuts the signature itself.
    std::vector<uint8_t> bytes(48, 0xEE);
    std::copy_n("SCRM", 4, bytes.begin() + 44);
    EXPECT_TRUE(accepts(bytes));
    EXPECT_TRUE(accepts(write_s3m(small_song())));
    bytes[47] = 'N';
    EXPECT_FALSE(accepts(bytes));
    bytes[47] = 'M';
    bytes.pop_back();
    EXPECT_FALSE(accepts(bytes));
}

TEST_F(S3m, HeaderFieldsReachTheRecord) {
    S3mSong song = small_song();
    song.speed = 3;
    song.tempo = 140;
    song.instruments.push_back({.name = "pad"});
    song.patterns.resize(2);
    ModulePtr m = load(song);
    ASSERT_NE(m, nullptr) << last_error;
    EXPECT_STREQ(m->song_name.get(), "Scream three");
    EXPECT_STREQ(m->format_name.get(), "Screamtracker 3.xx");
    EXPECT_EQ(m->comment, nullptr);
    EXPECT_EQ(m->initial_speed, 3);
    EXPECT_EQ(m->initial_tempo, 140);
    EXPECT_EQ(m->channel_count, 4);
    EXPECT_EQ(m->pattern_count, 2);
    // Two patterns of four channels give 2 * 4 = 8 tracks, even though the patterns are empty.
    EXPECT_EQ(m->track_count, 8);
    EXPECT_EQ(m->instrument_count, 2);
    EXPECT_EQ(m->module_flags, 0);
    EXPECT_EQ(m->pattern_rows, (std::vector<uint16_t>{64, 64}));
    for (const Track& track : m->tracks) EXPECT_EQ(track_rows(track).size(), 64u);
    EXPECT_STREQ(m->instruments[1].name.get(), "pad");
    EXPECT_EQ(m->instruments[1].sample_count, 1);
}

// Module channels follow the ascending order of the settings in use, not the order in the file.
// Settings 8, 0, 9, 1 sort to 0, 1, 8, 9, so file channel 0 becomes module channel 2. Settings
// below 8 are panned to 48 and those from 8 to 15 to 192.
TEST_F(S3m, ChannelsAreNumberedBySettingAndPannedBySide) {
    struct Case {
        std::vector<uint8_t> settings;        // file channels 0, 1, ...; the rest unused
        std::vector<uint8_t> module_channel;  // of each file channel, 255 for none
        std::vector<uint8_t> panning;         // of the module channels
    };
    const Case cases[] = {
        {{8, 0, 9, 1}, {2, 0, 3, 1}, {48, 48, 192, 192}},
        // Two file channels with one setting share a module channel; 16 and above are unused.
        {{3, 16, 3, 12, 200}, {0, 255, 0, 1, 255}, {48, 192}},
        {{15}, {0}, {192}},
    };
    for (const Case& c : cases) {
        S3mSong song = small_song();
        song.channel_settings.fill(255);
        std::copy(c.settings.begin(), c.settings.end(), song.channel_settings.begin());
        // Each file channel plays its own number as instrument, so its cells can be found.
        for (uint8_t f = 0; f < c.settings.size(); ++f) {
            // Note 255 means no note, so just the instrument operation appears, one lower than the
            // stored number. Using row f as well keeps file channels that share a module channel
            // from overwriting each other: in the second case channels 0 and 2 use rows 0 and 2.
            song.patterns[0].entries.push_back(
                {.row = f, .channel = f, .note_instrument = {{255, static_cast<uint8_t>(f + 1)}}});
        }
        ModulePtr m = load(song);
        ASSERT_NE(m, nullptr) << last_error;
        ASSERT_EQ(m->channel_count, c.panning.size());
        for (uint8_t channel = 0; channel < c.panning.size(); ++channel) {
            EXPECT_EQ(m->channel_panning[channel], c.panning[channel]) << int{channel};
        }
        for (uint8_t f = 0; f < c.settings.size(); ++f) {
            if (c.module_channel[f] == 255) continue;
            EXPECT_EQ(row_of(*m, c.module_channel[f], f), (TrackRow{OP_INSTRUMENT, f}))
                << "file channel " << int{f};
        }
    }
}

TEST_F(S3m, CellsOfUnusedChannelsAreReadAndDropped) {
    S3mSong song = small_song();
    // The unused channel's cell carries every optional field. If its bytes were not consumed in
    // full, the cell behind it in the same row would be read from the wrong place.
    song.patterns[0].entries = {
        {.row = 0,
         .channel = 7,
         .note_instrument = {{0x40, 1}},
         .volume = 9,
         .command_info = {{1, 2}}},
        {.row = 0, .channel = 1, .volume = 10},
    };
    ModulePtr m = load(song);
    ASSERT_NE(m, nullptr) << last_error;
    // File channel 1 (setting 8) is module channel 2; file channel 7 is unused.
    EXPECT_EQ(row_of(*m, 0, 0), (TrackRow{}));
    EXPECT_EQ(row_of(*m, 1, 0), (TrackRow{}));
    EXPECT_EQ(row_of(*m, 2, 0), (TrackRow{EFFECT_C, 10}));
    EXPECT_EQ(row_of(*m, 3, 0), (TrackRow{}));
}

TEST_F(S3m, PanningTableSetsChannelsWhoseBit5IsSet) {
    S3mSong song = small_song();
    std::array<uint8_t, 32> panning{};
    // Bit 5 marks the entry as set, and the low nibble times 16 is the panning: 0x2F gives 15 * 16
    // = 240. The table is indexed by file channel, so the entry has to pass through the same
    // channel mapping as the cells.
    panning[0] = 0x2F;  // file channel 0, setting 0 -> module channel 0
    panning[1] = 0x0F;  // bit 5 clear: keeps 192
    panning[2] = 0x23;  // setting 1 -> module channel 1
    panning[9] = 0x25;  // unused file channel
    song.panning = panning;
    ModulePtr m = load(song);
    ASSERT_NE(m, nullptr) << last_error;
    EXPECT_EQ(m->channel_panning[0], 240);
    EXPECT_EQ(m->channel_panning[1], 48);
    EXPECT_EQ(m->channel_panning[2], 192);
    EXPECT_EQ(m->channel_panning[3], 192);
    EXPECT_EQ(m->channel_panning[4], 0);  // default of unused channels
    EXPECT_EQ(m->channel_panning[5], 255);
}

// The song's end is where the first end marker stood among the kept positions.
TEST_F(S3m, OrderListDropsMarkersAndPatternsTheFileLacks) {
    struct Case {
        std::vector<uint8_t> orders;
        std::vector<uint8_t> positions;  // the kept entries
        uint16_t song_end;
    };
    // Both 254 and 255 are removed from the positions, but the first 255 also fixes the song end
    // as the number of entries kept so far. In the last case 5 is dropped as a missing pattern, so
    // the end is 1, and the second 255 does not move it.
    const Case cases[] = {
        {{0, 254, 1, 255, 2}, {0, 1, 2}, 2},          // the entry behind the end marker remains
        {{2, 3, 1, 200, 0}, {2, 1, 0}, NO_SONG_END},  // 3 and 200 name no pattern of three
        {{255, 254}, {}, 0},
        {{5, 0, 255, 1, 255}, {0, 1}, 1},
    };
    for (const Case& c : cases) {
        S3mSong song = small_song();
        song.patterns.resize(3);
        song.orders = c.orders;
        PlaybackHints hints;
        ModulePtr m = load(song, &hints);
        ASSERT_NE(m, nullptr) << last_error;
        ASSERT_EQ(m->position_count, c.positions.size());
        EXPECT_TRUE(std::equal(c.positions.begin(), c.positions.end(), m->positions));
        EXPECT_EQ(hints.song_end, c.song_end);
    }
}

TEST_F(S3m, OrderListLongerThan256IsCutToItsFirst256) {
    S3mSong song = small_song();
    song.patterns.resize(2);
    // Only the two ends of the list differ from 1, so the checks on positions 0 and 255 show that
    // the first 256 entries were kept. The 0 at index 299 is read past but does not appear.
    song.orders.assign(300, 1);
    song.orders[0] = 0;
    song.orders[299] = 0;
    ModulePtr m = load(song);
    ASSERT_NE(m, nullptr) << last_error;
    EXPECT_EQ(m->position_count, 256);
    EXPECT_EQ(m->positions[0], 0);
    EXPECT_EQ(m->positions[255], 1);
    // The parapointers behind the long list were still found.
    EXPECT_EQ(store_.loads.size(), 1u);
}

TEST_F(S3m, NotesInstrumentsAndVolumes) {
    struct Case {
        S3mEntry entry;
        TrackRow row;
    };
    // A note byte holds the octave in its high nibble and the semitone in its low one: 0x43 is 4 *
    // 12 + 3 = 51. Instrument 5 is stored as 4, while 0 and 255 give no instrument. Note 254
    // becomes volume 0, and a volume in the same cell follows it and so takes effect last. The
    // order within a row is instrument, note, volume, command.
    const Case cases[] = {
        {{.note_instrument = {{0x43, 0}}}, {OP_NOTE, 51}},
        {{.note_instrument = {{0x40, 5}}}, {OP_INSTRUMENT, 4, OP_NOTE, 48}},
        {{.note_instrument = {{255, 255}}}, {}},
        {{.note_instrument = {{254, 0}}}, {EFFECT_C, 0}},
        {{.note_instrument = {{254, 0}}, .volume = 20}, {EFFECT_C, 0, EFFECT_C, 20}},
        {{.volume = 0}, {EFFECT_C, 0}},
        {{.volume = 200}, {EFFECT_C, 200}},  // taken unclamped
        {{.note_instrument = {{0x21, 3}}, .volume = 64, .command_info = {{1, 4}}},
         {OP_INSTRUMENT, 2, OP_NOTE, 25, EFFECT_C, 64, OP_S3M_SET_SPEED, 4}},
    };
    for (const Case& c : cases) {
        S3mSong song = small_song();
        song.patterns[0].entries = {c.entry};
        ModulePtr m = load(song);
        ASSERT_NE(m, nullptr) << last_error;
        EXPECT_EQ(row_of(*m, 0, 0), c.row);
    }
}

TEST_F(S3m, CommandsBecomeTrackOperations) {
    struct Case {
        uint8_t command;
        uint8_t info;
        TrackRow row;
    };
    // Commands 11 and 12 turn into two operations: the first gets argument 0 and the slide gets
    // the stored info. Command 10 with info 0 yields nothing, whereas 4 and 8 keep their 0. Tempo
    // is taken from 33 upwards, so 32 is dropped. Command 19 depends on its high nibble and has
    // its own test below.
    const Case cases[] = {
        {1, 0, {OP_S3M_SET_SPEED, 0}},
        {2, 7, {OP_PT_EFFECT_0 + 0xB, 7}},
        {3, 0x12, {OP_PT_EFFECT_0 + 0xD, 0x12}},
        {4, 0, {OP_S3M_VOLUME_SLIDE, 0}},
        {5, 3, {OP_S3M_SLIDE_DOWN, 3}},
        {6, 3, {OP_S3M_SLIDE_UP, 3}},
        {7, 9, {OP_PT_EFFECT_0 + 3, 9}},
        {8, 0, {OP_PT_EFFECT_0 + 4, 0}},
        {9, 0x21, {OP_S3M_TREMOR, 0x21}},
        {10, 0, {}},
        {10, 0x37, {EFFECT_0, 0x37}},
        {11, 0, {OP_PT_EFFECT_0 + 4, 0, OP_S3M_VOLUME_SLIDE, 0}},
        {12, 5, {OP_PT_EFFECT_0 + 3, 0, OP_S3M_VOLUME_SLIDE, 5}},
        {13, 1, {}},
        {14, 1, {}},
        {15, 0x80, {OP_PT_EFFECT_0 + 9, 0x80}},
        {16, 1, {}},
        {17, 0x43, {OP_S3M_RETRIG, 0x43}},
        {18, 0x44, {OP_PT_EFFECT_0 + 6, 0x44}},
        {20, 32, {}},
        {20, 33, {OP_S3M_SET_TEMPO, 33}},
        {21, 1, {}},
        {22, 1, {}},
        {23, 1, {}},
        {24, 0x80, {OP_PT_EFFECT_0 + 8, 0x80}},
        {0, 5, {}},
        {25, 5, {}},
        {254, 5, {}},
        {255, 5, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "command " << int{c.command} << " info " << int{c.info});
        S3mSong song = small_song();
        song.patterns[0].entries = {{.command_info = {{c.command, c.info}}}};
        ModulePtr m = load(song);
        ASSERT_NE(m, nullptr) << last_error;
        EXPECT_EQ(row_of(*m, 0, 0), c.row);
    }
}

TEST_F(S3m, CommandSBecomesExtendedEffectsByItsHighNibble) {
    // Indexed by the high nibble of the info byte, with -1 where no operation is expected. The low
    // nibble is added unchanged: info 0xB5 looks up 0x60 and gives argument 0x65. Since the
    // entries are multiples of 16, adding up to 15 cannot spill into the high nibble.
    const int arguments[16] = {0x00, 0x30, 0x50, 0x40, 0x70, -1,   -1,   -1,
                               0x80, -1,   -1,   0x60, 0xC0, 0xD0, 0xE0, -1};
    for (uint8_t x = 0; x < 16; ++x) {
        for (const uint8_t y : std::initializer_list<uint8_t>{0, 5, 15}) {
            const auto info = static_cast<uint8_t>(x * 16 + y);
            S3mSong song = small_song();
            song.patterns[0].entries = {{.command_info = {{19, info}}}};
            ModulePtr m = load(song);
            ASSERT_NE(m, nullptr) << last_error;
            const TrackRow expected =
                arguments[x] < 0 ? TrackRow{}
                                 : TrackRow{EFFECT_E, static_cast<uint8_t>(arguments[x] + y)};
            EXPECT_EQ(row_of(*m, 0, 0), expected) << "info " << int{info};
        }
    }
}

TEST_F(S3m, InstrumentHeadersFillTheSample) {
    S3mSong song = small_song();
    // Format 1 means signed samples and sets SAMPLE_SIGNED on the sampled instruments; the reload
    // at the end uses format 2, which leaves the flag out.
    song.sample_format = 1;
    song.instruments = {
        {.name = "looped",
         .length = 6,
         .loop_start = 2,
         .loop_end = 5,
         .volume = 99,
         .flags = 1,
         .c2spd = 0x12345678,
         .data = {9, 8, 7, 6, 5, 4}},
        {.name = "wide", .length = 2, .flags = 4, .data = {1, 2, 3, 4}},
        {.name = "adlib",
         .length = 7,
         .loop_start = 1,
         .loop_end = 3,
         .volume = 30,
         .c2spd = 8000,
         .signature = "SCRI"},
    };
    ModulePtr m = load(song);
    ASSERT_NE(m, nullptr) << last_error;
    const SampleInfo& looped = m->instruments[0].samples[0];
    EXPECT_STREQ(m->instruments[0].name.get(), "looped");
    EXPECT_EQ(looped.name, nullptr);
    EXPECT_EQ(looped.length, 6u);
    EXPECT_EQ(looped.loop_start, 2u);
    EXPECT_EQ(looped.loop_end, 5u);
    EXPECT_EQ(looped.volume, 99);
    // The module field has 16 bits, so just the low half of the stored 32-bit rate remains.
    EXPECT_EQ(looped.c2spd, 0x5678);
    EXPECT_EQ(looped.flags, SAMPLE_LOOP | SAMPLE_SIGNED);
    EXPECT_EQ(looped.panning, 128);
    EXPECT_EQ(looped.transpose, 0);
    EXPECT_EQ(m->instruments[1].samples[0].flags, SAMPLE_16BIT | SAMPLE_SIGNED);
    // Not "SCRS": everything kept but the length, so no data is loaded.
    const SampleInfo& adlib = m->instruments[2].samples[0];
    EXPECT_STREQ(m->instruments[2].name.get(), "adlib");
    EXPECT_EQ(adlib.length, 0u);
    EXPECT_EQ(adlib.loop_start, 1u);
    EXPECT_EQ(adlib.loop_end, 3u);
    EXPECT_EQ(adlib.volume, 30);
    EXPECT_EQ(adlib.c2spd, 8000);
    EXPECT_EQ(adlib.handle, -1);

    // Three instruments but two loads: the one without sample data is skipped, so load index and
    // instrument index need not agree.
    ASSERT_EQ(store_.loads.size(), 2u);
    EXPECT_EQ(store_.loads[0].data, (std::vector<uint8_t>{9, 8, 7, 6, 5, 4}));
    EXPECT_EQ(store_.loads[0].flags, SAMPLE_LOOP | SAMPLE_SIGNED);
    EXPECT_EQ(store_.loads[1].data, (std::vector<uint8_t>{1, 2, 3, 4}));

    song.sample_format = 2;
    // The references looped and adlib belong to the first module, so the check after this reload
    // goes through m again.
    m = load(song);
    ASSERT_NE(m, nullptr) << last_error;
    EXPECT_EQ(m->instruments[0].samples[0].flags, SAMPLE_LOOP);
}

TEST_F(S3m, SamplePositionSpansThreeBytesOfParagraphs) {
    S3mSong song = small_song();
    // A paragraph is 16 bytes, so 0x011000 * 16 = 0x110000. The number does not fit in 16 bits, so
    // ignoring its third byte would give 0x10000 instead.
    song.instruments[0].data_paragraph = 0x011000;
    ModulePtr m = load(song);
    ASSERT_NE(m, nullptr) << last_error;
    EXPECT_EQ(m->instruments[0].samples[0].seek_position, 0x110000u);
}

TEST_F(S3m, ParapointerZeroIsAnEmptySlot) {
    S3mSong song = small_song();
    song.patterns.resize(2);
    // An absent pattern still occupies its number: it loads as 64 empty rows per channel, and
    // pattern 1 keeps its index.
    song.patterns[0].absent = true;
    song.patterns[1].entries = {{.row = 5, .channel = 0, .volume = 7}};
    song.instruments.push_back({.name = "never", .length = 3, .absent = true});
    ModulePtr m = load(song);
    ASSERT_NE(m, nullptr) << last_error;
    for (uint8_t c = 0; c < 4; ++c)
        EXPECT_EQ(track_rows(track_of(*m, 0, c)), std::vector<TrackRow>(64));
    EXPECT_EQ(track_rows(track_of(*m, 1, 0)).at(5), (TrackRow{EFFECT_C, 7}));
    EXPECT_EQ(m->instruments[1].name, nullptr);
    EXPECT_EQ(m->instruments[1].samples[0].length, 0u);
}

// A pattern's packed length bounds its data whichever convention the tracker used; rows
// the data does not reach are empty, and the next pattern's bytes are not taken as cells.
TEST_F(S3m, PackedLengthEndsAPatternWithFewerRowEnds) {
    for (bool counts_itself : {false, true}) {
        SCOPED_TRACE(counts_itself ? "length counts itself" : "length counts the rows only");
        S3mSong song = small_song();
        song.patterns.resize(2);
        // Three row ends plus a flag byte and a volume byte make 5 packed bytes. The stored length
        // is 7 when it includes its own two bytes and 5 when it does not, and both must give the
        // same rows.
        song.patterns[0] = {.entries = {{.row = 1, .channel = 0, .volume = 11}},
                            .row_ends = 3,
                            .length_counts_itself = counts_itself};
        // File channel 2 is module channel 1. Bytes of this pattern taken for the first one would
        // show up there, which is why channel 1 of pattern 0 is checked to be empty.
        song.patterns[1].entries = {{.row = 0, .channel = 2, .volume = 22}};
        std::vector<uint8_t> bytes = write_s3m(song);
        ModulePtr m = load_bytes(bytes);
        ASSERT_NE(m, nullptr) << last_error;
        const std::vector<TrackRow> first = track_rows(track_of(*m, 0, 0));
        EXPECT_EQ(first.at(1), (TrackRow{EFFECT_C, 11}));
        EXPECT_EQ(std::count(first.begin(), first.end(), TrackRow{}), 63);
        EXPECT_EQ(track_rows(track_of(*m, 0, 1)), std::vector<TrackRow>(64));
        EXPECT_EQ(track_rows(track_of(*m, 1, 1)).at(0), (TrackRow{EFFECT_C, 22}));
    }
}

TEST_F(S3m, PackedLengthCutsACellShort) {
    // The length covers the flag byte and the note only: the instrument reads as empty.
    S3mPattern pattern{.packed = std::vector<uint8_t>{0x20, 0x40, 0x03, 0}, .stored_length = 2};
    S3mSong song = small_song();
    song.patterns[0] = pattern;
    ModulePtr m = load(song);
    ASSERT_NE(m, nullptr) << last_error;
    EXPECT_EQ(row_of(*m, 0, 0), (TrackRow{OP_NOTE, 48}));
}

TEST_F(S3m, PatternCutByTheEndOfTheFile) {
    // The header takes 96 bytes, one order 1 and two pointers 4, which makes 101 and is padded to
    // 112; the instrument's 80 bytes then end at 192.
    constexpr std::size_t pattern_start = 192;  // header, orders, pointers, one instrument
    S3mSong song = small_song();
    song.patterns[0].entries = {{.row = 0, .channel = 0, .volume = 1}};
    std::vector<uint8_t> bytes = write_s3m(song);
    ASSERT_EQ(s3m_packed_rows(song.patterns[0]).size(), 66u);
    // The file ends after 60 of the 66 packed bytes: inside the data.
    bytes.resize(pattern_start + 2 + 60);
    EXPECT_EQ(load_bytes(bytes), nullptr);
    EXPECT_STREQ(last_error, "Error loading pattern");

    // A file that ends where the shorter convention ends the data loads, the rest empty.
    song.patterns[0].row_ends = 10;
    song.patterns[0].length_counts_itself = true;
    bytes = write_s3m(song);
    bytes.resize(pattern_start + 2 + 12);
    ModulePtr m = load_bytes(bytes);
    ASSERT_NE(m, nullptr) << last_error;
    EXPECT_EQ(row_of(*m, 0, 0), (TrackRow{EFFECT_C, 1}));
}

TEST_F(S3m, FailuresAndTheirTexts) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* error;
    };
    const std::vector<uint8_t> good = write_s3m(small_song());
    auto cut = [&](std::size_t size) {
        return std::vector<uint8_t>(good.begin(), good.begin() + size);
    };
    S3mSong no_orders = small_song();
    no_orders.orders.clear();
    S3mSong no_channels = small_song();
    // A setting of 16 counts as unused, so no module channel remains.
    no_channels.channel_settings.fill(16);
    S3mSong no_instruments = small_song();
    no_instruments.instruments.clear();
    S3mSong panned = small_song();
    // Creates a zero-filled table, which is enough to have the writer store its 32 bytes; the
    // resize below leaves 31 of them.
    panned.panning.emplace();
    std::vector<uint8_t> short_panning = write_s3m(panned);
    short_panning.resize(96 + 1 + 4 + 31);
    std::vector<uint8_t> far_instrument = good;
    // Byte 96 is the single order, so the instrument pointer is at 97, low byte first. The value
    // 0x7FFF times 16 is offset 524272.
    far_instrument[97] = 0xFF;  // parapointer of the instrument, far past the end
    far_instrument[98] = 0x7F;
    // 16 channels of 4096 patterns are more tracks than 16 bits count; that is only found
    // where the track table is made, after the instruments were read.
    S3mSong too_many_tracks = small_song();
    // Sixteen channels times 4096 patterns is 65536, one more than a 16-bit count can hold. Absent
    // patterns keep the file small, and the single order leaves the instrument pointer at byte 97.
    for (uint8_t c = 0; c < 16; ++c) too_many_tracks.channel_settings[c] = c;
    too_many_tracks.patterns.resize(4096, S3mPattern{.absent = true});
    const std::vector<uint8_t> too_many = write_s3m(too_many_tracks);
    std::vector<uint8_t> too_many_far_instrument = too_many;
    too_many_far_instrument[97] = 0xFF;
    too_many_far_instrument[98] = 0x7F;
    // The cuts fall one byte short of a part: 95 for the header, 96 for the order, 100 for the
    // pointers and 191 for the instrument. A cut at 193 leaves one of the two bytes of the pattern
    // length. Of the two files with too many tracks, the one with the far instrument reports the
    // header error, which fixes the order of the checks.
    const Case cases[] = {
        {"header cut", cut(95), "Error loading header"},
        {"orders cut", cut(96), "Error loading header"},
        {"no orders", write_s3m(no_orders), "Error loading header"},
        {"parapointers cut", cut(100), "Error loading header"},
        {"panning cut", short_panning, "Error loading header"},
        {"instrument cut", cut(112 + 79), "Error loading header"},
        {"instrument past the end", far_instrument, "Error loading header"},
        {"no channels", write_s3m(no_channels), "Error allocating structure"},
        {"no instruments", write_s3m(no_instruments), "Error allocating structure"},
        {"too many tracks", too_many, "Error allocating structure"},
        {"too many tracks, instrument past the end", too_many_far_instrument,
         "Error loading header"},
        {"pattern past the end", cut(112 + 80 + 1), "Error loading pattern"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(load_bytes(c.bytes), nullptr) << c.what;
        EXPECT_STREQ(last_error, c.error) << c.what;
    }
}

TEST_F(S3m, EveryCorpusFileLoadsWithAllItsSampleData) {
    const auto files = corpus_files("s3m");
    if (files.empty()) GTEST_SKIP() << "corpus not found";
    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        // The store collects loads across files, so it is emptied before each one to let indices
        // start at 0.
        store_.loads.clear();
        ModulePtr m = load_bytes(read_file(path));
        ASSERT_NE(m, nullptr) << last_error;
        EXPECT_STREQ(m->format_name.get(), "Screamtracker 3.xx");
        EXPECT_GT(m->position_count, 0);
        std::size_t sampled = 0;
        for (const Instrument& instrument : m->instruments) {
            const SampleInfo& sample = instrument.samples[0];
            if (sample.length == 0) continue;
            // Samples reach the store in instrument order with empty ones left out, so a separate
            // counter follows the loads. The assertion stops before an index past the last load is
            // used.
            ASSERT_LT(sampled, store_.loads.size());
            const std::size_t frame = (sample.flags & SAMPLE_16BIT) != 0 ? 2 : 1;
            EXPECT_EQ(store_.loads[sampled].data.size(), sample.length * frame);
            ++sampled;
        }
        // Catches additional loads that belong to no instrument with a length.
        EXPECT_EQ(sampled, store_.loads.size());
    }
}

}  // namespace
