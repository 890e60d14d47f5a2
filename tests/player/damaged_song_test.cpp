// Songs that passed no loader's checks, built straight as views: the routine plays them
// without reading outside them, with the tracker's or a safe behaviour.
#include <gtest/gtest.h>

#include <vector>

#include "modlib/track.h"
#include "player/player.h"

namespace {

// One channel's track: each row's operations as opcode, argument pairs.
Track make_track(const std::vector<std::vector<uint8_t>>& rows) {
    // The writer is shared state with no handle, so tracks are built one at a time, and finish
    // must come before free. A row without bytes still gets its row end and counts as an empty
    // row.
    EXPECT_TRUE(track_writer_init());
    track_reset();
    for (const auto& row : rows) {
        for (uint8_t byte : row) track_put_byte(byte);
        track_end_row();
    }
    Track track = track_finish();
    track_writer_free();
    return track;
}

// Owns the storage that its view points into. The view holds raw pointers, so a Song must outlive
// any player started on it, a copy's view would still point into the source, and a test that
// assigns one of the vectors sets the matching view pointer again.
struct Song {
    std::vector<uint8_t> positions{0};
    std::vector<uint16_t> patterns{0};
    // One pattern of four rows; at the initial speed of 2 set below, a song that ends normally
    // lasts 4 * 2 = 8 ticks.
    std::vector<uint16_t> rows{4};
    std::vector<Track> tracks;
    std::vector<const uint8_t*> track_bytes;
    SongSample sample{8363, 0, 64, 128, 1000, 0, 1000, 8, 0};
    std::vector<SongInstrument> instruments{SongInstrument{}};
    SongView view{};

