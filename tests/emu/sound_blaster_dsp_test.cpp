// The emulated Sound Blaster against the facts of the hardware notes, programmed port by
// port: reset and its delayed 0AAh, the status bits, versions, the speaker, time constants
// and rates, single-cycle, auto-init and high-speed output, the 16's modes, the Pro's
// stereo switch, interrupts per block with and without their acknowledgement, and changes
// that land on the frame they were made at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "emu/chips/sound_blaster.h"
#include "emu/core/machine.h"
#include "emu/host/machine_config.h"
#include "sound_blaster_fixture.h"

namespace {

using emu::CardKind;

constexpr uint8_t TC_8000 = 131;                                  // 1000000 / (256 - 131) = 8000 Hz
constexpr emu::VirtualTime PERIOD_8000 = emu::CRYSTAL_HZ / 8000;  // to a tick

// The handler is a plain function without arguments, so the test shares its clock and the recorded
// time with it through these globals.
emu::VirtualTime last_interrupt = 0;
const emu::Clock* interrupt_clock = nullptr;

// Notes the virtual time before handing over to the fixture's counting, so nothing done there can
// shift the timestamp. interrupt_clock must be set before the first interrupt arrives.
void timed_interrupt() {
    last_interrupt = interrupt_clock->now();
    sb_fixture::count_interrupt();
}

TEST(SoundBlasterDsp, ResetAnswersAfterItsDelay) {
    for (CardKind kind : {CardKind::sb1, CardKind::sb2, CardKind::sbpro, CardKind::sb16}) {
        CardPc pc(kind);
        port_out(CardPc::RESET, 1);
        pc.run_us(3);
        EXPECT_TRUE(port_in(CardPc::WRITE) & 0x80);  // busy while held in reset
        port_out(CardPc::RESET, 0);
        emu::VirtualTime released = pc.now();
        // Polling moves virtual time forward, because each port access costs some; that is what
        // ends this loop. It is also why the wait is checked against a window of 100 to 103 us and
        // not one exact value.
        while (!(port_in(CardPc::STATUS) & 0x80)) {
        }
        emu::VirtualTime waited = pc.now() - released;
        EXPECT_GE(waited, emu::from_us(100));
        EXPECT_LT(waited, emu::from_us(103));
        EXPECT_EQ(port_in(CardPc::READ), 0xAA);
        EXPECT_FALSE(port_in(CardPc::STATUS) & 0x80);
        EXPECT_FALSE(port_in(CardPc::WRITE) & 0x80);
    }
}

// What one card generation must report: its DSP version and whether it answers the identification
// commands.
struct VersionCase {
    CardKind kind;
    int major;
    int minor;
    bool identifies;  // E0h and the test register, from 2.00 on
};

TEST(SoundBlasterDsp, VersionAndIdentification) {
    const VersionCase cases[] = {{CardKind::sb1, 1, 5, false},
                                 {CardKind::sb2, 2, 0, true},
                                 {CardKind::sb201, 2, 1, true},
                                 {CardKind::sbpro, 3, 2, true},
                                 {CardKind::sb16, 4, 5, true}};
    for (const VersionCase& c : cases) {
        CardPc pc(c.kind);
        pc.reset();
        pc.command({0xE1});
        EXPECT_EQ(pc.read(), c.major);
        EXPECT_EQ(pc.read(), c.minor);
        // E0h answers with the complement of the byte after it, so 5Ah gives A5h. E4h stores 77h
        // in the test register and E8h reads it back.
        pc.command({0xE0, 0x5A, 0xE4, 0x77, 0xE8});
        if (c.identifies) {
            EXPECT_EQ(pc.read(), 0xA5);
            EXPECT_EQ(pc.read(), 0x77);
        }
        EXPECT_EQ(pc.read(), -1);  // a 1.x took all five bytes as unknown commands
    }
}

TEST(SoundBlasterDsp, WriteBufferIsBusyBrieflyAfterEachByte) {
    CardPc pc(CardKind::sb16);
    pc.reset();
    // Written straight to the port so that the very next read can catch the busy bit.
    port_out(CardPc::WRITE, 0xD1);
    EXPECT_TRUE(port_in(CardPc::WRITE) & 0x80);
    pc.run_us(3);
    EXPECT_FALSE(port_in(CardPc::WRITE) & 0x80);
}

TEST(SoundBlasterDsp, SingleCycleAtTheTimeConstantRate) {
    CardPc pc(CardKind::sb1);
    interrupt_clock = &pc.machine().clock();
    // IRQ 5 arrives through vector 0Dh. The clock pointer is set first because the handler
    // dereferences it.
    vector_set(0x0D, vector_entry(timed_interrupt));
    pc.reset();
    std::vector<uint8_t> data = ramp(1000);
    pc.dma(1, pc.buffer(data), 1000, false);
    // The length is sent low byte first and one less than the count: 031Fh is 799, so 800 bytes
    // play. The DMA buffer is longer, which shows that the DSP's count ends the transfer.
    pc.command({0xD1, 0x40, TC_8000, 0x14, 0x1F, 0x03});  // 800 bytes
    emu::VirtualTime started = pc.now();
    pc.run_ms(50);
    pc.sync();
    EXPECT_EQ(pc.capture().frames(), 400u);
    // The DMA counter starts at 999 and falls by one per byte; 50 ms at 125 us each is 400 bytes.
    EXPECT_EQ(pc.dma_count(1), 999 - 400);
    EXPECT_EQ(sb_fixture::interrupts, 0);

    pc.run_ms(60);
    EXPECT_EQ(sb_fixture::interrupts, 1);
    // At the moment the last byte was fetched: 800 periods of exactly 125 us.
    EXPECT_EQ(last_interrupt - started, emu::from_ms(100));
    EXPECT_EQ(pc.dma_count(1), 999 - 800);
    // The transfer is over here, yet the stream still counts as running while the DAC holds its
    // level. It stops running only after the idle time waited out at the end of the test.
    EXPECT_FALSE(pc.card().dsp().stream().transferring());
    const DacCapture& played = pc.capture();
    ASSERT_EQ(played.formats.size(), 1u);
    EXPECT_EQ(played.formats[0].channels, 1);
    EXPECT_EQ(played.formats[0].bits, 8);
    EXPECT_EQ(played.formats[0].rate(), 8000u);
    EXPECT_TRUE(std::equal(data.begin(), data.begin() + 800, played.bytes.begin()));
    // The DAC holds its last level after the transfer, until it goes idle.
    EXPECT_TRUE(std::all_of(played.bytes.begin() + 800, played.bytes.end(),
                            [&](uint8_t b) { return b == data[799]; }));
    pc.run_ms(300);
    EXPECT_FALSE(pc.card().dsp().stream().running());
}

TEST(SoundBlasterDsp, AutoInitInterruptsEveryBlockAndExitsAtTheEndOfOne) {
    CardPc pc(CardKind::sb2);
    pc.reset();
    std::vector<uint8_t> data = ramp(400);
    pc.dma(1, pc.buffer(data), 400, true);
    pc.command({0xD1, 0x40, TC_8000, 0x48, 199, 0, 0x1C});  // blocks of 200 bytes, 25 ms
    // 130 ms holds five whole blocks of 25 ms and 5 ms of a sixth, 1040 bytes in all. The 400-byte
    // DMA buffer wraps twice on the way, hence the modulo in the comparison.
    pc.run_ms(130);
    EXPECT_EQ(sb_fixture::interrupts, 5);
    pc.sync();
    const std::vector<uint8_t>& played = pc.capture().bytes;
    ASSERT_EQ(played.size(), 1040u);
    for (size_t i = 0; i < played.size(); ++i) ASSERT_EQ(played[i], data[i % 400]) << i;
    pc.command({0xDA});
    // The sixth block ends at 150 ms and a seventh would end at 175 ms. Running on to 180 ms
    // therefore proves that the exit took effect.
    pc.run_ms(50);
    EXPECT_EQ(sb_fixture::interrupts, 6);  // the block that was playing ends, then no more
    EXPECT_FALSE(pc.card().dsp().stream().transferring());
    EXPECT_EQ(pc.machine().faults().dropped_irqs, 0u);
}

TEST(SoundBlasterDsp, UnacknowledgedInterruptStaysPendingOnOlderCards) {
    CardPc pc(CardKind::sb2);
    pc.reset();
    sb_fixture::acknowledge = false;
    pc.dma(1, pc.buffer(ramp(400)), 400, true);
    pc.command({0xD1, 0x40, TC_8000, 0x48, 199, 0, 0x1C});
    // The blocks end at 25, 50 and 75 ms. Only the first raises the line; with the line never
    // lowered, the other two make no new edge and are counted as dropped.
    pc.run_ms(80);  // three block ends
    EXPECT_EQ(sb_fixture::interrupts, 1);
    EXPECT_EQ(pc.machine().faults().dropped_irqs, 2u);
    pc.sync();
    EXPECT_EQ(pc.capture().frames(), 640u);  // it played on regardless
    (void)port_in(CardPc::STATUS);
    // The status read released the line, so the block ending at 100 ms can interrupt again.
    pc.run_ms(25);
    EXPECT_EQ(sb_fixture::interrupts, 2);
}

TEST(SoundBlasterDsp, Sb16HoldsAutoInitUntilTheAcknowledgement) {
    CardPc pc(CardKind::sb16);
    pc.reset();
    sb_fixture::acknowledge = false;
    pc.dma(1, pc.buffer(ramp(400)), 400, true);
    // 41h takes the rate high byte first, 1F40h being 8000, while the block length after C6h goes
    // low byte first.
    pc.command({0x41, 0x1F, 0x40, 0xC6, 0x00, 199, 0});  // 8000 Hz, 8-bit mono, 200 samples
    pc.run_ms(80);
    EXPECT_EQ(sb_fixture::interrupts, 1);
    uint16_t held = pc.dma_count(1);
    pc.run_ms(20);
    EXPECT_EQ(pc.dma_count(1), held);  // waiting at the end of its second block
    // The two 200-byte blocks have used up the 400-byte buffer, so auto-init has already reloaded
    // the counter to 399.
    EXPECT_EQ(held, 399);
    // Bit 0 of mixer register 82h shows the 8-bit interrupt as still pending.
    EXPECT_EQ(pc.mixer(0x82) & 0x01, 0x01);
    (void)port_in(CardPc::STATUS);
    pc.run_us(1);
    EXPECT_EQ(sb_fixture::interrupts, 2);  // the held block's own interrupt, at once
    pc.run_ms(10);
    EXPECT_NE(pc.dma_count(1), held);
    EXPECT_EQ(pc.machine().faults().dropped_irqs, 0u);
}

TEST(SoundBlasterDsp, HighSpeedTakesNoCommandsUntilAReset) {
    CardPc pc(CardKind::sb201);
    pc.reset();
    pc.dma(1, pc.buffer(ramp(400)), 400, true);
    // Time constant 233 means 1000000 / 23, about 43478 bytes a second. 90h then starts high-speed
    // auto-init output.
    pc.command({0xD1, 0x40, 233, 0x48, 199, 0, 0x90});
    EXPECT_TRUE(pc.card().dsp().high_speed());
    EXPECT_TRUE(port_in(CardPc::WRITE) & 0x80);
    port_out(CardPc::WRITE, 0xD3);  // not taken
    // D3h would have turned the speaker off, so its being on shows that the byte was ignored.
    EXPECT_TRUE(pc.card().dsp().speaker());
    pc.reset();
    EXPECT_FALSE(pc.card().dsp().high_speed());
    EXPECT_FALSE(pc.card().dsp().stream().transferring());
    EXPECT_EQ(pc.read(), -1);  // reset() already took its 0AAh

    CardPc older(CardKind::sb2);  // 2.00 has no high-speed commands
    older.reset();
    older.command({0x48, 199, 0, 0x90});
    // 90h is an unknown command to this version, so the block size set before it starts nothing.
    EXPECT_FALSE(older.card().dsp().stream().transferring());
}

TEST(SoundBlasterDsp, SpeakerGatesTheDacBeforeThe16) {
    for (CardKind kind : {CardKind::sb2, CardKind::sb16}) {
        CardPc pc(kind);
        pc.reset();
        // A constant 20h is easy to tell from 80h, the silent midpoint of unsigned 8-bit sound.
        pc.dma(1, pc.buffer(std::vector<uint8_t>(400, 0x20)), 400, true);
        pc.command({0x40, TC_8000, 0x48, 199, 0, 0x1C});
        pc.run_ms(10);
        pc.command({0xD8});
        EXPECT_EQ(pc.read(), 0x00);
        // Both generations report the speaker flag as it is switched, though on the 16 it no
        // longer affects the sound.
        pc.command({0xD1, 0xD8});
        EXPECT_EQ(pc.read(), 0xFF);
        pc.run_ms(10);
        pc.sync();
        const std::vector<uint8_t>& played = pc.capture().bytes;
        // The transfer begins with the speaker off: older cards put out silence until D1h, while
        // the 16 plays the data from the first byte.
        uint8_t first = kind == CardKind::sb16 ? 0x20 : 0x80;
        EXPECT_EQ(played.front(), first);
        EXPECT_EQ(played.back(), 0x20);
    }
}

TEST(SoundBlasterDsp, APortWriteLandsOnTheFrameItWasMadeAt) {
    CardPc pc(CardKind::sb2);
    pc.reset();
    pc.dma(1, pc.buffer(std::vector<uint8_t>(400, 0x20)), 400, true);
    pc.command({0xD1, 0x40, TC_8000, 0x48, 199, 0, 0x1C});
    emu::VirtualTime started = pc.now();
    // At 125 us a frame this is 82.57 frames, so the write falls inside a frame and not on its
    // edge.
    pc.run_us(10321);
    pc.write(0xD3);
    emu::VirtualTime switched = pc.now();
    pc.run_ms(5);
    pc.sync();
    const std::vector<uint8_t>& played = pc.capture().bytes;
    auto heard =
        static_cast<size_t>(std::find(played.begin(), played.end(), 0x80) - played.begin());
    // Converts the elapsed crystal ticks to frames of 125 us, the position where the first silent
    // sample must stand. The time is taken from the clock after the write, so the cost of the port
    // accesses is included.
    EXPECT_EQ(heard, static_cast<size_t>(
                         emu::scale(switched - started, 1'000'000, emu::CRYSTAL_HZ * 125)));
    EXPECT_GT(heard, 80u);
    EXPECT_TRUE(std::all_of(played.begin() + static_cast<ptrdiff_t>(heard), played.end(),
                            [](uint8_t b) { return b == 0x80; }));
}

TEST(SoundBlasterDsp, PauseAndContinue) {
    CardPc pc(CardKind::sb2);
    pc.reset();
    pc.dma(1, pc.buffer(ramp(400)), 400, true);
    pc.command({0xD1, 0x40, TC_8000, 0x48, 199, 0, 0x1C});
    pc.run_ms(10);
    pc.command({0xD0});
    uint16_t paused = pc.dma_count(1);
    pc.run_ms(10);
    EXPECT_EQ(pc.dma_count(1), paused);
    pc.command({0xD4});
    pc.run_ms(10);
    // About 80 bytes go before the pause and 80 after it. The 400-byte counter therefore never
    // reloads in between, and a lower value can only mean progress.
    EXPECT_LT(pc.dma_count(1), paused);
}

TEST(SoundBlasterDsp, Sb16SixteenBitStereoOnTheHighChannel) {
    CardPc pc(CardKind::sb16);
    // 16-bit interrupts have an acknowledge port of their own; reading the 8-bit one would leave
    // them pending.
    sb_fixture::ack_port = CardPc::ACK_16BIT;
    pc.reset();
    std::vector<uint8_t> data = ramp(800);
    pc.dma(5, pc.buffer(data), 800, true);
    // 22050 Hz; 16-bit stereo signed; blocks of 100 samples, which are 50 frames.
    pc.command({0x41, 0x56, 0x22, 0xB6, 0x30, 99, 0});
    // 10 ms at 22050 Hz is 220.5 frames, so 220 have played, and with 50 frames to a block that
    // makes four interrupts.
    pc.run_ms(10);
    EXPECT_EQ(sb_fixture::interrupts, 4);  // 220 frames played
    pc.sync();
    const DacCapture& played = pc.capture();
    ASSERT_EQ(played.formats.size(), 1u);
    EXPECT_EQ(played.formats[0].channels, 2);
    EXPECT_EQ(played.formats[0].bits, 16);
    EXPECT_EQ(played.formats[0].rate(), 22050u);
    ASSERT_EQ(played.frames(), 220u);
    for (size_t i = 0; i < played.bytes.size(); ++i) ASSERT_EQ(played.bytes[i], data[i % 800]);
    EXPECT_EQ(pc.mixer(0x82) & 0x03, 0);  // each one acknowledged through 22Fh
}

TEST(SoundBlasterDsp, Sb16SignednessRatesAndTheMissingHighChannel) {
    {
        CardPc pc(CardKind::sb16);
        pc.reset();
        pc.dma(1, pc.buffer(ramp(400)), 400, true);
        pc.command({0x41, 0xEA, 0x60, 0xC6, 0x10, 199, 0});  // 60000 Hz, 8-bit mono signed
        pc.run_ms(2);
        pc.sync();
        // The requested 60000 Hz is cut to the card's upper limit.
        EXPECT_EQ(pc.capture().formats[0].rate(), 45000u);
        // The capture holds 8-bit sound as unsigned, so signed input has its top bit flipped: the
        // ramp's 3 becomes 83h.
        EXPECT_EQ(pc.capture().bytes[3], 3 ^ 0x80);
    }
    {
        CardPc pc(CardKind::sb16);
        pc.reset();
        pc.dma(5, pc.buffer(ramp(400)), 400, true);
        pc.command({0x41, 0x03, 0xE8, 0xB6, 0x00, 199, 0});  // 1000 Hz, 16-bit mono unsigned
        pc.run_ms(5);
        pc.sync();
        // Likewise 1000 Hz is raised to the lower limit.
        EXPECT_EQ(pc.capture().formats[0].rate(), 5000u);
        ASSERT_GE(pc.capture().bytes.size(), 4u);
        // Bytes 2 and 3 form the second little-endian sample. Turning unsigned into signed flips
        // only the sign bit, so the low byte stays 2 and the high byte 3 becomes 83h.
        EXPECT_EQ(pc.capture().bytes[2], 2);
        EXPECT_EQ(pc.capture().bytes[3], 3 ^ 0x80);
    }
    {
        // With no 16-bit channel the 16-bit samples come over the 8-bit one.
        CardPc pc(CardKind::sb16, 0);
        pc.reset();
        std::vector<uint8_t> data = ramp(400);
        pc.dma(1, pc.buffer(data), 400, true);
        pc.command({0x41, 0x1F, 0x40, 0xB6, 0x10, 199, 0});
        pc.run_ms(10);
        pc.sync();
        // 10 ms at 8000 Hz is 80 samples of two bytes. They are signed already, so they must match
        // the buffer unchanged.
        ASSERT_EQ(pc.capture().bytes.size(), 160u);
        EXPECT_TRUE(std::equal(data.begin(), data.begin() + 160, pc.capture().bytes.begin()));
    }
}

TEST(SoundBlasterDsp, ProStereoThroughItsMixer) {
    CardPc pc(CardKind::sbpro);
    pc.reset();
    EXPECT_EQ(pc.mixer(0x0E), 0x11);
    // Bit 1 is the stereo switch. The register reads back with the bits of 11h set as well, giving
    // 13h.
    pc.set_mixer(0x0E, 0x02);
    EXPECT_EQ(pc.mixer(0x0E), 0x13);
    EXPECT_EQ(pc.mixer(0x1E), 0x13);  // the CT1600's mirror
    std::vector<uint8_t> data = ramp(400);
    pc.dma(1, pc.buffer(data), 400, true);
    // 8000 bytes a second are 4000 stereo frames, left byte first.
    pc.command({0xD1, 0x40, TC_8000, 0x48, 199, 0, 0x1C});
    pc.run_ms(20);
    pc.sync();
    const DacCapture& played = pc.capture();
    EXPECT_EQ(played.formats[0].channels, 2);
    EXPECT_EQ(played.formats[0].rate(), 4000u);
    ASSERT_EQ(played.frames(), 80u);
    EXPECT_TRUE(std::equal(data.begin(), data.begin() + 160, played.bytes.begin()));
    // A block of 200 bytes lasts 25 ms at 8000 bytes a second, longer than the 20 ms run.
    EXPECT_EQ(sb_fixture::interrupts, 0);  // 200 bytes: 100 frames
    // A write to register 0 resets the mixer, which also clears the stereo switch.
    pc.set_mixer(0x00, 0);
    EXPECT_EQ(pc.mixer(0x0E), 0x11);
}

TEST(SoundBlasterDsp, MixerChipsOfEachGeneration) {
    CardPc sb16(CardKind::sb16);
    EXPECT_EQ(sb16.mixer(0x80), 0x02);  // IRQ 5
    // The register has one bit per DMA channel: bit 1 and bit 5 make 22h.
    EXPECT_EQ(sb16.mixer(0x81), 0x22);  // DMA 1 and 5
    sb16.set_mixer(0x22, 0xCC);
    EXPECT_EQ(sb16.mixer(0x22), 0xCC);
    CardPc sb2(CardKind::sb2);
    EXPECT_EQ(sb2.mixer(0x0E), 0xFF);  // no mixer chip
}

TEST(SoundBlasterDsp, ForcedInterruptsAndTheNewTransferThatClearsThem) {
    CardPc pc(CardKind::sb16);
    pc.reset();
    sb_fixture::acknowledge = false;
    // F2h makes the card raise its 8-bit interrupt without any transfer.
    pc.command({0xF2});
    pc.run_us(10);
    EXPECT_EQ(sb_fixture::interrupts, 1);
    EXPECT_EQ(pc.mixer(0x82) & 0x01, 0x01);
    pc.dma(1, pc.buffer(ramp(400)), 400, true);
    // Starting an 8-bit transfer clears the pending bit by itself, with no read of the status
    // port.
    pc.command({0x41, 0x1F, 0x40, 0xC6, 0x00, 199, 0});
    EXPECT_EQ(pc.mixer(0x82) & 0x01, 0x00);
}

TEST(SoundBlasterMachine, ConfiguredGenerationsAndTheirVariables) {
    const std::pair<const char*, const char*> cards[] = {{"sb1", "A220 I5 D1 T1"},
                                                         {"sb201", "A220 I5 D1 T3"},
                                                         {"sbpro", "A220 I5 D1 T4"},
                                                         {"sb16", "A220 I5 D1 H5 T6"}};
    for (const auto& [name, blaster] : cards) {
        std::string error;
        // Deterministic time and no audio output keep the run independent of the host's sound
        // device.
        std::optional<emu::MachineConfig> config = emu::config_from_environment(
            {{"TUNEKIT_CARDS", name}, {"TUNEKIT_TIME", "deterministic"}, {"TUNEKIT_AUDIO", "none"}},
            error);
        ASSERT_TRUE(config) << error;
        emu::Machine machine{*config};
        PlatformInstall installed{machine};
        ASSERT_NE(env_get("BLASTER"), nullptr);
        EXPECT_STREQ(env_get("BLASTER"), blaster);
        port_out(CardPc::RESET, 1);
        port_out(CardPc::RESET, 0);
        // Longer than the 100 us the DSP takes to answer a reset, so 0AAh is waiting by now.
        machine.run_for(emu::from_us(200));
        EXPECT_EQ(port_in(CardPc::READ), 0xAA) << name;
    }
}

// Programs the DMA controller and the DSP by hand, then reads the written file back. The samples
// must arrive at the card's own rate and width, without conversion.
TEST(SoundBlasterMachine, TakesOverTheWavFileInItsOwnFormat) {
    std::string path = ::testing::TempDir() + "sound_blaster_takes_over.wav";
    {
        emu::MachineConfig config = emu::test_config();
        config.sink = emu::SinkKind::wav;
        config.wav_path = path;
        config.cards.push_back(emu::default_card(CardKind::sb2));
        emu::Machine machine{config};
        PlatformInstall installed{machine};
        port_out(CardPc::RESET, 1);
        port_out(CardPc::RESET, 0);
        machine.run_for(emu::from_ms(1));
        FarPtr buffer{dos_alloc(400), 0};
        for (uint32_t i = 0; i < 400; ++i) far_write8(far_add(buffer, i), static_cast<uint8_t>(i));
        // Masks channel 1 while it is being programmed; the write of 1 to the same port below
        // opens it again.
        port_out(0x0A, 5);
        // Channel 1, memory to device, single transfers with auto-init, so the 400 bytes repeat
        // for as long as the DSP asks.
        port_out(0x0B, 0x59);
        // Resets the byte flip-flop so that the next write is taken as a low byte; the same is
        // done before the count.
        port_out(0x0C, 0);
        port_out(0x02, static_cast<uint8_t>(far_linear(buffer)));
        port_out(0x02, static_cast<uint8_t>(far_linear(buffer) >> 8));
        // The address counter has only 16 bits, so bits 16 and up go to the page register.
        port_out(0x83, static_cast<uint8_t>(far_linear(buffer) >> 16));
        port_out(0x0C, 0);
        // The count is one less than the length: 018Fh is 399, for 400 bytes.
        port_out(0x03, 0x8F);
        port_out(0x03, 0x01);
        port_out(0x0A, 1);
        for (int value : {0xD1, 0x40, 131, 0x48, 199, 0, 0x1C}) {
            // The DSP takes a byte only when bit 7 is clear, so each write waits for it.
            while (port_in(CardPc::WRITE) & 0x80) {
            }
            port_out(CardPc::WRITE, static_cast<uint8_t>(value));
        }
        machine.run_for(emu::from_ms(500));
        // The machine is shut down, and destroyed with this block, before the file is opened for
        // reading.
        machine.shutdown();
    }
    std::vector<uint8_t> file;
    {
        std::FILE* in = std::fopen(path.c_str(), "rb");
        ASSERT_NE(in, nullptr);
        for (int c = std::fgetc(in); c != EOF; c = std::fgetc(in))
            file.push_back(static_cast<uint8_t>(c));
        std::fclose(in);
    }
    // 500 ms at 8000 Hz is about 4000 bytes after the 44-byte header; the bound leaves some slack.
    ASSERT_GT(file.size(), 44u + 3900);
    EXPECT_EQ(file[22], 1);                     // mono
    EXPECT_EQ(file[24] | file[25] << 8, 8000);  // the card's rate
    EXPECT_EQ(file[34], 8);                     // 8-bit
    EXPECT_EQ(file[44 + 7], 7);                 // the ramp, byte for byte
    // Byte 407 is the buffer's byte 7 again after the wrap at 400. A ramp running on without the
    // wrap would give 407 - 256 = 151.
    EXPECT_EQ(file[44 + 407], 7);
}

}  // namespace
