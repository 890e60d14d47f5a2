// UNI files of Composer 669 modules: every track holds the 64 stored rows whatever the
// pattern's break row, as converted files have always been laid out, and such files load.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "fixtures/byte_writer.h"
#include "fixtures/s669_writer.h"
#include "helpers/track_rows.h"
#include "loaded_dump.h"
#include "modlib/loader.h"
#include "modlib/module_check.h"
#include "program_runner.h"

namespace {

using Row = std::vector<uint8_t>;

constexpr std::size_t HEADER_SIZE = 497, RECORD_SIZE = 25, PATTERN_SIZE = 1536;
constexpr uint8_t OPCODE_NOTE = 1, OPCODE_INSTRUMENT = 2, OPCODE_VOLUME = 3 + 0xC;
constexpr uint8_t OPCODE_SPEED = 3 + 0xF;

// The track stream written out by hand: an entry per run of at most eight equal rows, its
// header the length with header and the repeats, then the terminator.
std::vector<uint8_t> encoded(const std::vector<Row>& rows) {
    std::vector<uint8_t> out;
    for (std::size_t i = 0; i < rows.size();) {
        std::size_t run = 1;
        while (run < 8 && i + run < rows.size() && rows[i + run] == rows[i]) ++run;
        out.push_back(static_cast<uint8_t>(((run - 1) << 5) | (rows[i].size() + 1)));
        out.insert(out.end(), rows[i].begin(), rows[i].end());
        i += run;
    }
    out.push_back(0);
    return out;
}

// One channel of a stored pattern: tempo and speed first, then notes, instruments and
// volumes of all 64 rows; 0xFE is the format's volume-only cell.
std::vector<uint8_t> expected_track(const uint8_t* pattern, int channel) {
    std::vector<Row> rows(64);
    rows[0] = {OPCODE_SPEED, 78, OPCODE_SPEED, 3};
    for (int r = 0; r < 64; ++r) {
        const uint8_t* cell = pattern + (r * 8 + channel) * 3;
        const int note = cell[0] >> 2;
        if (note < 62) {
            const int instrument = ((cell[0] & 3) << 4) | (cell[1] >> 4);
            rows[r].insert(rows[r].end(), {OPCODE_INSTRUMENT, static_cast<uint8_t>(instrument),
                                           OPCODE_NOTE, static_cast<uint8_t>(note + 24)});
        }
        if (note < 63 || cell[0] == 0xFE)
            rows[r].insert(rows[r].end(),
                           {OPCODE_VOLUME, static_cast<uint8_t>((cell[1] & 15) * 4)});
    }
    return encoded(rows);
}

uint32_t u32_at(const std::vector<uint8_t>& bytes, std::size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t{bytes[at + 3]} << 24;
}

// A 13-byte name without its trailing blanks and NULs; control bytes read as spaces.
std::string trimmed_name(const uint8_t* field) {
    std::string name(field, field + 13);
    while (!name.empty() && (static_cast<uint8_t>(name.back()) <= 32 || name.back() == '\xFF'))
        name.pop_back();
    for (char& c : name) c = static_cast<uint8_t>(c) < 32 ? ' ' : c;
    return name;
}

void put_text(ByteWriter& out, const std::string& text) {
    out.u16le(static_cast<uint16_t>(text.size())).text(text);
}

void put_sample(ByteWriter& out, uint32_t length, uint32_t loop_start, uint32_t loop_end) {
    const auto is_below = [](uint32_t a, uint32_t b) {
        return static_cast<int32_t>(a) < static_cast<int32_t>(b);
    };
    const uint32_t end = is_below(loop_end, length) ? loop_end : length;
    const bool loops = is_below(loop_start, loop_end) && loop_end != 0xFFFFF && end > loop_start;
    out.u16le(8363).u8(0).u8(64).u8(128).u32le(length).u32le(loop_start).u32le(end);
    out.u16le(loops ? SAMPLE_LOOP : 0).u16le(0);
}

// The UNI file the converter writes for a 669 module, worked out from the module's bytes:
// the record as the 669 loader fills it, its tracks folded in order of first appearance.
std::vector<uint8_t> expected_uni(const std::vector<uint8_t>& s669) {
    const uint8_t samples = s669[110], patterns = s669[111];
    std::vector<std::vector<uint8_t>> tracks;
    std::vector<uint16_t> slots;
    const std::size_t first_pattern = HEADER_SIZE + RECORD_SIZE * samples;
    for (int p = 0; p < patterns; ++p) {
        for (int c = 0; c < 8; ++c) {
            const auto track = expected_track(&s669[first_pattern + p * PATTERN_SIZE], c);
            const auto found = std::find(tracks.begin(), tracks.end(), track);
            slots.push_back(static_cast<uint16_t>(found - tracks.begin()));
            if (found == tracks.end()) tracks.push_back(track);
        }
    }
    const uint8_t* orders = &s669[113];
    const auto positions = std::find(orders, orders + 128, 255) - orders;
    ByteWriter out;
    out.text("UN04").u8(8).u16le(static_cast<uint16_t>(positions)).u16le(patterns);
    out.u16le(static_cast<uint16_t>(tracks.size())).u16le(samples).u8(6).u8(125);
    out.bytes(std::vector<uint8_t>(orders, orders + 128)).fill(128);
    for (int c = 0; c < 32; ++c) out.u8(c % 4 == 1 || c % 4 == 2 ? 255 : 0);
    out.u8(0).u16le(0);
    put_text(out, s669[0] == 'i' ? "669" : "Extended 669");
    out.u16le(0);
    for (int i = 0; i < samples; ++i) {
        const std::size_t record = HEADER_SIZE + RECORD_SIZE * i;
        out.u8(1).fill(208);
        put_text(out, trimmed_name(&s669[record]));
        put_sample(out, u32_at(s669, record + 13), u32_at(s669, record + 17),
                   u32_at(s669, record + 21));
    }
    for (int p = 0; p < patterns; ++p)
        out.u16le(static_cast<uint16_t>(std::min(s669[369 + p] + 1, 64)));
    for (const uint16_t slot : slots) out.u16le(slot);
    for (const auto& track : tracks) out.u16le(static_cast<uint16_t>(track.size())).bytes(track);
    std::size_t data = first_pattern + PATTERN_SIZE * patterns;
    for (int i = 0; i < samples; ++i) {
        const uint32_t length = u32_at(s669, HEADER_SIZE + RECORD_SIZE * i + 13);
        out.bytes(std::vector<uint8_t>(s669.begin() + static_cast<long>(data),
                                       s669.begin() + static_cast<long>(data + length)));
        data += length;
    }
    return out.take();
}

// Every kind of first cell byte, breaks before, at and past the last stored row, and rows
// behind a break that differ between otherwise equal patterns.
std::vector<S669Layout> crafted_songs() {
    S669Layout plain;
    plain.samples = {{"loop", 8, 2, 6}, {"plain", 4}, {"past", 4, 6, 9}, {"", 0}};
    plain.sample_data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    plain.patterns.resize(4);
    for (int row = 0; row < 62; ++row) {
        plain.patterns[0].set_note(row, row % 8, static_cast<uint8_t>(row),
                                   static_cast<uint8_t>(row % 4), static_cast<uint8_t>(row % 16));
    }
    const uint8_t specials[] = {0xF8, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF};
    for (int i = 0; i < 6; ++i) plain.patterns[0].set(62 + i / 4, i % 8, specials[i], 0x37);
    plain.patterns[1].break_row = 15;
    plain.patterns[1].set_note(40, 3, 10, 1, 9);
    plain.patterns[2].break_row = 15;
    plain.patterns[3].break_row = 0;
    plain.orders = {0, 1, 2, 3, 0};
    S669Layout extended = plain;
    extended.signature = "JN";
    extended.patterns[0].break_row = 200;
    return {plain, extended};
}

class ComposerUni : public ::testing::Test {
  protected:
    std::vector<uint8_t> converted(const std::filesystem::path& source) {
        const ProgramRun run =
            run_program(built_program("tunepack", "tunepack"), {source.string()}, output.path());
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        return read_file(output.path() / (source.stem().string() + ".UNI"));
    }

