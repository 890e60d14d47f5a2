// A scripted session in deterministic time, measured in the WAV file the machine writes:
// each key starts its effect at the time it was pressed, at the pitch its frequency gives
// and panned as the table says; Q does nothing; 1 pressed again restarts its effect.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "demo_runs.h"
#include "emu/chips/gf1_levels.h"
#include "recorded_wav.h"

namespace {

// Key presses, in seconds of machine time, and what each should sound like.
struct Press {
    double at;
    char key;
    uint32_t frequency;  // Hz the voice plays its effect at
    uint8_t panning;
    int effect;  // 0: b1.wav, 1: b2.wav
};

const Press PRESSES[] = {
    {0.5, '1', 12000, 0, 0},   {1.5, '2', 13000, 64, 0}, {2.5, '3', 10000, 128, 1},
    {3.5, '4', 12000, 200, 1}, {5.0, '1', 12000, 0, 0},
};
constexpr double Q_AT = 4.5;
constexpr double RESTART_AT = 5.3;  // '1' again while its effect still sounds
constexpr double QUIT_AT = 6.5;
const char* const SCRIPT = "500:1,1500:2,2500:3,3500:4,4500:Q,5000:1,5300:1,6500:q";

// Tolerances. The driver hears of a key at its next update (50 a second) and the Gravis
// Ultrasound ramps the volume up over a few ms; a Sound Blaster's sound comes later by its
// ring buffer and at most one update more or less.
constexpr double START_WINDOW = 0.025;  // s after the press (Ultrasound output)
constexpr double SPACING = 0.025;       // s, onset spacing against press spacing
constexpr double PITCH = 0.01;          // relative
constexpr double LENGTH = 0.02;         // s, against samples / frequency
constexpr double PAN_SHARE = 0.03;      // right / (left + right), against the card's law

struct Effect {
    double cycles_per_sample;
    double samples;  // heard, as hear_sound hears it
};

// What the generator wrote, measured in the file itself as in the machine's output.
Effect measure_effect(const std::filesystem::path& path) {
    std::optional<RecordedWav> wav = read_recorded_wav(path);
    if (!wav) return {};
    std::optional<HeardSound> sound = hear_sound(*wav, 0, 0.1, wav->seconds());
    if (!sound) return {};
    return {sound->pitch / wav->rate, sound->length * wav->rate};
}

struct CardCase {
    const char* cards;
    bool stereo;
    bool ultrasound;

    friend void PrintTo(const CardCase& card, std::ostream* out) { *out << card.cards; }
};

// The share of the right side that the card gives a panning value.
double expected_right_share(const CardCase& card, uint8_t panning) {
    if (card.ultrasound) {
        const emu::PanFactors factors = emu::gf1_pan_table()[panning / 16];
        return static_cast<double>(factors.right) / (factors.left + factors.right);
    }
    return panning / 255.0;  // the mixer's volume tables split the level linearly
}

class WavdemoSession : public ::testing::TestWithParam<CardCase> {};

TEST_P(WavdemoSession, EachPressStartsItsEffectAtItsTimePitchAndPan) {
    const CardCase card = GetParam();
    DemoFolder folder;
    ASSERT_TRUE(folder.ok());
    const Effect effects[2] = {measure_effect(folder.path() / "b1.wav"),
                               measure_effect(folder.path() / "b2.wav")};
    ProgramRun run = folder.run(card.cards, SCRIPT);
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.err, NO_FAULTS);
    std::optional<RecordedWav> wav = read_recorded_wav(folder.wav());
    ASSERT_TRUE(wav);
    EXPECT_EQ(wav->stated_data_bytes, wav->data_bytes_in_file);

