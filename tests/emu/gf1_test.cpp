// The emulated GF1 through its ports: register access, card memory, reset, active voices and
// frame rate, voice movement (frequency, loops, direction, 16-bit addressing), volume ramps,
// levels, interpolation, and output that follows register writes in virtual time.
#include "emu/chips/gf1.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "emu/chips/gf1_levels.h"
#include "emu/core/io_bus.h"

namespace {

constexpr uint16_t BASE = 0x240;

class Gf1 : public ::testing::Test {
  protected:
    explicit Gf1(uint32_t memory_kib = 1024)
        : gf1(clock, 44100, emu::Gf1Config{BASE, memory_kib}) {}

    void out(uint16_t offset, uint8_t value) {
        gf1.write(static_cast<uint16_t>(BASE + offset), value);
    }
    uint8_t in(uint16_t offset) { return gf1.read(static_cast<uint16_t>(BASE + offset)); }
    void reg8(uint8_t reg, uint8_t value) {
        out(0x103, reg);
        out(0x105, value);
    }
    void reg16(uint8_t reg, uint16_t value) {
        out(0x103, reg);
        gf1.write_word(BASE + 0x104, value);
    }
    uint8_t read8(uint8_t reg) {
        out(0x103, reg);
        return in(0x105);
    }
    uint16_t read16(uint8_t reg) {
        out(0x103, reg);
        return gf1.read_word(BASE + 0x104);
    }
    void select(uint8_t voice) { out(0x102, voice); }
    void poke(uint32_t address, uint8_t value) {
        reg16(0x43, static_cast<uint16_t>(address));
        reg8(0x44, static_cast<uint8_t>(address >> 16));
        out(0x107, value);
    }
    uint8_t peek(uint32_t address) {
        reg16(0x43, static_cast<uint16_t>(address));
        reg8(0x44, static_cast<uint8_t>(address >> 16));
        return in(0x107);
    }
    // An integer address (and 9-bit fraction) into one of the high/low register pairs.
    void address(uint8_t high, uint32_t value, uint16_t fraction = 0) {
        reg16(high, static_cast<uint16_t>((value >> 7) & 0x1FFF));
        reg16(static_cast<uint8_t>(high + 1),
              static_cast<uint16_t>(((value & 0x7F) << 9) | fraction));
    }
    uint32_t position() { return gf1.voice(0).position >> 9; }

    // Out of reset with the DAC on, line output on.
    void run_chip() {
        reg8(0x4C, 1);
        reg8(0x4C, 3);
        out(0x000, 0x08);
    }
    // Voice 0 silent and still until a test sets it up.
    void voice_at(uint32_t start, uint32_t end, uint32_t position_value, uint16_t frequency) {
        select(0);
        reg8(0x00, 0x03);
        reg16(0x01, frequency);
        address(0x02, start);
        address(0x04, end);
        address(0x0A, position_value);
    }

    // Lets virtual time pass until `count` more frames have been rendered.
    void render(uint64_t count) {
        uint64_t target = gf1.frames_rendered() + count;
        while (gf1.frames_rendered() < target) {
            clock.advance_to(clock.now() + 50);
            (void)in(0x103);
        }
    }

    // The next `count` frames of the 44100 Hz output, interleaved left and right.
    std::vector<int32_t> output(size_t count) {
        std::vector<int32_t> mix(2 * count, 0);
        emu::VirtualTime from = emu::time_of_cycle(static_cast<int64_t>(mixed_), 44100);
        emu::VirtualTime to = emu::time_of_cycle(static_cast<int64_t>(mixed_ + count), 44100);
        clock.advance_to(to);
        gf1.mix(from, to, mix.data(), count);
        mixed_ += count;
        return mix;
    }

