/*
 * Checks the DSM loader with files put together from song, instrument and pattern blocks. Builders
 * make each block, the fixture writes and loads the list, and the tests compare the module record,
 * the decoded tracks and the data passed to the sample store. As the loader searches for blocks by
 * type, many tests vary the order, number or length of the blocks rather than single bytes.
 * Damaged files must give a null module and the error text of the part that failed.
 */
#include <gtest/gtest.h>

#include <string>

#include "fixtures/dsm_writer.h"
#include "helpers/track_rows.h"
#include "loader_fixture.h"
#include "loaders/loader_dsm.h"

namespace {

// Protracker effects follow each other as operations, so an effect is named by its distance from
// effect 0.
constexpr uint8_t EFFECT_8 = OP_PT_EFFECT_0 + 8;
constexpr uint8_t EFFECT_B = OP_PT_EFFECT_0 + 11;
constexpr uint8_t EFFECT_C = OP_PT_EFFECT_0 + 12;

// The counts are what the song block announces, not what the file holds. A test adds the matching
// blocks itself, or leaves some out to see the loader fail.
DsmSong song(uint16_t instruments, uint16_t patterns, uint16_t channels = 4) {
    DsmSong s;
    s.name = "DSIK song";
    s.orders = {0};
    s.instrument_count = instruments;
    s.pattern_count = patterns;
    s.channel_count = channels;
    return s;
}

DsmInstrument instrument(const char* name, std::vector<uint8_t> data) {
    DsmInstrument s;
    s.name = name;
    s.data = std::move(data);
    return s;
}

DsmBlock song_block(const DsmSong& s) {
    return {"SONG", dsm_song_body(s), {}};
}
DsmBlock inst_block(const DsmInstrument& s) {
    return {"INST", dsm_instrument_body(s), {}};
}
DsmBlock patt_block(const std::vector<DsmRow>& rows) {
    return {"PATT", dsm_pattern_body(rows), {}};
}

// One instrument, one empty pattern of four channels.
std::vector<DsmBlock> small_song() {
    // The pattern block is at index 2, where first_row_of replaces it.
    return {song_block(song(1, 1)), inst_block(instrument("bass", {1, 2, 3})), patt_block({})};
}

// Binds the DSM loader to the common fixture. Block lists are the unit of work here, since the
// order of blocks is part of what is tested.
class Dsm : public LoaderTest {
  protected:
    Dsm() : LoaderTest(loader_dsm) {}

    ModulePtr load(const std::vector<DsmBlock>& blocks) { return load_bytes(write_dsm(blocks)); }
    // Row 0 of channel 0 when that row holds one entry.
    TrackRow first_row_of(const DsmEntry& entry) {
        std::vector<DsmBlock> blocks = small_song();
        blocks[2] = patt_block({{entry}});
        ModulePtr m = load(blocks);
        // A failed load gives a row that equals none of the expected ones, as those hold
        // operations in pairs with their argument or nothing. The comparison then fails for that
        // case and the remaining cases still run, instead of a null module being used.
        if (m == nullptr) return {0xEE};
        return track_rows(m->tracks[0]).at(0);
    }
};

TEST_F(Dsm, TestWantsRiffAndTheDsmfForm) {
    using namespace std::string_literals;
    // The s suffix keeps the zero bytes, at which a plain C string would end. The first text is
    // split because a D directly after \xff would be read as another hex digit. The four size
    // bytes may hold anything, but all 12 bytes must be there.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"RIFF\xff\xff\xff\xff"
         "DSMF"s,
         true},
        {"RIFF\0\0\0\0DSMFSONG"s, true},
        {"RIFX\0\0\0\0DSMF"s, false},
        {"RIFF\0\0\0\0WAVE"s, false},
        {"RIFF\0\0\0\0DSM"s, false},
    };
    for (const auto& [text, accepted] : cases) {
        EXPECT_EQ(accepts(std::vector<uint8_t>(text.begin(), text.end())), accepted) << text.size();
    }
}