    // The Ultrasound's output is the machine's own, from time 0. A Sound Blaster's file is the
    // card's own stream, which starts when playback does: its onsets are placed against the
    // first one.
    std::vector<double> onsets;
    for (const Press& press : PRESSES) {
        SCOPED_TRACE(std::string("key ") + press.key + " at " + std::to_string(press.at));
        // Where to look: from the press on (Ultrasound); around the first onset's place in
        // the file, shifted by the time between the presses (Sound Blaster).
        double from = press.at;
        double to = press.at + 0.1;
        if (!card.ultrasound) {
            from = onsets.empty() ? press.at - 0.3 : onsets[0] + (press.at - PRESSES[0].at) - 0.05;
            to = from + (onsets.empty() ? 0.6 : 0.1);
        }
        const double longest = press.at == 5.0 ? 1.4 : 0.95;  // before the next press
        std::optional<HeardSound> sound = hear_sound(*wav, from, to, longest);
        ASSERT_TRUE(sound);
        onsets.push_back(sound->onset);
        if (card.ultrasound) {
            EXPECT_GE(sound->onset, press.at);
            EXPECT_LE(sound->onset, press.at + START_WINDOW);
        } else {
            EXPECT_NEAR(sound->onset - onsets[0], press.at - PRESSES[0].at, SPACING);
        }
        const Effect& effect = effects[press.effect];
        EXPECT_NEAR(sound->pitch / (press.frequency * effect.cycles_per_sample), 1.0, PITCH);
        // The restarted effect plays in full from the second press on.
        const double restart = press.at == 5.0 ? RESTART_AT - press.at : 0;
        EXPECT_NEAR(sound->length, restart + effect.samples / press.frequency, LENGTH);
        if (card.stereo) {
            EXPECT_NEAR(sound->right_share, expected_right_share(card, press.panning), PAN_SHARE);
        }
    }

    // The restart: just after it the effect is as loud as at its first strike, well above
    // where its decay had brought it just before.
    const double restart_onset = onsets.back() + (RESTART_AT - 5.0);
    auto level = [&](double from, double to) {
        return rms_of(wav->left, wav->frame_at(restart_onset + from),
                      wav->frame_at(restart_onset + to));
    };
    const double before = level(-0.03, -0.01);
    const double after = level(0.03, 0.05);
    const double first_strike =
        rms_of(wav->left, wav->frame_at(onsets[0] + 0.03), wav->frame_at(onsets[0] + 0.05));
    EXPECT_GT(after, 1.6 * before);
    EXPECT_NEAR(after / first_strike, 1.0, 0.1);

    // Q is no key of the demo: nothing starts with it, and the demo went on to the last key.
    EXPECT_FALSE(hear_sound(*wav, onsets[3] + 0.7, onsets[3] + (Q_AT - 3.5) + 0.45, 0.1));
    // The file ends with playback, at 'q' (a Sound Blaster's starts a little after time 0).
    EXPECT_GE(wav->seconds(), card.ultrasound ? QUIT_AT : QUIT_AT - 0.2);
    EXPECT_LE(wav->seconds(), QUIT_AT + 0.05);
}

INSTANTIATE_TEST_SUITE_P(Cards, WavdemoSession,
                         ::testing::Values(CardCase{"gus,sb16", true, true},
                                           CardCase{"sb16", true, false},
                                           CardCase{"sbpro", true, false},
                                           CardCase{"sb2", false, false}),
                         [](const ::testing::TestParamInfo<CardCase>& param_info) {
                             std::string name = param_info.param.cards;
                             return name == "gus,sb16" ? std::string("DefaultMachine") : name;
                         });

// The same script gives the same file, byte for byte.
TEST(WavdemoSessionRepeat, DeterministicRunsRepeatExactly) {
    DemoFolder folder;
    ASSERT_TRUE(folder.ok());
    ASSERT_EQ(folder.run("gus,sb16", SCRIPT).status, 0);
    const std::vector<uint8_t> first = read_file(folder.wav());
    ASSERT_EQ(folder.run("gus,sb16", SCRIPT).status, 0);
    EXPECT_EQ(read_file(folder.wav()), first);
    EXPECT_GT(first.size(), 44u + 4u * 44100u * 6u);
}

}  // namespace
