// Writes one small module of each of the Scream Tracker 3, Fast Tracker 2, MultiTracker,
// Composer 669 and Scream Tracker 2 formats, for the demo and the whole-program tests.
// Detection order matters here: a file whose byte 30 is 2 reads as Scream Tracker 2, which
// is why the MultiTracker song holds three samples, not two.
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <utility>
#include <vector>

#include "fixtures/demo_songs.h"
#include "fixtures/mtm_writer.h"
#include "fixtures/s3m_writer.h"
#include "fixtures/s669_writer.h"
#include "fixtures/stm_writer.h"
#include "fixtures/xm_writer.h"

namespace {

constexpr char PROGRAM[] = "make_demo_s3m_xm_mtm_669_stm";
constexpr double PI = 3.14159265358979323846;

constexpr int ECHO_CHANNEL = 2;
constexpr uint8_t VIBRATO = 0x34;   // speed 3, depth 4
constexpr uint8_t ARPEGGIO = 0x37;  // a minor chord
constexpr uint8_t BASS_VOLUME = 40;
constexpr uint8_t ECHO_VOLUME = 24;

// Channel 2 answers each lead note that starts a bar of eight rows an octave up, two rows
// later.
DemoNote echo_note(int row, int variation) {
    if (row < 2 || (row - 2) % 8 != 0) return {};
    const DemoNote lead = demo_note(0, row - 2, variation);
    if (lead.note == 0) return {};
    return {static_cast<uint8_t>(lead.note + 12), 1};
}

bool lead_vibrato(int row) {
    return row % 16 == 8;
}

bool bass_arpeggio(int row) {
    return row == 32;
}

// The formats with a third sample strike it between the bass notes.
bool hat_hit(int row) {
    return row % 8 == 4;
}

std::vector<uint8_t> joined(const std::vector<std::vector<uint8_t>>& parts) {
    std::vector<uint8_t> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// MultiTracker and Composer 669 store 8-bit samples unsigned.
std::vector<uint8_t> as_unsigned(std::vector<uint8_t> data) {
    for (uint8_t& byte : data) byte ^= 0x80;
    return data;
}

// A burst of noise that dies away, 8-bit signed, played once.
std::vector<uint8_t> noise_burst(std::size_t length) {
    std::vector<uint8_t> data(length);
    uint32_t noise = 0x1234567;
    for (std::size_t i = 0; i < length; ++i) {
        noise = noise * 1103515245u + 12345u;
        const double value = (static_cast<double>((noise >> 16) & 0xFF) / 128.0 - 1.0) *
                             std::exp(-5.0 * static_cast<double>(i) / static_cast<double>(length));
        data[i] = static_cast<uint8_t>(static_cast<int8_t>(std::lround(value * 100)));
    }
    return data;
}

// Fast Tracker 2 stores each sample as the differences between neighbouring values.
std::vector<uint8_t> delta8(const std::vector<uint8_t>& data) {
    std::vector<uint8_t> deltas(data.size());
    uint8_t previous = 0;
    for (std::size_t i = 0; i < data.size(); ++i) {
        deltas[i] = static_cast<uint8_t>(data[i] - previous);
        previous = data[i];
    }
    return deltas;
}

// One period of a sine wave in 16-bit frames, delta-encoded, little-endian.
std::vector<uint8_t> delta16_sine(std::size_t frames) {
    std::vector<uint8_t> bytes;
    int16_t previous = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        const double phase = static_cast<double>(i) / static_cast<double>(frames);
        const auto value =
            static_cast<int16_t>(std::lround(0.7 * 32767 * std::sin(2 * PI * phase)));
        const auto delta = static_cast<uint16_t>(value - previous);
        bytes.push_back(static_cast<uint8_t>(delta & 0xFF));
        bytes.push_back(static_cast<uint8_t>(delta >> 8));
        previous = value;
    }
    return bytes;
}

// Scream Tracker 3 and 2 keep the octave in the high nibble; Scream Tracker 2 counts
// octaves from 2.
uint8_t s3m_note(uint8_t note) {
    return static_cast<uint8_t>(((note / 12) << 4) | (note % 12));
}

uint8_t stm_note(uint8_t note) {
    return static_cast<uint8_t>(((note / 12 - 2) << 4) | (note % 12));
}

// Scream Tracker 3 commands are letters counted from A = 1.
constexpr uint8_t S3M_SPEED = 1, S3M_VOLUME_SLIDE = 4, S3M_VIBRATO = 8, S3M_ARPEGGIO = 10;

S3mEntry s3m_entry(int row, int channel, DemoNote n) {
    S3mEntry entry;
    entry.row = static_cast<uint8_t>(row);
    entry.channel = static_cast<uint8_t>(channel);
    if (n.note != 0) entry.note_instrument = std::array<uint8_t, 2>{s3m_note(n.note), n.instrument};
    return entry;
}

S3mPattern s3m_pattern(int variation) {
    S3mPattern pattern;
    for (int row = 0; row < DEMO_ROWS; ++row) {
        S3mEntry lead = s3m_entry(row, 0, demo_note(0, row, variation));
        if (lead_vibrato(row)) lead.command_info = std::array<uint8_t, 2>{S3M_VIBRATO, VIBRATO};
        S3mEntry bass = s3m_entry(row, 1, demo_note(1, row, variation));
        if (bass.note_instrument) bass.volume = BASS_VOLUME;
        if (bass_arpeggio(row)) bass.command_info = std::array<uint8_t, 2>{S3M_ARPEGGIO, ARPEGGIO};
        S3mEntry echo = s3m_entry(row, ECHO_CHANNEL, echo_note(row, variation));
        if (echo.note_instrument) {
            echo.volume = ECHO_VOLUME;
            echo.command_info = std::array<uint8_t, 2>{S3M_VOLUME_SLIDE, 0x02};
        }
        for (const S3mEntry& entry : {lead, bass, echo}) {
            if (entry.note_instrument || entry.volume || entry.command_info)
                pattern.entries.push_back(entry);
        }
    }
    pattern.entries.push_back({0, 3, {}, {}, std::array<uint8_t, 2>{S3M_SPEED, 5}});
    return pattern;
}

S3mInstrument s3m_instrument(const char* name, std::vector<uint8_t> data, uint8_t volume) {
    S3mInstrument instrument;
    instrument.name = name;
    instrument.length = static_cast<uint32_t>(data.size());
    instrument.loop_end = instrument.length;
    instrument.volume = volume;
    instrument.flags = 1;  // looped
    instrument.data = std::move(data);
    return instrument;
}

std::vector<uint8_t> demo_s3m() {
    S3mSong song;
    song.title = "tunekit scream tracker 3";
    song.orders = {0, 1, 254, 0, 255, 255};  // a skip marker, then the end
    song.sample_format = 1;                  // signed
    song.instruments = {s3m_instrument("square lead", demo_wave(DemoWave::SQUARE, 64), 48),
                        s3m_instrument("sine bass", demo_wave(DemoWave::SINE, 128), 64)};
    song.patterns = {s3m_pattern(0), s3m_pattern(1)};
    return write_s3m(song);
}

// Fast Tracker 2 numbers notes from 1, effects 0..F as Protracker, then A = 10 and so on.
constexpr uint8_t XM_KEY_OFF = 97;
constexpr uint8_t XM_VOLUME_BASE = 0x10;
constexpr uint8_t XM_ARPEGGIO = 0x0, XM_VIBRATO = 0x4, XM_VOLUME_SLIDE = 0xA, XM_SPEED = 0xF;

XmCellLayout xm_cell(DemoNote n) {
    return {static_cast<uint8_t>(n.note == 0 ? 0 : n.note + 1), n.instrument, 0, 0, 0};
}

void xm_add(XmPattern& pattern, int row, int channel, XmCellLayout cell) {
    const bool empty = cell.note == 0 && cell.instrument == 0 && cell.volume == 0 &&
                       cell.effect == 0 && cell.parameter == 0;
    if (!empty)
        pattern.entries.push_back(
            {static_cast<uint16_t>(row), static_cast<uint8_t>(channel), cell});
}

// The second pattern is half as long, and the lead is let go before it ends.
XmPattern xm_pattern(int variation) {
    XmPattern pattern;
    pattern.rows = static_cast<uint16_t>(variation == 0 ? 64 : 32);
    for (int row = 0; row < pattern.rows; ++row) {
        XmCellLayout lead = xm_cell(demo_note(0, row, variation));
        if (lead_vibrato(row)) {
            lead.effect = XM_VIBRATO;
            lead.parameter = VIBRATO;
        }
        XmCellLayout bass = xm_cell(demo_note(1, row, variation));
        if (bass.note != 0) bass.volume = XM_VOLUME_BASE + BASS_VOLUME;
        if (bass_arpeggio(row)) {
            bass.effect = XM_ARPEGGIO;
            bass.parameter = ARPEGGIO;
        }
        XmCellLayout echo = xm_cell(echo_note(row, variation));
        if (echo.note != 0) {
            echo.volume = XM_VOLUME_BASE + ECHO_VOLUME;
            echo.effect = XM_VOLUME_SLIDE;
            echo.parameter = 0x02;
        }
        xm_add(pattern, row, 0, lead);
        xm_add(pattern, row, 1, bass);
        xm_add(pattern, row, ECHO_CHANNEL, echo);
    }
    if (variation == 0) xm_add(pattern, 0, 3, {0, 0, 0, XM_SPEED, 5});
    if (variation == 1) xm_add(pattern, pattern.rows - 2, 0, {XM_KEY_OFF, 0, 0, 0, 0});
    return pattern;
}

// The lead fades to a sustained level and loops between its second and third points while
// the key is held; the bass is one period of a 16-bit sine.
XmInstrument xm_lead() {
    XmInstrument lead;
    lead.name = "square lead";
    const std::vector<uint8_t> wave = demo_wave(DemoWave::SQUARE, 64);
    lead.samples = {{"square", 64, 0, 64, 48, 0, 1, 128, 0, delta8(wave)}};
    lead.volume = {{{0, 64}, {6, 40}, {12, 52}, {40, 0}}, {}, 1, 1, 2, 7};  // on, sustain, loop
    lead.panning = {{{0, 16}, {32, 48}}, {}, 0, 0, 0, 1};                   // on
    lead.fadeout = 0x200;
    return lead;
}

XmInstrument xm_bass() {
    XmInstrument bass;
    bass.name = "sine bass";
    constexpr uint32_t FRAMES = 128;
    bass.samples = {
        {"sine 16-bit", FRAMES * 2, 0, FRAMES * 2, 64, 0, 0x11, 128, 0, delta16_sine(FRAMES)}};
    return bass;
}

std::vector<uint8_t> demo_xm() {
    XmSong song;
    song.name = "tunekit fasttracker";
    song.orders = {0, 1, 0, 1};
    song.patterns = {xm_pattern(0), xm_pattern(1)};
    song.instruments = {xm_lead(), xm_bass()};
    return write_xm(song);
}

// MultiTracker and Composer 669 number notes from C in octave 2.
constexpr uint8_t NOTE_BASE = 24;
constexpr uint8_t HAT_INSTRUMENT = 3;
constexpr uint8_t MTM_ARPEGGIO = 0x0, MTM_VIBRATO = 0x4, MTM_VOLUME = 0xC, MTM_SPEED = 0xF;

MtmTrack mtm_track(int channel, int variation) {
    MtmTrack track{};
    for (int row = 0; row < DEMO_ROWS; ++row) {
        const DemoNote n = demo_note(channel, row, variation);
        if (n.note == 0) continue;
        const auto note = static_cast<uint8_t>(n.note - NOTE_BASE);
        if (channel == 0) {
            mtm_set_row(track, row, note, n.instrument, lead_vibrato(row) ? MTM_VIBRATO : 0,
                        lead_vibrato(row) ? VIBRATO : 0);
        } else {
            mtm_set_row(track, row, note, n.instrument,
                        bass_arpeggio(row) ? MTM_ARPEGGIO : MTM_VOLUME,
                        bass_arpeggio(row) ? ARPEGGIO : BASS_VOLUME);
        }
    }
    return track;
}

MtmTrack mtm_hat_track() {
    MtmTrack track{};
    for (int row = 0; row < DEMO_ROWS; ++row) {
        if (hat_hit(row)) mtm_set_row(track, row, 48 - NOTE_BASE, HAT_INSTRUMENT, 0, 0);
    }
    return track;
}

MtmTrack mtm_speed_track() {
    MtmTrack track{};
    mtm_set_row(track, 0, 0, 0, MTM_SPEED, 5);
    return track;
}

// Tracks are stored once each and patterns name them per channel; the hat track serves
// both patterns.
std::vector<uint8_t> demo_mtm() {
    MtmLayout song;
    song.title = "tunekit multitracker";
    song.channel_count = 4;
    song.panning = {3, 12, 6, 9};
    const std::vector<uint8_t> lead = demo_wave(DemoWave::SQUARE, 64);
    const std::vector<uint8_t> bass = demo_wave(DemoWave::SINE, 128);
    const std::vector<uint8_t> hat = noise_burst(1024);
    song.samples = {{"square lead", 64, 0, 64, 0, 48, 0},
                    {"sine bass", 128, 0, 128, 0, 64, 0},
                    {"noise hat", 1024, 0, 0, 0, 40, 0}};
    song.sample_data = as_unsigned(joined({lead, bass, hat}));
    song.tracks = {mtm_track(0, 0), mtm_track(1, 0), mtm_track(0, 1),
                   mtm_track(1, 1), mtm_hat_track(), mtm_speed_track()};
    song.patterns = {{1, 2, 5, 6}, {3, 4, 5, 0}};
    song.orders = {0, 1, 0, 1};
    song.last_position = 3;
    song.comment = "Four channels, three samples, six tracks.";
    return write_mtm(song);
}

// Composer 669 plays eight channels; each pattern has its own tempo and last row. A cell
// starting 0xFE only sets a volume.
S669Pattern s669_pattern(int variation) {
    S669Pattern pattern;
    pattern.tempo = static_cast<uint8_t>(4 + variation);
    pattern.break_row = static_cast<uint8_t>(variation == 0 ? 63 : 31);
    for (int row = 0; row <= pattern.break_row; ++row) {
        for (int channel = 0; channel < 2; ++channel) {
            const DemoNote n = demo_note(channel, row, variation);
            if (n.note == 0) continue;
            pattern.set_note(row, channel, static_cast<uint8_t>(n.note - NOTE_BASE),
                             static_cast<uint8_t>(n.instrument - 1), channel == 0 ? 12 : 15);
        }
        if (hat_hit(row)) {
            pattern.set_note(row, 2, 48 - NOTE_BASE, HAT_INSTRUMENT - 1, 10);
            pattern.set(row, 1, 0xFE, 0x08);  // the bass drops to half its volume
        }
    }
    return pattern;
}

std::vector<uint8_t> demo_669() {
    S669Layout song;
    song.message = "tunekit composer 669 demo";
    const std::vector<uint8_t> lead = demo_wave(DemoWave::SQUARE, 64);
    const std::vector<uint8_t> bass = demo_wave(DemoWave::SINE, 128);
    const std::vector<uint8_t> hat = noise_burst(1024);
    song.samples = {{"lead.sam", 64, 0, 64}, {"bass.sam", 128, 0, 128}, {"hat.sam", 1024}};
    song.sample_data = as_unsigned(joined({lead, bass, hat}));
    song.patterns = {s669_pattern(0), s669_pattern(1)};
    song.orders = {0, 1, 0, 1};
    return write_s669(song);
}

// Scream Tracker 2 commands are letters counted from A = 1; a volume above 64 is none.
constexpr uint8_t STM_SPEED = 1, STM_VOLUME_SLIDE = 4, STM_VIBRATO = 8, STM_ARPEGGIO = 10;
constexpr uint8_t STM_NO_VOLUME = 65;

StmPattern stm_pattern(int variation) {
    StmPattern pattern;
    for (int row = 0; row < DEMO_ROWS; ++row) {
        if (const DemoNote n = demo_note(0, row, variation); n.note != 0) {
            pattern.set_cell(row, 0, stm_note(n.note), n.instrument, STM_NO_VOLUME,
                             lead_vibrato(row) ? STM_VIBRATO : 0, lead_vibrato(row) ? VIBRATO : 0);
        }
        if (const DemoNote n = demo_note(1, row, variation); n.note != 0) {
            pattern.set_cell(row, 1, stm_note(n.note), n.instrument, BASS_VOLUME,
                             bass_arpeggio(row) ? STM_ARPEGGIO : 0,
                             bass_arpeggio(row) ? ARPEGGIO : 0);
        }
        if (const DemoNote n = echo_note(row, variation); n.note != 0) {
            pattern.set_cell(row, ECHO_CHANNEL, stm_note(n.note), n.instrument, ECHO_VOLUME,
                             STM_VOLUME_SLIDE, 0x02);
        }
    }
    pattern.set_cell(0, 3, 0xFF, 0, STM_NO_VOLUME, STM_SPEED, 0x50);  // speed 5
    return pattern;
}

std::vector<uint8_t> demo_stm() {
    StmLayout song;
    song.title = "tunekit scream 2";
    song.samples = {{"lead.smp", 64, 0, 64, 48, 8363, demo_wave(DemoWave::SQUARE, 64)},
                    {"bass.smp", 128, 0, 128, 64, 8363, demo_wave(DemoWave::SINE, 128)}};
    song.patterns = {stm_pattern(0), stm_pattern(1)};
    song.orders = {0, 1, 0, 1};
    return write_stm(song);
}

}  // namespace

int main(int argc, char** argv) {
    return write_demo_files(PROGRAM, argc, argv,
                            {{"scream3.s3m", demo_s3m()},
                             {"fasttracker.xm", demo_xm()},
                             {"multitracker.mtm", demo_mtm()},
                             {"composer.669", demo_669()},
                             {"scream2.stm", demo_stm()}});
}