    emu::Clock clock{emu::TimeMode::deterministic};
    emu::Gf1 gf1;
    size_t mixed_ = 0;
};

TEST_F(Gf1, RegistersTakeWordsAndByteHalves) {
    select(3);
    reg16(0x01, 0x1234);
    EXPECT_EQ(read16(0x81), 0x1234);
    out(0x103, 0x01);
    out(0x104, 0xCD);  // the low half waits for the high one
    EXPECT_EQ(gf1.voice(3).frequency, 0x1234);
    out(0x105, 0xAB);
    EXPECT_EQ(gf1.voice(3).frequency, 0xABCD);
    out(0x103, 0x81);
    EXPECT_EQ(in(0x104), 0xCD);
    EXPECT_EQ(in(0x105), 0xAB);
    EXPECT_EQ(in(0x103), 0x81);

    reg8(0x0C, 0x1B);  // pan keeps 4 bits
    EXPECT_EQ(read8(0x8C), 0x0B);
    EXPECT_EQ(gf1.voice(0).pan, 7);  // other voices untouched
    select(0x23);                    // five bits of voice number
    EXPECT_EQ(in(0x102), 3);
}

TEST_F(Gf1, AddressesAreTwentyNineBitFixedPoint) {
    select(0);
    address(0x0A, 0xABCDE, 0x155);
    EXPECT_EQ(gf1.voice(0).position, (0xABCDEu << 9) | 0x155);
    EXPECT_EQ(read16(0x8A), 0xABCDE >> 7);
    EXPECT_EQ(read16(0x8B), ((0xABCDE & 0x7F) << 9) | 0x155);
    address(0x02, 0x12345, 0x1FF);  // loop points keep four bits of fraction
    EXPECT_EQ(gf1.voice(0).start, (0x12345u << 9) | 0x1E0);
}

TEST_F(Gf1, CardMemoryAnswersThroughItsAddressRegisters) {
    poke(0x00000, 0x11);
    poke(0xFFFFF, 0x22);
    poke(0x5A5A5, 0x33);
    EXPECT_EQ(peek(0x00000), 0x11);
    EXPECT_EQ(peek(0xFFFFF), 0x22);
    EXPECT_EQ(peek(0x5A5A5), 0x33);
    EXPECT_EQ(gf1.memory().read(0x5A5A5), 0x33);
}

class Gf1SmallCard : public Gf1 {
  protected:
    Gf1SmallCard() : Gf1(512) {}
};

TEST_F(Gf1SmallCard, MissingBanksFloat) {
    poke(0x7FFFF, 0xAA);
    poke(0x80000, 0xAA);
    EXPECT_EQ(peek(0x7FFFF), 0xAA);
    EXPECT_EQ(peek(0x80000), 0xFF);
}

TEST_F(Gf1, ResetHoldsTheChipAndLeavingItClearsTheEnables) {
    EXPECT_EQ(gf1.reset_register(), 0);
    reg8(0x4C, 0x07);
    EXPECT_EQ(gf1.reset_register(), 0x01);
    reg8(0x4C, 0x07);
    EXPECT_EQ(gf1.reset_register(), 0x07);
    EXPECT_EQ(read8(0x4C), 0x07);

    voice_at(0, 1000, 0, 0x400);
    reg8(0x00, 0x20);  // running, IRQ on
    reg8(0x0D, 0x00);  // ramp running
    EXPECT_TRUE(gf1.voice(0).running());
    reg8(0x4C, 0x00);
    EXPECT_EQ(gf1.reset_register(), 0);
    EXPECT_FALSE(gf1.voice(0).running());
    EXPECT_FALSE(gf1.voice(0).ramping());

    // Held in reset, nothing moves.
    uint32_t held = gf1.voice(0).position;
    reg8(0x00, 0x00);
    render(100);
    EXPECT_EQ(gf1.voice(0).position, held);
}

TEST_F(Gf1, ActiveVoicesSetTheFrameRate) {
    struct Case {
        uint8_t written;
        uint8_t voices;
    };
    for (Case c : {Case{0xCD, 14}, Case{0xC0, 14}, Case{0xDB, 28}, Case{0xFF, 32}}) {
        reg8(0x0E, c.written);
        EXPECT_EQ(gf1.active_voices(), c.voices);
        EXPECT_EQ(read8(0x8E), 0xE0 | (c.voices - 1));
    }
    // A second of 32 voices: 617400 / 32 = 19293.75 frames.
    reg8(0x0E, 0xFF);
    uint64_t before = gf1.frames_rendered();
    emu::VirtualTime start = clock.now();
    clock.advance_to(start + emu::from_ms(4000));
    (void)in(0x103);
    EXPECT_NEAR(static_cast<double>(gf1.frames_rendered() - before), 4 * 19293.75, 1.0);
    reg8(0x0E, 0xCD);
    before = gf1.frames_rendered();
    clock.advance_to(clock.now() + emu::from_ms(1000));
    (void)in(0x103);
    EXPECT_NEAR(static_cast<double>(gf1.frames_rendered() - before), 44100, 1.0);
}

TEST_F(Gf1, EachFrameAddsFcOver1024Samples) {
    run_chip();
    for (uint16_t fc : {uint16_t{0x400}, uint16_t{0x200}, uint16_t{0x0C00}, uint16_t{0x401}}) {
        voice_at(0, 0x80000, 1000, fc);
        reg8(0x00, 0x00);
        uint32_t from = gf1.voice(0).position;
        render(512);
        // Bit 0 of FC is not part of the step.
        EXPECT_EQ(gf1.voice(0).position - from, 512u * (fc >> 1)) << fc;
        reg8(0x00, 0x03);
    }
}

struct MovementCase {
    const char* name;
    uint8_t control;
    uint8_t volume_control;
    uint32_t position;
    uint64_t frames;
    uint32_t expected;
    bool running;
    bool backwards;
};

TEST_F(Gf1, VoicesLoopBounceOrStopAtTheirBoundaries) {
    // Loop 100..200, one sample per frame.
    const MovementCase cases[] = {
        {"forward loop", 0x08, 0x03, 100, 150, 150, true, false},
        {"bidirectional", 0x18, 0x03, 100, 150, 150, true, true},
        {"bidirectional, back again", 0x18, 0x03, 100, 250, 150, true, false},
        {"backward loop", 0x48, 0x03, 200, 150, 150, true, true},
        {"one-shot", 0x00, 0x03, 100, 150, 200, false, false},
        {"one-shot backwards", 0x40, 0x03, 200, 150, 100, false, true},
        {"rollover", 0x00, 0x07, 100, 150, 250, true, false},
    };
    run_chip();
    for (const MovementCase& c : cases) {
        voice_at(100, 200, c.position, 0x400);
        reg8(0x0D, c.volume_control);
        reg8(0x00, c.control);
        render(c.frames);
        EXPECT_EQ(position(), c.expected) << c.name;
        EXPECT_EQ(gf1.voice(0).running(), c.running) << c.name;
        EXPECT_EQ((gf1.voice(0).control & 0x40) != 0, c.backwards) << c.name;
        reg8(0x00, 0x03);
    }
}

TEST_F(Gf1, OvershootCarriesIntoTheLoop) {
    run_chip();
    voice_at(100, 200, 190, 0x0600);  // 1.5 samples a frame
    reg8(0x00, 0x08);
    render(8);  // 190 + 12 = 202: two past the end
    EXPECT_EQ(position(), 102u);
    voice_at(100, 200, 190, 0x0600);
    reg8(0x00, 0x18);
    render(8);
    EXPECT_EQ(position(), 198u);
}

TEST_F(Gf1, BoundaryRaisesTheWaveRequestWhenEnabled) {
    run_chip();
    EXPECT_EQ(read8(0x8F), 0xE0);
    select(5);
    reg8(0x00, 0x03);
    reg16(0x01, 0x400);
    address(0x02, 0);
    address(0x04, 10);
    address(0x0A, 0);
    reg8(0x00, 0x28);  // looping, IRQ on
    render(20);
    EXPECT_EQ(in(0x006) & 0x60, 0x20);
    EXPECT_EQ(read8(0x80) & 0x80, 0x80);
    EXPECT_EQ(read8(0x8F), 0x20 | 0x40 | 5);  // wave request of voice 5
    EXPECT_EQ(in(0x006) & 0x60, 0x00);
}

TEST_F(Gf1, VolumeRampsStepAtTheirRateAndStopAtTheirEnd) {
    run_chip();
    select(0);
    reg8(0x07, 0x10);
    reg8(0x08, 0xE0);
    reg16(0x09, 0x100 << 4);
    reg8(0x06, 63);  // 63 every frame
    reg8(0x0D, 0x00);
    render(10);
    EXPECT_EQ(gf1.voice(0).volume, 0x100 + 630);
    render(100);
    EXPECT_EQ(gf1.voice(0).volume, 0xE00);
    EXPECT_FALSE(gf1.voice(0).ramping());

    reg8(0x06, 0x40 | 5);  // 5 every 8 frames
    reg8(0x0D, 0x40);      // downwards
    render(80);
    EXPECT_EQ(gf1.voice(0).volume, 0xE00 - 50);
    reg8(0x06, 0xC0 | 1);  // 1 every 512 frames
    render(1024);
    EXPECT_EQ(gf1.voice(0).volume, 0xE00 - 52);

    reg8(0x06, 63);
    reg8(0x0D, 0x60);  // downwards, IRQ on
    render(100);
    EXPECT_EQ(gf1.voice(0).volume, 0x100);
    EXPECT_EQ(read8(0x8F), 0x20 | 0x80 | 0);  // ramp request of voice 0
}

TEST(Gf1Levels, LogarithmicVolumeAndConstantPowerPan) {
    EXPECT_NEAR(emu::gf1_volume_gain(4095) / double(1 << 20), 1.0, 0.002);
    EXPECT_EQ(emu::gf1_volume_gain(4095 - 256) * 2, emu::gf1_volume_gain(4095));  // 6 dB
    EXPECT_NEAR(20 * std::log10(emu::gf1_volume_gain(1) / double(1 << 20)), -96.3, 0.1);
    EXPECT_EQ(emu::gf1_volume_gain(0), 0);
    const auto& pan = emu::gf1_pan_table();
    EXPECT_EQ(pan[0].left, 1 << 15);
    EXPECT_EQ(pan[0].right, 0);
    EXPECT_EQ(pan[15].left, 0);
    EXPECT_EQ(pan[15].right, 1 << 15);
    EXPECT_EQ(pan[7].left, pan[7].right);
    EXPECT_NEAR(pan[7].left / double(1 << 15), std::sqrt(0.5), 0.0001);
    for (int i = 1; i < 16; ++i) EXPECT_LT(pan[i].left, pan[i - 1].left) << i;
}

// A stopped voice keeps outputting its sample, so its output shows the interpolation.
TEST_F(Gf1, OutputInterpolatesBetweenNeighbouringSamples) {
    run_chip();
    poke(1000, 0x00);
    poke(1001, 0x40);  // 64 * 256 = 16384
    select(0);
    reg8(0x0C, 0);
    reg16(0x09, 4095 << 4);
    const double gain = emu::gf1_volume_gain(4095) / double(1 << 20);
    for (uint16_t fraction : {uint16_t{0}, uint16_t{128}, uint16_t{256}, uint16_t{511}}) {
        address(0x0A, 1000, fraction);
        std::vector<int32_t> mix = output(4);
        EXPECT_NEAR(mix[6], 16384 * fraction / 512 * gain, 1.0) << fraction;
        EXPECT_EQ(mix[7], 0);
    }
}

TEST_F(Gf1, SixteenBitVoicesAddressWordsWithinTheirBank) {
    run_chip();
    // Word address 0x40010 of bank 1 is byte 0x40020; the next word follows it.
    poke(0x40020, 0x00);
    poke(0x40021, 0x10);  // 0x1000
    poke(0x40022, 0x00);
    poke(0x40023, 0x30);  // 0x3000
    select(0);
    reg8(0x0C, 0);
    reg16(0x09, 4095 << 4);
    reg8(0x00, 0x07);  // stopped, 16-bit
    address(0x0A, 0x40010, 256);
    std::vector<int32_t> mix = output(4);
    EXPECT_NEAR(mix[6], 0x2000 * (emu::gf1_volume_gain(4095) / double(1 << 20)), 1.0);
}

TEST_F(Gf1, OutputNeedsTheDacAndTheLineOutput) {
    poke(0, 0x40);
    poke(1, 0x40);
    select(0);
    reg16(0x09, 4095 << 4);
    reg8(0x4C, 1);  // running, DAC off
    EXPECT_EQ(output(8)[14], 0);
    reg8(0x4C, 3);
    EXPECT_EQ(output(8)[14], 0);  // line output still off (mix control 0x0B at power-up)
    out(0x000, 0x08);
    EXPECT_NE(output(8)[14], 0);
}

// Frame k of the output comes from the native frame before the one playing at its time, so
// a change written between two frames shows one frame later, and nowhere earlier.
TEST_F(Gf1, WritesLandOnTheFrameTheyHappenIn) {
    run_chip();
    poke(0, 0x40);
    poke(1, 0x40);
    select(0);
    reg8(0x0C, 0);
    reg16(0x09, 4095 << 4);
    std::vector<int32_t> before = output(100);
    // Half-way through frame 150.
    clock.advance_to(emu::time_of_cycle(150, 44100) + 160);
    reg8(0x0C, 15);
    std::vector<int32_t> after = output(100);
    for (size_t i = 0; i < 100; ++i) EXPECT_EQ(before[2 * i + 1], 0);
    for (size_t i = 0; i < 100; ++i) {
        size_t frame = 100 + i;
        bool moved = frame >= 152;
        EXPECT_EQ(after[2 * i] == 0, moved) << frame;
        EXPECT_EQ(after[2 * i + 1] != 0, moved) << frame;
    }
}

TEST_F(Gf1, FramesAtOtherRatesAreInterpolatedToTheOutputRate) {
    run_chip();
    reg8(0x0E, 0xDB);  // 28 voices: 22050 frames a second, two output frames each
    poke(0, 0x40);
    poke(1, 0x40);
    select(0);
    reg8(0x0C, 0);
    std::vector<int32_t> silent = output(10);
    clock.advance_to(emu::time_of_cycle(21, 44100));  // between native frames 10 and 11
    reg16(0x09, 4095 << 4);
    std::vector<int32_t> mix = output(20);
    int32_t full = mix[2 * 19];
    ASSERT_GT(full, 10000);
    // Native frames 0 to 10 were rendered silent, 11 is the first to sound. Output frame n
    // lies at native frame n / 2 and shows the line from the frame before to that one.
    EXPECT_EQ(mix[2 * (22 - 10)], 0);
    EXPECT_EQ(mix[2 * (23 - 10)], full / 2);
    EXPECT_EQ(mix[2 * (24 - 10)], full);
}

TEST(Gf1Ports, ClaimsBothRangesOrNone) {
    emu::Clock clock{emu::TimeMode::deterministic};
    emu::IoBus bus;
    emu::Gf1 gf1(clock, 44100, emu::Gf1Config{});
    ASSERT_TRUE(gf1.claim(bus));
    EXPECT_EQ(bus.owner(0x240), &gf1);
    EXPECT_EQ(bus.owner(0x24F), &gf1);
    EXPECT_EQ(bus.owner(0x347), &gf1);
    EXPECT_EQ(bus.owner(0x250), nullptr);
    bus.release(gf1);
    emu::Gf1 other(clock, 44100, emu::Gf1Config{});
    ASSERT_TRUE(other.claim(bus));
    EXPECT_FALSE(gf1.claim(bus));
    EXPECT_EQ(bus.owner(0x240), &other);
}

}  // namespace
