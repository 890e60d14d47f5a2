// Writes a few small modules of the toolkit's own making (a 4-channel Protracker tune, an
// 8-channel one and an old 15-instrument one) for the demo and the whole-program tests.
#include <cmath>
#include <string>
#include <vector>

#include "fixtures/demo_songs.h"
#include "fixtures/mod_writer.h"

namespace {

// Builds three songs in memory from arithmetic alone, with no input files. `synthesize` makes the
// sample bytes, `looped` and `one_shot` wrap them as instruments, and `note` turns note numbers
// into pattern cells. Each song function combines these into a `ModSong`, which `main` encodes and
// hands over for writing. Cells refer to instruments by position in `samples`, counted from 1, so
// reordering that list changes what every pattern plays.
constexpr double PI = 3.14159265358979323846;

enum Wave { SQUARE, SAW, SINE, NOISE };

// One period of the wave repeated to `words` words, 8-bit signed.
std::vector<uint8_t> synthesize(Wave wave, uint16_t words, uint32_t period, double decay) {
    // `period` counts bytes, not words, and must not be 0, even for NOISE, which ignores the
    // resulting phase.
    std::vector<uint8_t> data(words * 2u);
    // The fixed seed restarts with each call, so repeated builds give identical noise.
    uint32_t noise = 0x1234567;
    for (std::size_t i = 0; i < data.size(); ++i) {
        const double phase = static_cast<double>(i % period) / period;
        double value = 0;
        switch (wave) {
            case SQUARE:
                value = phase < 0.5 ? 0.6 : -0.6;
                break;
            case SAW:
                value = 1.6 * phase - 0.8;
                break;
            case SINE:
                value = 0.9 * std::sin(2 * PI * phase);
                break;
            case NOISE:
                noise = noise * 1103515245u + 12345u;
                value = static_cast<double>((noise >> 16) & 0xFF) / 128.0 - 1.0;
                break;
        }
        // The level falls to e^-decay by the end: a decay of 6 leaves about 0.25%, while 0 keeps
        // it constant.
        value *= std::exp(-decay * static_cast<double>(i) / static_cast<double>(data.size()));
        // No wave exceeds 1.0 in magnitude, so the rounded value stays within -127..127 and fits
        // the signed byte.
        data[i] = static_cast<uint8_t>(static_cast<int8_t>(std::lround(value * 127)));
    }
    return data;
}

// The loop spans the whole sample, so `period` should divide `words * 2`, or the wrap clicks: 64
// words with period 32 hold exactly four cycles. Decay is 0 because a fading loop would jump in
// level at each repeat.
ModSample looped(const char* name, Wave wave, uint16_t words, uint32_t period, uint8_t volume) {
    return ModSample{name, words, 0, volume, 0, words, synthesize(wave, words, period, 0)};
}

// A loop length of one word is Protracker's mark for a sample that does not repeat.
ModSample one_shot(const char* name, Wave wave, uint16_t words, uint32_t period, double decay) {
    return ModSample{name, words, 0, 64, 0, 1, synthesize(wave, words, period, decay)};
}

ModCell note(uint8_t number, uint8_t instrument, uint8_t effect = 0, uint8_t data = 0) {
    return ModCell{protracker_period(number), instrument, effect, data};
}

// Notes of a minor pentatonic run, numbered as the loaders number them (48 = period 428).
constexpr uint8_t MELODY[] = {48, 51, 53, 55, 58, 60, 58, 55};

void fill_groove(ModPattern& pattern, int variation) {
    for (uint32_t row = 0; row < 64; ++row) {
        // The bass steps through 36, 41 and 46, changing every 16 rows: variation 1 at row 16
        // gives (1 + 1) % 3 * 5 = 10, so note 46.
        if (row % 8 == 0)
            pattern.at(row, 0) = note(static_cast<uint8_t>(36 + (row / 16 + variation) % 3 * 5), 2);
        if (row % 4 == 0) pattern.at(row, 1) = note(60, 3, 0xC, row % 8 == 0 ? 48 : 24);
        if (row % 2 == 0) {
            pattern.at(row, 2) = note(MELODY[(row / 2 + variation) % 8], 1, 0x4, 0x34);  // vibrato
        }
        if (row % 16 == 8)
            pattern.at(row, 3) = note(MELODY[row / 16 % 8], 4, 0x0, 0x37);  // arpeggio
    }
    // Must follow the loop, which has already put a vibrato note in this cell.
    pattern.at(32, 2) = note(63, 1, 0x3, 0x08);    // tone portamento
    pattern.at(48, 3) = ModCell{0, 0, 0xA, 0x04};  // volume slide down
}

ModSong four_channel_song() {
    ModSong song;
    song.name = "tunekit demo groove";
    song.song_length = 4;
    song.orders = {0, 1, 0, 2};
    song.samples = {looped("square lead", SQUARE, 32, 64, 40), looped("saw bass", SAW, 64, 128, 56),
                    one_shot("noise hat", NOISE, 600, 1, 6),
                    looped("sine pad", SINE, 128, 256, 32)};
    for (int variation = 0; variation < 3; ++variation) {
        song.patterns.emplace_back(4);
        fill_groove(song.patterns.back(), variation);
    }
    // Only the effect fields are set, keeping the bass note already in this cell.
    song.patterns[0].at(0, 0).effect = 0xF;  // speed 5
    song.patterns[0].at(0, 0).data = 5;
    song.patterns[2].at(63, 1) = ModCell{0, 0, 0xB, 0};  // jump back to the start
    return song;
}

ModSong eight_channel_song() {
    ModSong song;
    song.name = "tunekit demo chords";
    song.signature = "8CHN";
    song.channels = 8;
    song.song_length = 2;
    song.orders = {0, 1};
    song.samples = {looped("organ", SINE, 64, 32, 48), looped("reed", SQUARE, 64, 32, 30)};
    constexpr uint8_t CHORDS[2][4] = {{48, 51, 55, 58}, {46, 50, 53, 57}};
    for (int p = 0; p < 2; ++p) {
        ModPattern pattern(8);
        for (uint32_t row = 0; row < 64; row += 16) {
            for (uint32_t voice = 0; voice < 8; ++voice) {
                // Voices 4 to 7 double the chord an octave up on instrument 2. With p = 1, row 32
                // and voice 5, chord 0 gives 51 + 12 = 63.
                const uint8_t pitch =
                    static_cast<uint8_t>(CHORDS[(p + row / 32) % 2][voice % 4] + (voice / 4) * 12);
                pattern.at(row, voice) = note(pitch, static_cast<uint8_t>(1 + voice / 4));
            }
        }
        song.patterns.push_back(pattern);
    }
    return song;
}

ModSong fifteen_instrument_song() {
    ModSong song;
    song.name = "tunekit old style";
    // The 15-instrument format has no signature field.
    song.signature.clear();
    song.song_length = 1;
    song.restart = 120;
    song.samples = {looped("pulse", SQUARE, 16, 16, 50), one_shot("kick", SINE, 800, 200, 4)};
    ModPattern pattern(4);
    for (uint32_t row = 0; row < 64; row += 4) {
        pattern.at(row, 0) = note(row % 16 == 0 ? 36 : 43, 2);
        // The last `row` is 60, so `row + 2` stays inside the 64-row pattern.
        pattern.at(row + 2, 1) = note(MELODY[row / 4 % 8], 1, 0x1, 0x02);  // slide up
    }
    song.patterns.push_back(pattern);
    return song;
}

}  // namespace

int main(int argc, char** argv) {
    return write_demo_files("make_demo_mods", argc, argv,
                            {{"groove.mod", write_mod(four_channel_song())},
                             {"chords.mod", write_mod(eight_channel_song())},
                             {"old style.mod", write_mod15(fifteen_instrument_song())}});
}
