// Writes one small module of each of the Ultra Tracker, Farandole, DSIK and MED formats
// (MED in both block formats), for the demo: no real files of these formats are at hand.
#include <filesystem>
#include <utility>
#include <vector>

#include "fixtures/demo_songs.h"
#include "fixtures/dsm_writer.h"
#include "fixtures/far_writer.h"
#include "fixtures/med_writer.h"
#include "fixtures/ult_writer.h"

namespace {

constexpr char PROGRAM[] = "make_demo_ult_far_dsm_med";

// Ultra Tracker: empty stretches are stored as repeated events.
std::vector<uint8_t> ult_track(int channel, int variation) {
    std::vector<uint8_t> track;
    for (int row = 0; row < DEMO_ROWS;) {
        const DemoNote n = demo_note(channel, row, variation);
        UltEvent event;
        // Notes are stored 23 lower, so demo note 48 becomes 25 and note 24 becomes 1. A row
        // without a note keeps the default event.
        if (n.note != 0) event = {static_cast<uint8_t>(n.note - 23), n.instrument, 0, 0, 0};
        if (n.note != 0 && channel == 1) {
            event.effects = 0xC0;  // bass at volume 40
            // 160 is volume 40 on a scale four times as fine (40 * 4).
            event.argument1 = 160;
        }
        int run = 1;
        // Only silence is merged. A row with a note fails the first test and keeps a run of 1,
        // while an empty row absorbs the empty rows after it and stops at the next note or the end
        // of the pattern. With notes on rows 0 and 4, row 0 is one event and rows 1 to 3 become a
        // single event repeated 3 times.
        while (n.note == 0 && row + run < DEMO_ROWS &&
               demo_note(channel, row + run, variation).note == 0)
            ++run;
        const std::vector<uint8_t> bytes =
            run > 1 ? ult_repeat(static_cast<uint8_t>(run), event) : ult_event(event);
        track.insert(track.end(), bytes.begin(), bytes.end());
        // The loop header has no increment: moving on by the run just written makes the repeat
        // counts of a track add up to exactly DEMO_ROWS.
        row += run;
    }
    return track;
}

std::vector<uint8_t> demo_ult() {
    UltSong song;
    song.title = "tunekit ultra demo";
    song.comment_lines = {"Two patterns, two samples,", "written by the toolkit itself."};
    const std::vector<uint8_t> lead = demo_wave(DemoWave::SQUARE, 64),
                               bass = demo_wave(DemoWave::SINE, 128);
    // The third and fourth numbers place each sample in the shared data: the lead fills 0 to 64,
    // the bass 64 to 192 (64 + 128). They hold only while the lead's bytes are stored first, as
    // they are below. Changing a wave's length means changing these ranges too.
    song.samples = {{"square lead", 0, 64, 0, 64, 200, 8, 8363},
                    {"sine bass", 0, 128, 64, 192, 240, 8, 8363}};
    song.orders = {0, 1, 0};
    song.channels = 2;
    song.patterns = 2;
    song.panning = {3, 12};
    // Tracks are grouped by channel, not by pattern: channel 0 of patterns 0 and 1, then channel 1
    // of both. The four tracks must match the channel and pattern counts set above.
    for (int channel = 0; channel < 2; ++channel) {
        for (int pattern = 0; pattern < 2; ++pattern)
            song.tracks.push_back(ult_track(channel, pattern));
    }
    song.sample_data = lead;
    song.sample_data.insert(song.sample_data.end(), bass.begin(), bass.end());
    return write_ult(song);
}

FarSample far_sample(uint8_t number, const char* name, std::vector<uint8_t> data) {
    FarSample s;
    s.number = number;
    s.name = name;
    // The length is read before the data is moved away; after the move the parameter's size can no
    // longer be relied on. The loop then covers the whole wave.
    s.loop_end = static_cast<uint32_t>(data.size());
    s.loop_mode = 8;
    s.data = std::move(data);
    return s;
}

// Farandole: two patterns of different lengths, speed set on the first row.
std::vector<uint8_t> demo_far() {
    FarSong song;
    song.song_name = "tunekit farandole demo";
    song.song_text = "Patterns of 64 and 32 rows.";
    song.speed = 5;
    song.panning = {3, 12, 8};
    song.orders = {0, 1, 0, 1};
    // Has to agree with the number of entries in the order list.
    song.song_length = 4;
    for (int p = 0; p < 2; ++p) {
        FarPattern pattern;
        // The break byte is two less than the number of rows: 62 gives 64 rows and 30 gives 32,
        // the lengths named in the song text.
        pattern.break_byte = static_cast<uint8_t>(p == 0 ? 62 : 30);
        const int rows = pattern.break_byte + 2;
        // The very last cell is set first, so the pattern's extent follows from its row count and
        // not from where its last note happens to fall.
        far_set_cell(pattern, rows - 1, FAR_CHANNELS - 1, {});
        for (int row = 0; row < rows; ++row) {
            for (int channel = 0; channel < 2; ++channel) {
                const DemoNote n = demo_note(channel, row, p);
                if (n.note != 0) {
                    far_set_cell(
                        pattern, row, channel,
                        {static_cast<uint8_t>(n.note - 35), static_cast<uint8_t>(n.instrument - 1),
                         static_cast<uint8_t>(channel == 0 ? 12 : 15), 0});
                }
            }
        }
        // Index 2 is channel 2 of row 0. The loop above fills channels 0 and 1 only, so no note is
        // overwritten.
        pattern.cells[2].effect = 0xF4;  // speed 4 on the first row, channel 2
        song.patterns.push_back(pattern);
    }
    song.samples = {far_sample(0, "square lead", demo_wave(DemoWave::SQUARE, 64)),
                    far_sample(1, "sine bass", demo_wave(DemoWave::SINE, 128))};
    return write_far(song);
}

DsmInstrument dsm_instrument(const char* name, std::vector<uint8_t> data, uint8_t volume) {
    DsmInstrument s;
    s.name = name;
    s.file_name = "DEMO.SAM";
    s.flags = 3;  // looped, signed
    s.volume = volume;
    s.loop_end = static_cast<uint32_t>(data.size());
    s.data = std::move(data);
    return s;
}

std::vector<DsmRow> dsm_rows(int variation) {
    // Every row exists from the start, so a silent row stays in the result as an empty list and
    // the row numbers hold.
    std::vector<DsmRow> rows(DEMO_ROWS);
    for (int row = 0; row < DEMO_ROWS; ++row) {
        for (uint8_t channel = 0; channel < 2; ++channel) {
            const DemoNote n = demo_note(channel, row, variation);
            if (n.note != 0) {
                rows[row].push_back(
                    {channel, static_cast<uint8_t>(n.note + 1), n.instrument, {}, {}});
            }
        }
    }
    // Added after the loop, this cell follows those of channels 0 and 1 and keeps row 0 in channel
    // order. It has no note or instrument, just a volume and a command.
    rows[0].push_back({2, {}, {}, 48, std::pair<uint8_t, uint8_t>{8, 0x40}});  // panning
    return rows;
}

// DSIK: the song block, then pattern and instrument blocks interleaved.
std::vector<uint8_t> demo_dsm() {
    DsmSong song;
    song.name = "tunekit dsik demo";
    song.orders = {0, 1, 255, 0};
    // These two counts must match the INST and PATT blocks passed to write_dsm. No block is given
    // a number, so its place among blocks of its own kind decides which pattern or instrument it
    // is.
    song.instrument_count = 2;
    song.pattern_count = 2;
    song.channel_count = 4;
    song.panning = {0x10, 0x70, 0x40, 0x40};
    return write_dsm(
        {{"SONG", dsm_song_body(song), {}},
         {"PATT", dsm_pattern_body(dsm_rows(0)), {}},
         {"INST",
          dsm_instrument_body(dsm_instrument("square lead", demo_wave(DemoWave::SQUARE, 64), 48)),
          {}},
         {"PATT", dsm_pattern_body(dsm_rows(1)), {}},
         {"INST",
          dsm_instrument_body(dsm_instrument("sine bass", demo_wave(DemoWave::SINE, 128), 64)),
          {}}});
}

// MED: a block of four tracks and one of two, so the second is widened.
std::vector<uint8_t> demo_med(bool mmd1) {
    MedSong song;
    song.mmd1 = mmd1;
    song.tempo = 33;
    song.play_sequence = {0, 1, 0};
    const std::vector<uint8_t> lead = demo_wave(DemoWave::SQUARE, 64),
                               bass = demo_wave(DemoWave::SINE, 128);
    // Loop lengths count two-byte words: 32 for the 64-byte lead and 64 for the 128-byte bass, so
    // both waves loop whole.
    song.samples = {{0, 32, lead, {}}, {0, 64, bass, {}}};
    // The two block formats number notes an octave apart: demo note 48 becomes 25 in MMD1 and 13
    // in MMD0. Demo notes must lie above the offset, since 0 means no note and anything lower
    // would wrap round in the 8-bit cast.
    const uint8_t note_offset = mmd1 ? 23 : 35;
    for (int b = 0; b < 2; ++b) {
        MedBlock block;
        block.tracks = static_cast<uint16_t>(b == 0 ? 4 : 2);
        // This is the number of the last line, not a count, hence the <= in the loop: 63 gives 64
        // rows.
        block.line = static_cast<uint16_t>(b == 0 ? 63 : 31);
        for (int row = 0; row <= block.line; ++row) {
            for (int track = 0; track < 2; ++track) {
                const DemoNote n = demo_note(track, row, b);
                if (n.note == 0) continue;
                const auto note = static_cast<uint8_t>(n.note - note_offset);
                med_set_cell(block, row, track,
                             mmd1 ? mmd1_cell(note, n.instrument, 0, 0)
                                  : mmd0_cell(note, n.instrument, 0, 0));
            }
        }
        const std::vector<uint8_t> volume =
            mmd1 ? mmd1_cell(0, 0, 0xC, 40) : mmd0_cell(0, 0, 0xC, 40);
        med_set_cell(block, 0, block.tracks - 1, volume);
        song.blocks.push_back(block);
    }
    return write_med(song);
}

}  // namespace

int main(int argc, char** argv) {
    // All five modules are built in memory as arguments, before write_demo_files looks at the
    // command line.
    return write_demo_files(PROGRAM, argc, argv,
                            {{"ultra.ult", demo_ult()},
                             {"farandole.far", demo_far()},
                             {"dsik.dsm", demo_dsm()},
                             {"mmd0.med", demo_med(false)},
                             {"mmd1.med", demo_med(true)}});
}