TEST_F(Dsm, SongHeaderFieldsReachTheRecord) {
    DsmSong s = song(1, 3);
    s.speed = 4;
    s.tempo = 140;
    // 254 and 255 are skipped and the list goes on behind them, so five stored orders leave three
    // positions.
    s.orders = {0, 255, 1, 254, 2};
    // Stored panning runs from 0 to 0x80 and is doubled with a limit of 255: 0x40 becomes 128,
    // 0x7F becomes 254 and 0x80 becomes 255. 0xA4 also ends at 255.
    s.panning = {0x00, 0x40, 0x7F, 0x80, 0xA4};
    ModulePtr m = load({song_block(s), inst_block(instrument("bass", {1})), patt_block({}),
                        patt_block({}), patt_block({})});
    ASSERT_NE(m, nullptr) << last_error;
    EXPECT_STREQ(m->song_name.get(), "DSIK song");
    EXPECT_STREQ(m->format_name.get(), "DSIK DSM-format");
    EXPECT_EQ(m->comment, nullptr);
    EXPECT_EQ(m->initial_speed, 4);
    EXPECT_EQ(m->initial_tempo, 140);
    EXPECT_EQ(m->channel_count, 4);
    EXPECT_EQ(m->pattern_count, 3);
    EXPECT_EQ(m->track_count, 12);
    ASSERT_EQ(m->position_count, 3);
    EXPECT_EQ(std::vector<uint8_t>(m->positions, m->positions + 3),
              (std::vector<uint8_t>{0, 1, 2}));
    EXPECT_EQ(std::vector<uint8_t>(m->channel_panning, m->channel_panning + 5),
              (std::vector<uint8_t>{0, 128, 254, 255, 255}));
    EXPECT_EQ(m->pattern_rows, (std::vector<uint16_t>{64, 64, 64}));
}

TEST_F(Dsm, UnknownBlocksAreReportedAndSkipped) {
    std::vector<DsmBlock> blocks = small_song();
    // An unknown block may even stand before the song. Its body repeats the first letter of SONG
    // and has to be passed over as a whole.
    blocks.insert(blocks.begin(), {"JUNK", std::vector<uint8_t>(10, 'S'), {}});
    // After the first insertion the song is at index 1, so this block lands between the song and
    // the instrument.
    blocks.insert(blocks.begin() + 2, {"ANNO", {1, 2, 3}, {}});
    testing::internal::CaptureStdout();
    ModulePtr m = load(blocks);
    // The captured text is fetched before the null check, because a failing ASSERT leaves the test
    // at once and would leave the capture running.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Skipping unknown block type JUNK\nSkipping unknown block type ANNO\n");
    ASSERT_NE(m, nullptr) << last_error;
    EXPECT_STREQ(m->song_name.get(), "DSIK song");
    EXPECT_EQ(store_.loads.at(0).data, (std::vector<uint8_t>{1, 2, 3}));
}

// The n-th pattern block becomes pattern n and the n-th instrument block instrument n,
// whatever their order; blocks beyond the announced counts are passed over.
TEST_F(Dsm, PatternAndInstrumentBlocksMayAlternate) {
    // The note goes on channel 1, so with two channels it appears on track pattern * 2 + 1.
    auto pattern_with_note = [](uint8_t note) {
        return patt_block({{DsmEntry{1, note, {}, {}, {}}}});
    };
    // Two patterns and two instruments are announced. The second song block with its counts of 9
    // changes nothing, and the pattern with note 30 is a third one and is left out. Notes are
    // stored one higher than they play, so 10 and 20 arrive as 9 and 19.
    ModulePtr m =
        load({song_block(song(2, 2, 2)), pattern_with_note(10),
              inst_block(instrument("first", {1})), song_block(song(9, 9)), pattern_with_note(20),
              pattern_with_note(30), inst_block(instrument("second", {2, 2}))});
    ASSERT_NE(m, nullptr) << last_error;
    EXPECT_EQ(track_rows(m->tracks[1]).at(0), (TrackRow{OP_NOTE, 9}));
    EXPECT_EQ(track_rows(m->tracks[3]).at(0), (TrackRow{OP_NOTE, 19}));
    // Channel 0 got no entry, yet its track still has all 64 rows.
    EXPECT_EQ(track_rows(m->tracks[0]), std::vector<TrackRow>(64));
    EXPECT_STREQ(m->instruments[0].name.get(), "first");
    EXPECT_STREQ(m->instruments[1].name.get(), "second");
    ASSERT_EQ(store_.loads.size(), 2u);
    EXPECT_EQ(store_.loads[1].data, (std::vector<uint8_t>{2, 2}));
}

