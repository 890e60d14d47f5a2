// Writes the songs the DOSBox comparison of TUNEPLAY.EXE measures, one each of Protracker
// MOD, Scream Tracker 3 and Fast Tracker 2 XM: one channel strikes a looped sine every four
// rows and silences it on the fourth, so every note starts out of silence (a clear onset)
// and holds one pitch for three rows. A bar of silence opens the song, so that the first
// note sounds after the card's output has settled. A fourth song carries more sample data
// than the Ultrasound's memory holds. The channel is panned hard left in all
// three, so the Ultrasound's level can be judged on DOSBox, whose Ultrasound does not pan. The
// notes climb and the volumes step down, so a wrong pitch or volume in either player shows on the
// note where it happens. Usage: make_measured_songs <folder>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "fixtures/demo_songs.h"
#include "fixtures/mod_writer.h"
#include "fixtures/s3m_writer.h"
#include "fixtures/xm_writer.h"

namespace {

constexpr int ROWS_PER_NOTE = 4;
constexpr int NOTES = 64 / ROWS_PER_NOTE - 1;  // after the opening bar
constexpr int WAVE_PERIOD = 32;                // frames of one cycle of the sine
constexpr int WAVE_CYCLES = 64;
constexpr uint8_t FIRST_NOTE = 36;  // C in the loaders' numbering, Protracker period 856
constexpr double PI = 3.14159265358979323846;

// Up by two semitones each note, over two octaves and a bit.
uint8_t note_of(int index) {
    return static_cast<uint8_t>(FIRST_NOTE + (index * 2) % 30);
}

uint8_t volume_of(int index) {
    constexpr std::array<uint8_t, 4> VOLUMES = {64, 48, 32, 56};
    return VOLUMES[static_cast<std::size_t>(index) % VOLUMES.size()];
}

std::vector<int16_t> sine(int amplitude) {
    std::vector<int16_t> wave(WAVE_PERIOD * WAVE_CYCLES);
    for (std::size_t i = 0; i < wave.size(); ++i) {
        wave[i] = static_cast<int16_t>(
            std::lround(amplitude * std::sin(2 * PI * static_cast<double>(i) / WAVE_PERIOD)));
    }
    return wave;
}

std::vector<uint8_t> sine8() {
    std::vector<uint8_t> bytes;
    for (int16_t value : sine(100))
        bytes.push_back(static_cast<uint8_t>(static_cast<int8_t>(value)));
    return bytes;
}

ModSong mod_song() {
    ModSong song;
    song.name = "measured mod";
    ModPattern pattern(4);
    for (int n = 0; n < NOTES; ++n) {
        const auto row = static_cast<uint32_t>((n + 1) * ROWS_PER_NOTE);
        pattern.at(row, 0) = ModCell{protracker_period(note_of(n)), 1, 0xC, volume_of(n)};
        pattern.at(row + ROWS_PER_NOTE - 1, 0) = ModCell{0, 0, 0xC, 0};
    }
    song.patterns.push_back(pattern);
    ModSample sample;
    sample.name = "sine";
    sample.data = sine8();
    sample.length_words = static_cast<uint16_t>(sample.data.size() / 2);
    sample.repeat_start = 0;
    sample.repeat_length = sample.length_words;
    song.samples.push_back(sample);
    return song;
}

constexpr uint8_t S3M_HARD_LEFT = 0x20;  // bit 5: the low nibble is a pan, 0 = left

// Scream Tracker 3 notes: high nibble the octave, low nibble the semitone.
uint8_t s3m_note(uint8_t note) {
    return static_cast<uint8_t>((note / 12) << 4 | note % 12);
}

S3mSong s3m_song() {
    S3mSong song;
    song.title = "measured s3m";
    song.orders = {0};
    song.sample_format = 1;
    song.panning = std::array<uint8_t, 32>{};
    for (uint8_t& pan : *song.panning) pan = S3M_HARD_LEFT;
    S3mPattern pattern;
    for (int n = 0; n < NOTES; ++n) {
        const auto row = static_cast<uint8_t>((n + 1) * ROWS_PER_NOTE);
        S3mEntry strike{row, 0, std::array<uint8_t, 2>{s3m_note(note_of(n)), 1}, volume_of(n), {}};
        S3mEntry silence{static_cast<uint8_t>(row + ROWS_PER_NOTE - 1), 0, {}, uint8_t{0}, {}};
        pattern.entries.push_back(strike);
        pattern.entries.push_back(silence);
    }
    song.patterns.push_back(pattern);
    S3mInstrument sample;
    sample.name = "sine";
    sample.data = sine8();
    sample.length = static_cast<uint32_t>(sample.data.size());
    sample.loop_end = sample.length;
    sample.flags = 1;
    song.instruments.push_back(sample);
    return song;
}

// Fast Tracker 2 keeps the differences between neighbouring values; 16 bits here, so the
// 16-bit paths of both cards are measured too.
std::vector<uint8_t> delta16(const std::vector<int16_t>& wave) {
    std::vector<uint8_t> bytes;
    int16_t previous = 0;
    for (int16_t value : wave) {
        const auto delta = static_cast<uint16_t>(value - previous);
        bytes.push_back(static_cast<uint8_t>(delta));
        bytes.push_back(static_cast<uint8_t>(delta >> 8));
        previous = value;
    }
    return bytes;
}

constexpr uint8_t XM_SET_VOLUME = 0x10;  // volume column 0x10..0x50: volume 0..64

XmSong xm_song() {
    XmSong song;
    song.name = "measured xm";
    song.orders = {0};
    XmPattern pattern;
    for (int n = 0; n < NOTES; ++n) {
        const auto row = static_cast<uint16_t>((n + 1) * ROWS_PER_NOTE);
        const auto volume = static_cast<uint8_t>(XM_SET_VOLUME + volume_of(n));
        pattern.entries.push_back(
            XmEntry{row, 0, {static_cast<uint8_t>(note_of(n) + 1), 1, volume, 0, 0}});
        pattern.entries.push_back(XmEntry{
            static_cast<uint16_t>(row + ROWS_PER_NOTE - 1), 0, {0, 0, XM_SET_VOLUME, 0, 0}});
    }
    song.patterns.push_back(pattern);
    XmSample sample;
    sample.name = "sine";
    sample.data = delta16(sine(100 * 256));
    sample.length = static_cast<uint32_t>(sample.data.size());
    sample.loop_length = sample.length;
    sample.type = 0x11;  // forward loop, 16-bit
    sample.panning = 0;
    XmInstrument instrument;
    instrument.name = "sine";
    instrument.samples.push_back(sample);
    song.instruments.push_back(instrument);
    return song;
}

// Five samples of 128 KiB: a bank of the Ultrasound's memory holds one, and it has four.
ModSong big_mod_song() {
    constexpr uint16_t LONGEST_WORDS = 0xFFFF;
    constexpr int SAMPLES = 5;
    ModSong song = mod_song();
    song.name = "measured big";
    ModSample sample = song.samples[0];
    sample.length_words = LONGEST_WORDS;
    sample.repeat_length = LONGEST_WORDS;
    sample.data.resize(std::size_t{LONGEST_WORDS} * 2);
    for (std::size_t i = WAVE_PERIOD * WAVE_CYCLES; i < sample.data.size(); ++i)
        sample.data[i] = sample.data[i % (WAVE_PERIOD * WAVE_CYCLES)];
    song.samples.assign(SAMPLES, sample);
    return song;
}

// A song whose tables are large: `instruments` instrument slots, the first `used` of them
// short looped samples and the rest empty (as a tracker saves unused slots), and `patterns`
// patterns on `channels` channels (up to 16), each pattern striking the next instruments, so
// the near tables the DOS player keeps (instruments, samples, pattern tables) are as big
// as a full Scream Tracker 3 song's, and it plays for minutes.
struct WideSong {
    const char* title;
    int instruments;
    int used;
    int channels;
    int patterns;
};

S3mSong wide_s3m_song(const WideSong& wide) {
    S3mSong song = s3m_song();
    song.title = wide.title;
    for (int c = 0; c < wide.channels; ++c)  // 0..7 the left channels, 8..15 the right
        song.channel_settings[static_cast<std::size_t>(c)] = static_cast<uint8_t>(c);
    S3mInstrument sample = song.instruments[0];
    sample.data.resize(WAVE_PERIOD * 2);
    sample.length = static_cast<uint32_t>(sample.data.size());
    sample.loop_end = sample.length;
    song.instruments.assign(static_cast<std::size_t>(wide.used), sample);
    song.instruments.resize(static_cast<std::size_t>(wide.instruments));
    song.patterns.clear();
    song.orders.clear();
    for (int p = 0; p < wide.patterns; ++p) {
        S3mPattern pattern;
        for (int c = 0; c < wide.channels; ++c) {
            const auto instrument = static_cast<uint8_t>((p * wide.channels + c) % wide.used + 1);
            pattern.entries.push_back(
                S3mEntry{static_cast<uint8_t>(c * 4),
                         static_cast<uint8_t>(c),
                         std::array<uint8_t, 2>{s3m_note(note_of(c)), instrument},
                         uint8_t{32},
                         {}});
        }
        song.patterns.push_back(pattern);
        song.orders.push_back(static_cast<uint8_t>(p));
    }
    return song;
}

}  // namespace

int main(int argc, char** argv) {
    return write_demo_files(
        "make_measured_songs", argc, argv,
        {{"measmod.mod", write_mod(mod_song())},
         {"meass3m.s3m", write_s3m(s3m_song())},
         {"measxm.xm", write_xm(xm_song())},
         {"measbig.mod", write_mod(big_mod_song())},
         {"measlong.s3m", write_s3m(wide_s3m_song({"measured long", 40, 40, 16, 40}))},
         {"meas99.s3m", write_s3m(wide_s3m_song({"measured 99", 99, 30, 8, 50}))},
         {"measwide.s3m", write_s3m(wide_s3m_song({"measured wide", 99, 99, 16, 60}))}});
}
