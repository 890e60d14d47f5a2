// The whole chain in deterministic time, for every generation: the WAV file the machine
// records must hold, frame for frame, silence until the first update's data comes round and
// then exactly what the mixer renders for the same voices, with no DMA underrun.
#include "sb_playback.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Generation {
    const char* name;
    emu::CardKind kind;
    uint16_t mode;  // what the driver makes of stereo 16-bit at 44100 Hz
    uint16_t rate;
    int64_t ms;
};

std::string generation_name(const ::testing::TestParamInfo<Generation>& generation) {
    return generation.param.name;
}

class SbPlayback : public ::testing::TestWithParam<Generation> {
  protected:
    void play_and_check(bool updates_meet) {
        TempDir dir;
        sb_playback::Setup setup;
        setup.kind = GetParam().kind;
        setup.ms = GetParam().ms;
        setup.updates_meet = updates_meet;
        setup.wav_path = (dir.path() / "card.wav").string();
        sb_playback::Result result;
        sb_playback::play(setup, result);
        if (HasFatalFailure()) return;
        EXPECT_EQ(result.mode, GetParam().mode);
        EXPECT_EQ(result.rate, GetParam().rate);
        EXPECT_GT(result.played.size(),
                  result.lead + size_t{result.rate} * mixer_frame_bytes(result.mode));
        sb_playback::expect_mixers_stream(result);
        EXPECT_EQ(result.underrun_bytes, 0u);
        EXPECT_EQ(result.dropped_irqs, 0u);
        sb_playback::expect_wav_of(setup.wav_path, result);
    }
};

TEST_P(SbPlayback, SinkHoldsExactlyTheMixersOutput) {
    play_and_check(false);
}

// A second update that finds the card where the first left it mixes nothing; mixing a ring
// there would skip a ring of the stream.
TEST_P(SbPlayback, UpdatesMeetingKeepTheStreamWhole) {
    play_and_check(true);
}

const Generation GENERATIONS[] = {
    {"sb1", emu::CardKind::sb1, 0, 21739, 2000},
    {"sb2", emu::CardKind::sb2, 0, 21739, 2000},
    {"sb201", emu::CardKind::sb201, 0, 43478, 2000},
    {"sbpro", emu::CardKind::sbpro, MODE_STEREO, 21739, 2000},
    {"sb16", emu::CardKind::sb16, MODE_STEREO | MODE_16BIT, 44100, 2000},
    // Long enough for the 1.x's single-cycle block to end and be restarted by the handler.
    {"sb1_past_a_block", emu::CardKind::sb1, 0, 21739, 3500},
};

INSTANTIATE_TEST_SUITE_P(EveryGeneration, SbPlayback, ::testing::ValuesIn(GENERATIONS),
                         generation_name);

}  // namespace