    explicit Song(std::vector<Track> channel_tracks) : tracks(std::move(channel_tracks)) {
        for (const Track& t : tracks) track_bytes.push_back(t.data());
        instruments[0].sample_count = 1;
        // Points at the member itself, so a test can still change song.sample after construction
        // and the player sees the change.
        instruments[0].samples = &sample;
        view.channel_count = 1;
        view.position_count = static_cast<uint16_t>(positions.size());
        view.pattern_count = 1;
        view.track_count = static_cast<uint16_t>(tracks.size());
        view.instrument_count = 1;
        view.initial_speed = 2;
        view.initial_tempo = 125;
        view.positions = positions.data();
        view.patterns = patterns.data();
        view.pattern_rows = rows.data();
        view.tracks = track_bytes.data();
        view.instruments = instruments.data();
        view.format_name = "Protracker";
        view.hints = song_hints_default(view.position_count);
    }
};

// Returns the number of ticks played, or 0 when the start is refused. The default limit of 100
// lies well above the 8 or 24 ticks of the four-row songs, so a song that failed to end would show
// as a wrong count instead of a hang.
uint32_t play(const SongView& view, Player& player, uint32_t ticks = 100) {
    if (!player_start(player, view, PlayerSettings{0, 0})) return 0;
    return player_run(player, ticks);
}

TEST(DamagedSong, HeadsThatCannotPlayAreRefused) {
    Song song({make_track({{}})});
    Player player;
    song.view.channel_count = 0;
    EXPECT_FALSE(player_start(player, song.view, PlayerSettings{0, 0}));
    song.view.channel_count = 33;
    EXPECT_FALSE(player_start(player, song.view, PlayerSettings{0, 0}));
    song.view.channel_count = 1;
    song.view.position_count = 0;
    EXPECT_FALSE(player_start(player, song.view, PlayerSettings{0, 0}));
    // The last start was refused, so there is nothing to play and the tick reports the end at
    // once.
    EXPECT_FALSE(player_tick(player));
}

TEST(DamagedSong, SpeedAndTempoZeroPlayAtTheDefaults) {
    Song song({make_track({{}, {}, {}, {}})});
    song.view.initial_speed = 0;
    song.view.initial_tempo = 0;
    Player player;
    // Four rows at the default speed of 6 make 24 ticks, although the view says speed 0.
    EXPECT_EQ(play(song.view, player), 4u * 6);
    EXPECT_EQ(player.tempo, 125);
}

// Each bad row is followed by three empty ones, and the full 8 ticks show that it neither stops
// the song nor changes its speed. In the expectations -1 means that the channel never got a note
// or instrument. An instrument beyond the table is still recorded beside its note, but sounds at
// volume 0. An unknown opcode ends the reading of its row: the instrument before it counts, the
// note after it does not.
TEST(DamagedSong, NumbersBeyondTheSongAreSilentOrIgnored) {
    struct Case {
        const char* what;
        std::vector<uint8_t> row;
        int16_t note;
        int16_t instrument;
    };
    const Case cases[] = {
        {"an instrument beyond the song", {OP_INSTRUMENT, 7, OP_NOTE, 48}, 48, 7},
        {"a note beyond the pitch tables", {OP_INSTRUMENT, 0, OP_NOTE, 200}, -1, 0},
        {"an opcode the stream does not have", {OP_INSTRUMENT, 0, 99, 1, OP_NOTE, 48}, -1, 0},
        {"speed and tempo 0", {OP_S3M_SET_SPEED, 0, OP_PT_EFFECT_F, 0}, -1, -1},
    };
    for (const Case& c : cases) {
        Song song({make_track({c.row, {}, {}, {}})});
        Player player;
        EXPECT_EQ(play(song.view, player), 8u) << c.what;
        EXPECT_EQ(player.channels[0].note, c.note) << c.what;
        EXPECT_EQ(player.channels[0].instrument, c.instrument) << c.what;
        EXPECT_EQ(player.channels[0].out_volume, 0) << c.what;
    }
}

TEST(DamagedSong, PatternsAndTracksBeyondTheTablesPlayEmpty) {
    Song song({make_track({{OP_INSTRUMENT, 0, OP_NOTE, 48}})});
    song.positions = {5};  // pattern 5 of a song of one
    // The view keeps its own pointer to the positions, so it is set again after the vector is
    // assigned.
    song.view.positions = song.positions.data();
    Player player;
    // A missing pattern has no row count to read and plays as 64 empty rows, 128 ticks at speed 2,
    // which is why the limit is raised from 100.
    EXPECT_EQ(play(song.view, player, 1000), 64u * 2);
    EXPECT_EQ(player.channels[0].note, -1);

    Song other({make_track({{OP_INSTRUMENT, 0, OP_NOTE, 48}})});
    other.patterns = {3};  // track 3 of a song of one
    other.view.patterns = other.patterns.data();
    // Here the pattern exists and only its track is missing, so the song keeps the pattern's own
    // four rows. The player is reused, and starting it again clears what the first song left.
    EXPECT_EQ(play(other.view, player), 4u * 2);
    EXPECT_EQ(player.channels[0].note, -1);
}

TEST(DamagedSong, ASampleWithoutDataIsSilent) {
    Song song({make_track({{OP_INSTRUMENT, 0, OP_NOTE, 48}, {}, {}, {}})});
    // The note is still recorded on the channel; only the volume tells that there is no sample to
    // play.
    song.sample.handle = -1;
    Player player;
    ASSERT_TRUE(player_start(player, song.view, PlayerSettings{0, 0}));
    ASSERT_TRUE(player_tick(player));
    EXPECT_EQ(player.channels[0].note, 48);
    EXPECT_EQ(player.channels[0].out_volume, 0);
}

TEST(DamagedSong, FuzzFindingTonePortamentoToAnInstrumentWithoutTheSample) {
    // A tone portamento whose row names an instrument beyond the table read the sample the
    // instrument took away from the channel.
    Song song({make_track({{OP_INSTRUMENT, 0, OP_NOTE, 48},
                           {OP_INSTRUMENT, 5, OP_NOTE, 50, OP_PT_EFFECT_0 + PT_PORTAMENTO, 8},
                           {},
                           {}})});
    Player player;
    EXPECT_EQ(play(song.view, player), 4u * 2);
    // Instrument 5 leaves the channel without a sample, and the portamento in the same row has to
    // cope with the null pointer on its ticks.
    EXPECT_EQ(player.channels[0].sample, nullptr);
}

TEST(DamagedSong, BrokenEnvelopesStayWithinTheirPoints) {
    struct Case {
        const char* what;
        uint8_t count;
        std::vector<SongEnvelopePoint> points;
        uint8_t sustain;
        uint8_t loop_start;
        uint8_t loop_end;
    };
    const Case cases[] = {
        {"no points", 0, {}, 0, 0, 0},
        {"more points than the table", 200, {{0, 256}, {5, 0}}, 0, 0, 0},
        {"positions out of order", 3, {{10, 256}, {2, 128}, {1, 64}}, 0, 2, 1},
        {"sustain and loop beyond the points", 2, {{0, 256}, {4, 64}}, 9, 7, 11},
        {"values beyond 256", 2, {{0, 4000}, {4, 60000}}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Row 1 holds note 96, XM's key off 97 in the loaders' numbering from 0, so the envelope
        // is run both while the note is held and in its release with fadeout.
        Song song({make_track({{OP_INSTRUMENT, 0, OP_NOTE, 48}, {OP_NOTE, 96}, {}, {}})});
        song.view.module_flags = SONG_FLAG_XM | SONG_FLAG_LINEAR;
        song.sample.c2spd = 128;
        SongEnvelope& envelope = song.instruments[0].volume_envelope;
        envelope = SongEnvelope{ENVELOPE_ON | ENVELOPE_SUSTAIN | ENVELOPE_LOOP,
                                c.count,
                                c.sustain,
                                c.loop_start,
                                c.loop_end,
                                {}};
        // Only the listed points are copied and the others stay zero. The count is set apart from
        // them, so it can claim 200 points where two are filled in.
        for (std::size_t i = 0; i < c.points.size(); ++i) envelope.points[i] = c.points[i];
        song.instruments[0].volume_fadeout = 4096;
        Player player;
        ASSERT_TRUE(player_start(player, song.view, PlayerSettings{0, 0})) << c.what;
        while (player_tick(player)) EXPECT_LE(player.channels[0].out_volume, 64) << c.what;
        EXPECT_EQ(player.tick, 8u) << c.what;
    }
}

TEST(DamagedSong, FuzzFindingEnvelopeLoopIntoALongSlopeOfHugeValues) {
    // A loop that sent the envelope far into a slope between 16-bit values overflowed the
    // interpolation's 32 bits.
    Song song({make_track({{OP_INSTRUMENT, 0, OP_NOTE, 48}, {}, {}, {}})});
    song.view.module_flags = SONG_FLAG_XM | SONG_FLAG_LINEAR;
    song.sample.c2spd = 128;
    SongEnvelope& envelope = song.instruments[0].volume_envelope;
    // The loop goes from point 2, at position 2, back to point 1, at position 60150. That lies
    // 60148 into the slope from point 2 to point 3, and 60148 * 65343 = 3930250764 is more than a
    // signed 32-bit number holds. The sustain index 9 has no effect, as the sustain flag is not
    // set.
    envelope = SongEnvelope{ENVELOPE_ON | ENVELOPE_LOOP, 4, 9, 1, 2, {}};
    const SongEnvelopePoint points[] = {{0, 0}, {60150, 0}, {2, 0}, {65535, 65343}};
    for (std::size_t i = 0; i < 4; ++i) envelope.points[i] = points[i];
    Player player;
    ASSERT_TRUE(player_start(player, song.view, PlayerSettings{0, 0}));
    while (player_tick(player)) EXPECT_LE(player.channels[0].out_volume, 64);
    EXPECT_EQ(player.tick, 8u);
}

}  // namespace