TEST_F(Dsm, CellsAreTranslated) {
    struct Case {
        DsmEntry entry;
        TrackRow row;
    };
    using Command = std::pair<uint8_t, uint8_t>;
    // An entry lists channel, note, instrument, volume and command, where empty braces leave a
    // part out. That differs from a stored 0: volume 0 is written as an operation, a missing
    // volume is not. Notes and instruments count from 1, so 49 and 3 become 48 and 2. Volumes
    // above 64 are dropped. Panning command 8 is doubled, 0x40 to 0x80, with 0x80 limited to 0xFF
    // and 0xA4 dropped.
    const std::vector<Case> cases = {
        {{0, 49, 3, {}, {}}, {OP_INSTRUMENT, 2, OP_NOTE, 48}},
        {{0, 0, {}, {}, {}}, {OP_NOTE, 255}},  // note - 1 in 8 bits
        {{0, {}, 0, {}, {}}, {}},              // instrument 0 is none
        {{0, {}, {}, 64, {}}, {EFFECT_C, 64}},
        {{0, {}, {}, 0, {}}, {EFFECT_C, 0}},
        {{0, {}, {}, 65, {}}, {}},
        {{0, {}, {}, {}, Command{8, 0x40}}, {EFFECT_8, 0x80}},
        {{0, {}, {}, {}, Command{8, 0x80}}, {EFFECT_8, 0xFF}},
        {{0, {}, {}, {}, Command{8, 0xA4}}, {}},
        {{0, {}, {}, {}, Command{11, 0x90}}, {}},
        {{0, {}, {}, {}, Command{11, 0x10}}, {EFFECT_B, 0x10}},
        {{0, {}, {}, {}, Command{0, 0}}, {}},
        {{0, {}, {}, {}, Command{0, 0x37}}, {OP_PT_EFFECT_0, 0x37}},
        {{0, {}, {}, {}, Command{15, 6}}, {OP_PT_EFFECT_F, 6}},
        {{0, {}, {}, {}, Command{16, 6}}, {}},  // beyond the Protracker effects
        {{0, {}, {}, {}, Command{254, 6}}, {}},
        {{0, {}, {}, {}, Command{255, 6}}, {}},
        {{0, 13, 1, 32, Command{10, 0x0F}},
         {OP_INSTRUMENT, 0, OP_NOTE, 12, EFFECT_C, 32, OP_PT_EFFECT_0 + 10, 0x0F}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // Each case loads a whole file of its own, so no entry can affect another. The index
        // identifies the case on failure.
        EXPECT_EQ(first_row_of(cases[i].entry), cases[i].row) << "case " << i;
    }
}

TEST_F(Dsm, InstrumentHeadersBecomeSamples) {
    DsmInstrument looped = instrument("looped", {1, 2, 3, 4});
    // With both low bits set the sample is looped and signed; the plain instrument below has
    // neither and gets flags 0.
    looped.flags = 3;
    looped.volume = 40;
    looped.loop_start = 1;
    looped.loop_end = 3;
    looped.rate = 22050;
    DsmInstrument plain = instrument("", {5});
    plain.flags = 0;
    ModulePtr m =
        load({song_block(song(2, 1)), inst_block(looped), inst_block(plain), patt_block({})});
    ASSERT_NE(m, nullptr) << last_error;
    const SampleInfo& s0 = m->instruments[0].samples[0];
    EXPECT_STREQ(m->instruments[0].name.get(), "looped");
    EXPECT_EQ(s0.flags, SAMPLE_LOOP | SAMPLE_SIGNED);
    EXPECT_EQ(s0.volume, 40);
    EXPECT_EQ(s0.length, 4u);
    EXPECT_EQ(s0.loop_start, 1u);
    EXPECT_EQ(s0.loop_end, 3u);
    EXPECT_EQ(s0.c2spd, 22050);
    // An empty name is recorded as null, not as an empty string.
    EXPECT_EQ(m->instruments[1].name, nullptr);
    EXPECT_EQ(m->instruments[1].samples[0].flags, 0);
    ASSERT_EQ(store_.loads.size(), 2u);
    EXPECT_EQ(store_.loads[0].data, (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(store_.loads[1].data, (std::vector<uint8_t>{5}));
}

TEST_F(Dsm, ChannelsBeyondSixteenAreCut) {
    // 20 channels are announced and 16 kept. The note sits on channel 15, the last one kept, and
    // shows that the limit does not cost a usable channel. Note 1 is the lowest and becomes 0.
    ModulePtr m = load({song_block(song(1, 1, 20)), inst_block(instrument("a", {1})),
                        patt_block({{DsmEntry{15, 1, {}, {}, {}}}})});
    ASSERT_NE(m, nullptr) << last_error;
    EXPECT_EQ(m->channel_count, 16);
    EXPECT_EQ(track_rows(m->tracks[15]).at(0), (TrackRow{OP_NOTE, 0}));
}

TEST_F(Dsm, OrderCountStopsAtTheStoredOrders) {
    DsmSong s = song(1, 1);
    s.orders.assign(128, 0);
    // The stated count exceeds the 128 orders the block has room for, so the loader must stop at
    // 128 instead of reading on into the fields behind them.
    s.order_count = 300;
    ModulePtr m = load({song_block(s), inst_block(instrument("a", {1})), patt_block({})});
    ASSERT_NE(m, nullptr) << last_error;
    EXPECT_EQ(m->position_count, 128);
}

TEST_F(Dsm, OrdersNamingMissingPatternsAreDropped) {
    DsmSong s = song(1, 1);
    // One pattern exists, so order 1 names nothing and is removed, which leaves two positions.
    s.orders = {0, 1, 0};
    ModulePtr m = load({song_block(s), inst_block(instrument("a", {1})), patt_block({})});
    ASSERT_NE(m, nullptr) << last_error;
    EXPECT_EQ(m->position_count, 2);
}

TEST_F(Dsm, DamagedFilesFailWithTheirText) {
    std::vector<uint8_t> short_pattern_body = dsm_pattern_body({});
    // The body starts with two bytes, and each empty row adds one end byte.
    short_pattern_body.resize(2 + 63);  // 63 of the 64 row ends
    // A block length that would lead the search back to the song block.
    DsmBlock looping_song = song_block(song(1, 1));
    // In 32-bit arithmetic, adding 0xFFFFFFF0 is the same as going back 16 bytes. A search that
    // wrapped around could meet the same block again and again; the expected result is a header
    // error.
    looping_song.stored_length = 0xFFFFFFF0;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* error;
    };
    // The text tells which step gave up. A block that cannot be found is a header error, even when
    // it is the third instrument, while a block that is found but too short reports its own kind.
    // Zero instruments or channels fail later, when the structures are set up.
    const std::vector<Case> cases = {
        {"no blocks", write_dsm({}), "Error loading header"},
        {"first block not the song",
         write_dsm({inst_block(instrument("a", {1})), song_block(song(1, 1))}),
         "Error loading header"},
        {"short song header", write_dsm({{"SONG", std::vector<uint8_t>(100), {}}}),
         "Error loading header"},
        {"two of three instruments",
         write_dsm({song_block(song(3, 1)), inst_block(instrument("a", {1})), patt_block({}),
                    inst_block(instrument("b", {1}))}),
         "Error loading header"},
        {"short instrument header",
         write_dsm({song_block(song(1, 1)), {"INST", std::vector<uint8_t>(63), {}}}),
         "Error loading sampleinfo"},
        {"short pattern",
         write_dsm({song_block(song(1, 1)),
                    inst_block(instrument("a", {1})),
                    {"PATT", short_pattern_body, {}}}),
         "Error loading pattern"},
        {"length past the end",
         write_dsm({looping_song, inst_block(instrument("a", {1})), patt_block({})}),
         "Error loading header"},
        {"no instruments", write_dsm({song_block(song(0, 1)), patt_block({})}),
         "Error allocating structure"},
        {"no channels", write_dsm({song_block(song(1, 1, 0)), patt_block({})}),
         "Error allocating structure"},
    };
    for (const Case& c : cases) {
        // The null result and the text are both checked, so a file that fails for another reason
        // than the intended one is noticed.
        EXPECT_EQ(load_bytes(c.bytes), nullptr) << c.what;
        EXPECT_STREQ(last_error, c.error) << c.what;
    }
}

}  // namespace