    TempDir inputs;
    TempDir output;
};

TEST_F(ComposerUni, EveryGenerated669ModuleConvertsToTheDescribedBytes) {
    const ProgramRun made = run_program(built_program("tools", "make_demo_s3m_xm_mtm_669_stm"),
                                        {inputs.path().string()}, inputs.path());
    ASSERT_EQ(made.status, 0) << made.err;
    std::vector<std::filesystem::path> sources = {inputs.path() / "composer.669"};
    const std::vector<S669Layout> songs = crafted_songs();
    for (std::size_t i = 0; i < songs.size(); ++i)
        sources.push_back(
            inputs.write("crafted" + std::to_string(i) + ".669", write_s669(songs[i])));
    for (const auto& source : sources) {
        SCOPED_TRACE(source.filename().string());
        EXPECT_EQ(converted(source), expected_uni(read_file(source)));
    }
}

// A converted 669 module of one pattern that breaks after row 31: the rows behind the break
// are stored in both tracks, one of them holds a note there.
std::vector<uint8_t> uni_with_64_row_tracks_and_a_31_row_pattern() {
    std::vector<Row> quiet(64), late(64);
    quiet[0] = late[0] = {OPCODE_SPEED, 78, OPCODE_SPEED, 3};
    late[50] = {OPCODE_INSTRUMENT, 0, OPCODE_NOTE, 48, OPCODE_VOLUME, 60};
    const std::vector<uint8_t> tracks[] = {encoded(quiet), encoded(late)};
    ByteWriter out;
    out.text("UN04").u8(8).u16le(1).u16le(1).u16le(2).u16le(1).u8(6).u8(125).fill(256);
    for (int c = 0; c < 32; ++c) out.u8(c % 4 == 1 || c % 4 == 2 ? 255 : 0);
    out.u8(0).u16le(0).u16le(3).text("669").u16le(0);
    out.u8(1).fill(208).u16le(4).text("drum");
    out.u16le(8363).u8(0).u8(64).u8(128).u32le(4).u32le(0).u32le(4).u16le(0).u16le(0);
    const uint16_t slots[] = {0, 0, 0, 1, 0, 0, 0, 0};
    out.u16le(31);
    for (const uint16_t slot : slots) out.u16le(slot);
    for (const auto& track : tracks) out.u16le(static_cast<uint16_t>(track.size())).bytes(track);
    return out.bytes({9, 8, 7, 6}).take();
}

TEST_F(ComposerUni, StoredFileWithTracksLongerThanTheirPatternLoads) {
    const std::vector<uint8_t> stored = uni_with_64_row_tracks_and_a_31_row_pattern();
    const auto source = inputs.write("stored.UNI", stored);
    EXPECT_EQ(converted(source), stored);

    unregister_all_loaders();
    register_all_loaders();
    RecordingStore store;
    ModulePtr m = load_module(source.c_str());
    unregister_all_loaders();
    ASSERT_NE(m, nullptr) << last_error;
    EXPECT_EQ(module_violation(*m), "");
    ASSERT_EQ(m->pattern_rows, std::vector<uint16_t>{31});
    // The track keeps its 64 rows and the note behind the break; the pattern plays 31.
    const std::vector<TrackRow> rows = track_rows(m->tracks[m->patterns[3]]);
    ASSERT_EQ(rows.size(), 64u);
    EXPECT_EQ(rows[50], (TrackRow{OPCODE_INSTRUMENT, 0, OPCODE_NOTE, 48, OPCODE_VOLUME, 60}));
    ASSERT_EQ(store.loads.size(), 1u);
    EXPECT_EQ(store.loads[0].data, (std::vector<uint8_t>{9, 8, 7, 6}));
}

}  // namespace
