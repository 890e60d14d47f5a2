/*
 * Pins down the byte layout of the module, instrument and sample head records. Each test fills a
 * struct, has it written into an array of the record's fixed size and compares the bytes with
 * known values. The module and instrument heads are also read back into a second struct and
 * written again, so a reader that loses or misplaces a stored field shows up as a byte difference.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "modlib/module.h"

TEST(ModuleRecord, DefaultHeadIsZeroExceptRightHandChannels) {
    Module module;
    reset_module(module);
    uint8_t head[MODULE_HEAD_SIZE];
    module_head_write(module, head);
    for (int offset = 0; offset < MODULE_HEAD_SIZE; ++offset) {
        // The 32 channel pannings start at offset 267. In each group of four, channels 1 and 2 are
        // the right-hand ones, so offsets 268 and 269 hold 255 while 267 and 270 hold 0.
        const int channel = offset - 267;
        const bool right = channel >= 0 && channel < 32 && (channel % 4 == 1 || channel % 4 == 2);
        EXPECT_EQ(head[offset], right ? 255 : 0) << "offset " << offset;
    }
}

TEST(ModuleRecord, HeadFieldsSitAtTheirOffsets) {
    Module module;
    module.channel_count = 4;
    module.position_count = 0x0102;
    module.pattern_count = 0x0304;
    module.track_count = 0x0506;
    module.instrument_count = 0x0708;
    module.initial_speed = 6;
    module.initial_tempo = 125;
    module.positions[0] = 9;
    module.positions[255] = 10;
    module.channel_panning[31] = 11;
    module.module_flags = MODULE_XM | MODULE_LINEAR;
    uint8_t head[MODULE_HEAD_SIZE];
    module_head_write(module, head);
    // Words are stored low byte first: 0x0102 gives 2 at offset 1 and 1 at offset 2. The 256
    // positions fill offsets 11 to 266, which is why the first and last entries are probed.
    const std::vector<std::pair<int, int>> expected = {
        {0, 4}, {1, 2}, {2, 1},    {3, 4},  {4, 3},    {5, 6},    {6, 5},  {7, 8},
        {8, 7}, {9, 6}, {10, 125}, {11, 9}, {266, 10}, {298, 11}, {299, 3}};
    for (auto [offset, value] : expected) EXPECT_EQ(head[offset], value) << "offset " << offset;

    Module back;
    module_head_read(back, head);
    uint8_t again[MODULE_HEAD_SIZE];
    module_head_write(back, again);
    EXPECT_EQ(0, std::memcmp(head, again, MODULE_HEAD_SIZE));
}

TEST(ModuleRecord, InstrumentHeadLayout) {
    Instrument instrument;
    instrument.sample_count = 2;
    instrument.note_to_sample[95] = 1;
    instrument.volume_envelope_flags = 5;
    instrument.volume_point_count = 12;
    instrument.volume_envelope[0] = {0x1122, 0x0100};
    instrument.panning_envelope_flags = 1;
    instrument.panning_loop_end = 7;
    instrument.panning_envelope[11] = {0x3344, 0x0080};
    instrument.volume_fadeout = 0xABCD;
    uint8_t head[INSTRUMENT_HEAD_SIZE];
    instrument_head_write(instrument, head);
    // Envelope points take four bytes, two little-endian words. Twelve of them from 102 end just
    // before 150, and panning point 11 lies at 155 + 11 * 4 = 199.
    const std::vector<std::pair<int, int>> expected = {
        {0, 2},      {96, 1},  {97, 5},  {98, 12}, {102, 0x22}, {103, 0x11},
        {104, 0},    {105, 1}, {150, 1}, {154, 7}, {199, 0x44}, {200, 0x33},
        {201, 0x80}, {202, 0}, {203, 0}, {206, 0}, {207, 0xCD}, {208, 0xAB}};
    for (auto [offset, value] : expected) EXPECT_EQ(head[offset], value) << "offset " << offset;

    Instrument back;
    instrument_head_read(back, head);
    uint8_t again[INSTRUMENT_HEAD_SIZE];
    instrument_head_write(back, again);
    EXPECT_EQ(0, std::memcmp(head, again, INSTRUMENT_HEAD_SIZE));
}

TEST(ModuleRecord, SampleHeadLayout) {
    SampleInfo sample = default_sample();
    sample.c2spd = 8363;
    sample.transpose = -12;
    sample.volume = 64;
    sample.length = 0x01020304;
    sample.loop_start = 0x05060708;
    sample.loop_end = 0x090A0B0C;
    sample.flags = SAMPLE_16BIT | SAMPLE_LOOP;
    uint8_t head[SAMPLE_HEAD_SIZE];
    sample_head_write(sample, head);
    // 8363 is 0x20AB, stored as 0xAB, 0x20, and -12 is the byte 0xF4. The 128 is the panning that
    // default_sample() gave.
    const uint8_t expected[SAMPLE_HEAD_SIZE] = {0xAB, 0x20, 0xF4, 64,   128,  4,    3, 2, 1, 8,
                                                7,    6,    5,    0x0C, 0x0B, 0x0A, 9, 9, 0};
    EXPECT_EQ(0, std::memcmp(head, expected, SAMPLE_HEAD_SIZE));
    EXPECT_EQ(sample.handle, -1);
}
