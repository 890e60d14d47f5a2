// Generated seeds for fuzz_player: small songs of the three trackers whose effects reach
// most of the replay routine (slides, vibrato, portamento, loops and jumps, delays, XM
// envelopes), converted to UNI as tunepack converts them.
#include <cstdio>
#include <memory>

#include "fixtures/mod_writer.h"
#include "fixtures/s3m_writer.h"
#include "fixtures/xm_writer.h"
#include "formats/module_formats.h"
#include "fuzz/seed_files.h"
#include "modlib/loader.h"
#include "uni/uni_writer.h"

namespace {

// unique_ptr skips its deleter for a null pointer, so a stream that failed to open needs no check
// before release.
struct FileClose {
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};

// Each byte is 29 above the one before, modulo 256: 0, 29, 58 up to 232 at index 8, then 261 wraps
// to 5. As 29 is odd, the pattern repeats only after 256 bytes.
std::vector<uint8_t> wave(size_t frames) {
    std::vector<uint8_t> bytes(frames);
    for (size_t i = 0; i < frames; ++i) bytes[i] = static_cast<uint8_t>(i * 29);
    return bytes;
}

// The module loaded from its file and written as UNI, without sample data (the routine
// never reads it); empty when the library refuses it.
std::vector<uint8_t> as_uni(std::vector<uint8_t> module_bytes) {
    // The stream reads the parameter's own buffer, which has to outlive it. It does, because the
    // vector is taken by value and locals are destroyed before parameters.
    std::unique_ptr<std::FILE, FileClose> in(
        fmemopen(module_bytes.data(), module_bytes.size(), "rb"));
    ModulePtr module = in ? load_module_from_file(in.get()) : nullptr;
    std::unique_ptr<std::FILE, FileClose> out(std::tmpfile());
    if (!module || !out || !write_uni(out.get(), *module)) return {};
    // The position after the last write serves as the file's size, so it has to be taken before
    // the rewind.
    std::vector<uint8_t> uni(static_cast<size_t>(std::ftell(out.get())));
    // A stream that was just written needs a repositioning call before it may be read; this one
    // also brings the read back to the first byte.
    std::rewind(out.get());
    if (std::fread(uni.data(), 1, uni.size(), out.get()) != uni.size()) return {};
    return uni;
}

std::vector<uint8_t> protracker_song() {
    ModSong song;
    song.song_length = 2;
    song.orders[1] = 1;
    song.patterns.assign(2, ModPattern(4));
    // A cell is period, sample, effect and parameter; period 0 starts no note. Effect 0xE keeps
    // its subcommand in the high nibble, so 0x93 retriggers every 3 ticks. Effect 0xF appears
    // twice because 0x03 sets the speed, while values from 0x20 up, such as 0x90, set the tempo.
    const ModCell cells[] = {{428, 1, 0x4, 0x47}, {0, 0, 0xA, 0x0F},   {320, 2, 0x3, 0x08},
                             {0, 0, 0x0, 0x37},   {214, 1, 0x7, 0x34}, {0, 0, 0xE, 0x93},
                             {0, 0, 0xE, 0x62},   {0, 0, 0xF, 0x03},   {0, 0, 0xE, 0xE2},
                             {856, 2, 0x9, 0x10}, {0, 0, 0xF, 0x90},   {0, 0, 0xD, 0x00}};
    // One cell per row fills rows 0 to 23 of both patterns: i = 30 puts cell 6 in pattern 1, row
    // 6, channel 2. As 12 divides 24, both patterns get the same cells.
    for (uint32_t i = 0; i < 48; ++i) song.patterns[i / 24 % 2].at(i % 24, i % 4) = cells[i % 12];
    // Row 30 lies past the rows filled above, so this replaces none of their cells.
    song.patterns[1].at(30, 0) = {0, 0, 0xB, 0x00};
    // MOD counts sample lengths and loops in 16-bit words, so 200 goes with 400 bytes, and the
    // loop starts at word 20 and runs for 100. The loop length of 1 in the second sample means no
    // loop.
    song.samples.push_back(ModSample{"loop", 200, 3, 64, 20, 100, wave(400)});
    song.samples.push_back(ModSample{"shot", 50, 0, 40, 0, 1, wave(100)});
    return write_mod(song);
}

std::vector<uint8_t> scream_song() {
    S3mSong song;
    // 254 is a marker that playback skips and 255 ends the list, so pattern 0 plays twice.
    song.orders = {0, 254, 0, 255};
    S3mPattern pattern;
    using Pair = std::array<uint8_t, 2>;
    // An entry is row, channel, note with instrument, volume, and command with info; {} leaves
    // that part out. Notes hold the octave in the high nibble and the semitone in the low one.
    // Commands count from 1 for A, so 17 is Q.
    pattern.entries = {{0, 0, Pair{0x40, 1}, uint8_t{48}, Pair{4, 0x0F}},  // D0F
                       {1, 1, Pair{0x52, 1}, {}, Pair{7, 0x20}},           // G20
                       {2, 0, {}, {}, Pair{8, 0x46}},                      // H46
                       {3, 1, Pair{0x3B, 1}, {}, Pair{9, 0x42}},           // I42
                       {4, 0, {}, {}, Pair{17, 0x13}},                     // Q13
                       {5, 1, {}, {}, Pair{19, 0xB1}},                     // SB1
                       {6, 0, Pair{254, 0}, {}, Pair{1, 0x03}},            // ^^ A03
                       {8, 1, Pair{0x60, 1}, {}, Pair{5, 0xF2}},           // EF2
                       {9, 0, {}, {}, Pair{20, 0x50}}};                    // T50
    song.patterns.push_back(pattern);
    S3mInstrument instrument;
    instrument.length = 300;
    instrument.loop_end = 300;
    instrument.flags = 1;
    instrument.data = wave(300);
    song.instruments.push_back(instrument);
    return write_s3m(song);
}

std::vector<uint8_t> fast_song() {
    XmSong song;
    song.orders = {0, 0};
    XmPattern pattern;
    pattern.rows = 16;
    // The volume column has its own commands: 0x40 sets volume 48, 0xC8 sets the panning, 0x65
    // slides down by 5 and 0xF4 is a tone portamento. Effects beyond 0x0F continue the letters
    // from G, so 0x14 is K and 0x1B is R. Note 97 is key off.
    pattern.entries = {{0, 0, {49, 1, 0x40, 0x04, 0x36}}, {1, 1, {61, 1, 0xC8, 0x01, 0x04}},
                       {2, 0, {97, 0, 0, 0, 0}},          {3, 1, {55, 1, 0xF4, 0x03, 0x10}},
                       {4, 0, {50, 1, 0x65, 0x14, 0x08}}, {5, 1, {0, 0, 0, 0x19, 0x21}},
                       {6, 0, {0, 0, 0, 0x1B, 0x32}},     {7, 1, {62, 1, 0, 0x0E, 0xD2}},
                       {8, 0, {0, 0, 0, 0x11, 0x08}},     {9, 1, {0, 0, 0, 0x0E, 0x61}}};
    song.patterns.push_back(pattern);
    XmInstrument instrument;
    XmSample sample;
    sample.length = 400;
    sample.loop_length = 300;
    sample.type = 2;  // ping-pong
    sample.relative_note = -3;
    sample.data = wave(400);
    instrument.samples.push_back(sample);
    // The last four numbers are sustain point, loop start, loop end and type. Type 7 turns on the
    // envelope, its sustain and its loop, here between points 1 and 2 (ticks 8 to 16); type 5
    // below leaves the sustain out.
    instrument.volume = XmEnvelope{{{0, 64}, {8, 20}, {16, 48}, {40, 0}}, {}, 1, 1, 2, 7};
    instrument.panning = XmEnvelope{{{0, 0}, {10, 64}}, {}, 0, 0, 1, 5};
    instrument.vibrato = {0, 4, 8, 16};
    instrument.fadeout = 0x400;
    song.instruments.push_back(instrument);
    return write_xm(song);
}

}  // namespace

int main(int argc, char** argv) {
    // Registration has to come first: the songs are loaded while the arguments of the next call
    // are built, before the command line is checked.
    register_all_loaders();
    return write_seed_files(argc, argv,
                            {{"protracker.uni", as_uni(protracker_song())},
                             {"scream.uni", as_uni(scream_song())},
                             {"fast.uni", as_uni(fast_song())}});
}
