// The Gravis Ultrasound driver against the emulated GF1: configuration, detection, latches, the
// card-memory manager, sample upload and the voice registers each update programs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/gus.h"
#include "drivers/gus_gf1.h"
#include "emu/chips/gf1_voice.h"
#include "gus_machine.h"
#include "modlib/error_texts.h"
#include "modlib/sample_info.h"
#include "sound/driver.h"
#include "sound/voice.h"

namespace {

// A std::string, so that comparing it with last_error compares characters and not two pointers.
const std::string DETECT_TEXT = "Couldn't detect gus, please check env. string";

// `expected` is compared only where `ok` is true; the refused rows leave it zeroed.
struct ParseCase {
    const char* text;
    bool ok;
    GusConfig expected;
};

// The port is read as hexadecimal, with or without 0x, and the other four numbers as decimal.
// Blanks before a number are skipped, but one before a comma ends the match. Text after the fifth
// number is ignored, while four numbers are too few.
TEST(GusConfig, ParsesLikeScanf) {
    const ParseCase cases[] = {
        {"220,1,1,11,7", true, {0x220, 1, 1, 11, 7}},
        {"240,3,3,11,11", true, {0x240, 3, 3, 11, 11}},
        {"0x260, 5,6, 12,-1 and more", true, {0x260, 5, 6, 12, -1}},
        {"  2A0,1,1,11,7", true, {0x2A0, 1, 1, 11, 7}},
        {"220,1,1,11", false, {}},
        {"220 ,1,1,11,7", false, {}},
        {"220,1,,11,7", false, {}},
        {"GUS,1,1,11,7", false, {}},
        {"", false, {}},
    };
    for (const ParseCase& c : cases) {
        GusConfig config{};
        ASSERT_EQ(gus_parse_config(c.text, config), c.ok) << c.text;
        if (!c.ok) continue;
        EXPECT_EQ(config.base_port, c.expected.base_port) << c.text;
        EXPECT_EQ(config.play_dma, c.expected.play_dma) << c.text;
        EXPECT_EQ(config.record_dma, c.expected.record_dma) << c.text;
        EXPECT_EQ(config.gf1_irq, c.expected.gf1_irq) << c.text;
        EXPECT_EQ(config.midi_irq, c.expected.midi_irq) << c.text;
    }
}

// Detection goes by ULTRASND alone: with the variable set and no card fitted it still answers
// non-zero, and it touches no port.
TEST(GusDetect, NeedsOnlyTheVariable) {
    {
        // The inner block destroys this machine before the next one is built, as both reset the
        // same driver globals.
        GusMachine pc(GusSetup{.ultrasnd = std::nullopt, .card = false});
        EXPECT_EQ(driver_gus.detect(), 0);
    }
    GusMachine pc(GusSetup{.card = false});
    EXPECT_NE(driver_gus.detect(), 0);
    EXPECT_TRUE(pc.recorder().accesses().empty());
}

TEST(GusInit, LatchesFollowUltrasnd) {
    GusMachine pc;
    ASSERT_EQ(driver_gus.init(), 1);
    EXPECT_EQ(gus_state().config.base_port, 0x220);
    EXPECT_EQ(pc.gf1().dma_latch(), 0x41);  // play = record = DMA 1
    EXPECT_EQ(pc.gf1().irq_latch(), 0x25);  // IRQ 11 (5) + MIDI IRQ 7 (4) * 8
    EXPECT_EQ(mode_flags, MODE_16BIT | MODE_STEREO);
    EXPECT_EQ(pc.gf1().active_voices(), 14);

    // The latch sequence, as the board wants it, ends the accesses to these ports.
    std::vector<uint16_t> ports;
    std::vector<uint16_t> values;
    // Only writes to the four latch ports are kept, so register accesses in between don't disturb
    // the comparison.
    for (const PortAccess& access : pc.recorder().accesses()) {
        if (access.kind != PortAccess::Kind::out) continue;
        if (access.port == 0x220 || access.port == 0x22B || access.port == 0x22F ||
            access.port == 0x322) {
            ports.push_back(access.port);
            values.push_back(access.value);
        }
    }
    const std::vector<uint16_t> expected_ports = {0x22F, 0x220, 0x22B, 0x22F, 0x220,
                                                  0x22B, 0x220, 0x22B, 0x220, 0x22B,
                                                  0x220, 0x22B, 0x322, 0x220, 0x322};
    // Read in step with the ports above: the value after 0x4B at 0x220 is the IRQ latch, 0x25. The
    // DMA latch follows 0x0B and goes out first as 0xC1, with bit 7 set, then as 0x41.
    const std::vector<uint16_t> expected_values = {5,    0x0B, 0,    0,    0x0B, 0xC1, 0x4B, 0x25,
                                                   0x0B, 0x41, 0x4B, 0x25, 0,    0x0B, 0};
    // Without this check the unsigned subtraction below would wrap when too few writes were made.
    // Earlier writes to these ports are allowed; only the last 15 must match.
    ASSERT_GE(ports.size(), expected_ports.size());
    size_t tail = ports.size() - expected_ports.size();
    EXPECT_EQ(std::vector<uint16_t>(ports.begin() + static_cast<long>(tail), ports.end()),
              expected_ports);
    EXPECT_EQ(std::vector<uint16_t>(values.begin() + static_cast<long>(tail), values.end()),
              expected_values);
}

// The first text has four numbers instead of five, the second has none, and the third parses but
// names port 0x260 while the card sits at 0x220. All of them must end in the same message.
TEST(GusInit, FailsWithTheDetectionText) {
    const char* const bad[] = {"220,1,1,11", "nothing", "260,1,1,11,7"};  // 260: no card there
    for (const char* text : bad) {
        GusMachine pc(GusSetup{.ultrasnd = text});
        // Cleared each round, so a message left by the previous text can't satisfy the check.
        last_error = nullptr;
        EXPECT_EQ(driver_gus.init(), 0) << text;
        ASSERT_NE(last_error, nullptr) << text;
        EXPECT_EQ(last_error, DETECT_TEXT) << text;
    }
}

// DMA 9, DMA -3 and IRQ 40 have no latch value and count as 0, yet init succeeds. Only MIDI IRQ 7
// is left in the IRQ latch: 4 * 8 = 0x20.
TEST(GusInit, OutOfTableLatchNumbersGetNoLine) {
    GusMachine pc(GusSetup{.ultrasnd = "220,9,-3,40,7"});
    ASSERT_EQ(driver_gus.init(), 1);
    EXPECT_EQ(pc.gf1().dma_latch(), 0x00);
    EXPECT_EQ(pc.gf1().irq_latch(), 0x20);
}

// The console is cleared first, so the result is this one dump. It is returned as a copy, which
// lets a test keep a "before" text across later dumps.
std::string dump(GusMachine& pc) {
    pc.console().clear();
    dram_dump();
    return pc.console();
}

// A bank is 256 KiB, 262144 bytes. The first 32 bytes of the card are never free, so the first
// node has 262144 - 32 = 262112 bytes and address 0 can stand for "no block" and for the end of
// the list.
TEST(GusMemory, FreeListHoldsOneBlockPerBank) {
    struct Case {
        uint32_t kib;
        const char* dump;
    };
    const Case cases[] = {
        {1024,
         "Node 32, size 262112, next 262144\n"
         "Node 262144, size 262144, next 524288\n"
         "Node 524288, size 262144, next 786432\n"
         "Node 786432, size 262144, next 0\n"},
        {512,
         "Node 32, size 262112, next 262144\n"
         "Node 262144, size 262144, next 0\n"},
        {256, "Node 32, size 262112, next 0\n"},
    };
    for (const Case& c : cases) {
        GusMachine pc(GusSetup{.memory_kib = c.kib});
        ASSERT_EQ(driver_gus.init(), 1);
        EXPECT_EQ(dram_size(), c.kib);
        EXPECT_EQ(dump(pc), c.dump) << c.kib;
        EXPECT_EQ(dram_free_total(), c.kib * 1024 - 32);
    }
}

TEST(GusMemory, SmallRequestTakesOneGrainAndComesBack) {
    GusMachine pc;
    ASSERT_EQ(driver_gus.init(), 1);
    std::string before = dump(pc);
    // 100 bytes are rounded up to 128: the first node moves from 32 to 160 and shrinks from 262112
    // to 261984.
    uint32_t block = dram_alloc(100);
    EXPECT_EQ(block, 32u);
    EXPECT_EQ(dram_free_total(), 1024u * 1024 - 32 - 128);
    EXPECT_TRUE(dump(pc).starts_with("Node 160, size 261984, next 262144\n"));
    // The caller passes the size it asked for, not the rounded one; dram_free has to round it the
    // same way for the list to match the earlier dump.
    dram_free(100, block);
    EXPECT_EQ(dump(pc), before);
    EXPECT_EQ(dram_alloc(0), 0u);
}

// The three blocks lie at 32, 96 and 160. Freeing the outer two leaves a 64-byte node at 32, and c
// joins the remaining 261920 bytes to make 261984. The first bank's node ends exactly where the
// second begins, and the final dump shows that those two still stay separate.
TEST(GusMemory, FreedNeighboursMergeWithinTheirBank) {
    GusMachine pc;
    ASSERT_EQ(driver_gus.init(), 1);
    std::string before = dump(pc);
    uint32_t a = dram_alloc(64);
    uint32_t b = dram_alloc(64);
    uint32_t c = dram_alloc(64);
    EXPECT_EQ(b, a + 64);
    dram_free(64, a);
    dram_free(64, c);  // merges with the rest of the bank
    EXPECT_TRUE(
        dump(pc).starts_with("Node 32, size 64, next 160\nNode 160, size 261984, next 262144\n"));
    dram_free(64, b);  // closes the gap: one block again
    EXPECT_EQ(dump(pc), before);
}

TEST(GusMemory, RequestTooLargeForTheFirstBankComesFromTheSecond) {
    GusMachine pc;
    ASSERT_EQ(driver_gus.init(), 1);
    // 0x3FFF0 is 262128 bytes, 16 more than the first bank has free. The request uses up the whole
    // second bank, so its node leaves the list and node 32 links straight to 524288.
    uint32_t block = dram_alloc(0x3FFF0);
    EXPECT_EQ(block, 0x40000u);
    EXPECT_EQ(dump(pc),
              "Node 32, size 262112, next 524288\n"
              "Node 524288, size 262144, next 786432\n"
              "Node 786432, size 262144, next 0\n");
    // One byte more than a bank. The two free banks at the end are adjacent, but a block must not
    // span them.
    EXPECT_EQ(dram_alloc(0x40001), 0u);  // no bank holds it
}

// `address` is 0 when the load failed and `handle` is negative.
struct Loaded {
    int16_t handle;
    uint32_t address;
};

// Calls the driver directly, so it works without driver_register, but init must have run. `length`
// and the loop points count samples, not bytes: a 16-bit sample of length 4000 needs 8000 bytes in
// the file.
Loaded load(GusMachine& pc, const std::vector<uint8_t>& bytes, uint32_t length, uint32_t loop_start,
            uint32_t loop_end, uint16_t flags) {
    int16_t file = pc.open_file(bytes);
    int16_t handle = driver_gus.sample_load(file, length, loop_start, loop_end, flags);
    file_close(file);
    return Loaded{handle, handle >= 0 ? gus_state().sample_address[handle] : 0};
}

// Gives 0, step, 2 * step and so on; a step of 0 gives silence.
std::vector<int> counting(size_t count, int step) {
    std::vector<int> values;
    for (size_t i = 0; i < count; ++i) values.push_back(static_cast<int>(i) * step);
    return values;
}

TEST(GusSampleLoad, UploadsSignedDataAndReservesTheTail) {
    GusMachine pc;
    ASSERT_EQ(driver_gus.init(), 1);
    // Offset binary in the file; the card holds signed data.
    Loaded sample = load(pc, {0x80, 0x81, 0x7F, 0x00}, 4, 0, 0, 0);
    ASSERT_EQ(sample.handle, 0);
    EXPECT_EQ(sample.address, 32u);
    // Four data bytes and the 8-byte tail.
    EXPECT_EQ(gus_state().sample_size[0], 12u);
    EXPECT_EQ(pc.card_bytes(32, 4), (std::vector<uint8_t>{0x00, 0x01, 0xFF, 0x80}));
}

// The loop end, sample 3000, is at byte 6000 and the loop start, sample 1000, at byte 2000. Four
// samples are copied, so that interpolation at the loop end runs on into the start of the loop.
// The size is 4000 * 2 + 8 = 8008.
TEST(GusSampleLoad, SixteenBitForwardLoopCopiesTheLoopStartBehindTheLoopEnd) {
    GusMachine pc;
    ASSERT_EQ(driver_gus.init(), 1);
    Loaded sample = load(pc, bytes16(counting(4000, 7)), 4000, 1000, 3000,
                         SAMPLE_16BIT | SAMPLE_SIGNED | SAMPLE_LOOP);
    ASSERT_GE(sample.handle, 0);
    EXPECT_EQ(gus_state().sample_size[sample.handle], 8008u);
    EXPECT_EQ(pc.card_bytes(sample.address + 6000, 8), pc.card_bytes(sample.address + 2000, 8));
    // Shows that the copied bytes are not zeros, which would also match if nothing had been
    // uploaded.
    EXPECT_NE(pc.card_bytes(sample.address + 6000, 8), bytes16(counting(4, 0)));
}

TEST(GusSampleLoad, NonLoopingAndBidirectionalSamplesEndInSilence) {
    for (uint16_t flags : {uint16_t{0}, uint16_t{SAMPLE_LOOP | SAMPLE_BIDI}}) {
        GusMachine pc;
        ASSERT_EQ(driver_gus.init(), 1);
        // Leave non-zero bytes behind where the next sample's tail will go.
        Loaded first = load(pc, std::vector<uint8_t>(64, 0xD5), 64, 0, 0, 0);
        driver_gus.sample_unload(first.handle);
        Loaded sample = load(pc, std::vector<uint8_t>(16, 0x90), 16, 2, 10, flags);
        EXPECT_EQ(sample.address, first.address);
        EXPECT_EQ(pc.card_bytes(sample.address + 16, 8), std::vector<uint8_t>(8, 0)) << flags;
        // 0xD5 in the first file became 0x55 on the card. Finding it still at byte 24 shows that
        // the silence is exactly eight bytes long.
        EXPECT_EQ(pc.card_bytes(sample.address + 24, 1), std::vector<uint8_t>{0x55}) << flags;
    }
}

// Unclamped, the copy for a loop end of 5000 would land inside the 8000-byte neighbour. Clamped to
// 100, it goes to the sample's own tail.
TEST(GusSampleLoad, LoopEndBeyondTheSampleIsClampedToIt) {
    GusMachine pc;
    ASSERT_EQ(driver_gus.init(), 1);
    Loaded hole = load(pc, std::vector<uint8_t>(100, 0), 100, 0, 0, 0);
    Loaded neighbour = load(pc, std::vector<uint8_t>(8000, 0xC0), 8000, 0, 0, 0);
    driver_gus.sample_unload(hole.handle);
    std::vector<uint8_t> neighbour_bytes = pc.card_bytes(neighbour.address, 8000);

    Loaded sample = load(pc, bytes8(counting(100, 1)), 100, 50, 5000, SAMPLE_SIGNED | SAMPLE_LOOP);
    // The sample must take over the freed hole below the neighbour, or the next check would prove
    // nothing.
    ASSERT_EQ(sample.address, hole.address);
    EXPECT_EQ(pc.card_bytes(neighbour.address, 8000), neighbour_bytes);
    EXPECT_EQ(pc.card_bytes(sample.address + 100, 8), pc.card_bytes(sample.address + 50, 8));
}

TEST(GusSampleLoad, FailsWhenHandlesOrMemoryRunOut) {
    GusMachine pc(GusSetup{.memory_kib = 256});
    ASSERT_EQ(driver_gus.init(), 1);
    last_error = nullptr;
    // 0x40000 bytes is the whole card, but only 262112 of them can be allocated.
    EXPECT_EQ(load(pc, {}, 0x40000, 0, 0, 0).handle, -1);
    EXPECT_EQ(last_error, std::string("Sample too big, out of memory"));
    // Doubled for 16-bit data, this length no longer fits in 32 bits; it must be refused all the
    // same.
    EXPECT_EQ(load(pc, {}, 0xFFFFFFF0u, 0, 0, SAMPLE_16BIT).handle, -1);

    // Handles are given out in order from 0, which also shows that the two failed loads kept none.
    // After 128 of them the next load fails although memory is left.
    for (int i = 0; i < 128; ++i) ASSERT_EQ(load(pc, {1}, 1, 0, 0, 0).handle, i);
    last_error = nullptr;
    EXPECT_EQ(load(pc, {1}, 1, 0, 0, 0).handle, -1);
    EXPECT_EQ(last_error, std::string("Out of sample-handles"));
}

TEST(GusSampleUnload, GivesTheBlockBackOnce) {
    GusMachine pc;
    ASSERT_EQ(driver_gus.init(), 1);
    uint32_t total = dram_free_total();
    Loaded sample = load(pc, std::vector<uint8_t>(1000, 1), 1000, 0, 0, 0);
    // 1000 bytes and the 8-byte tail make 1008, rounded up to 1024.
    EXPECT_EQ(dram_free_total(), total - 1024);
    driver_gus.sample_unload(sample.handle);
    EXPECT_EQ(dram_free_total(), total);
    // A second unload of the same handle, a negative handle and one past the table must leave the
    // free total alone; freeing the block twice would corrupt the list.
    driver_gus.sample_unload(sample.handle);
    driver_gus.sample_unload(-1);
    driver_gus.sample_unload(300);
    EXPECT_EQ(dram_free_total(), total);
}

// The GF1's output rate is 617400 Hz divided by the active voices, of which there are at least 14.
// A register value of 1024 moves one sample per frame, so 22050 Hz gives 512 at 44100 Hz and 1024
// at 22050 Hz. Values are even, and too high a frequency stops at 0xFFFE.
TEST(GusPlayStart, ClampsActiveVoicesAndScalesTheFrequency) {
    struct Case {
        uint8_t voices;
        uint8_t active;
        uint32_t frequency;
        uint16_t expected;
    };
    const Case cases[] = {
        {4, 14, 22050, 512},    // 44100 Hz
        {28, 28, 22050, 1024},  // 22050 Hz
        {32, 32, 19293, 1024},  // 19293 Hz
        {4, 14, 8363, 194},     // 2 * round(8363 * 512 / 44100)
        {4, 14, 50000000, 0xFFFE},
    };
    for (const Case& c : cases) {
        GusMachine pc;
        // The registration and voice_count come after the machine is built, because its
        // constructor clears both, and before driver_init.
        driver_register(&driver_gus);
        voice_count = c.voices;
        ASSERT_EQ(driver_init(), 1);
        driver_play_start();
        EXPECT_EQ(pc.gf1().active_voices(), c.active);
        EXPECT_EQ(pc.gf1().mix_control() & MIX_OUTPUT_OFF, 0);
        voice_set_frequency(0, c.frequency);
        driver_update();
        EXPECT_EQ(pc.gf1().voice(0).frequency, c.expected) << c.frequency;
    }
}

struct ProgramCase {
    const char* name;
    uint16_t flags;
    uint32_t start, size, loop_start, loop_end;
    // Expected byte (8-bit) or word (16-bit) addresses relative to the sample.
    uint32_t position, begin, end;
    uint8_t mode;
};

// A one-shot's end register lies in the silent tail, at 102 for 100 8-bit samples and at 101 for
// 16-bit ones. A loop whose start is above its end, 80 to 20, is programmed as 20 to 80 with the
// backwards bit set.
TEST(GusUpdate, KickProgramsTheSampleAddresses) {
    const ProgramCase cases[] = {
        {"one-shot", 0, 10, 100, 0, 0, 10, 10, 102, 0x00},
        {"forward loop", SAMPLE_LOOP, 0, 100, 20, 80, 0, 20, 80, emu::GF1_LOOP},
        {"bidirectional", SAMPLE_LOOP | SAMPLE_BIDI, 5, 100, 20, 80, 5, 20, 80,
         emu::GF1_LOOP | emu::GF1_BIDIRECTIONAL},
        {"reversed loop", SAMPLE_LOOP, 90, 100, 80, 20, 90, 20, 80,
         emu::GF1_LOOP | emu::GF1_BACKWARDS},
        {"16-bit loop", SAMPLE_16BIT | SAMPLE_LOOP, 0, 100, 20, 80, 0, 20, 80,
         emu::GF1_LOOP | emu::GF1_16BIT},
        {"16-bit one-shot", SAMPLE_16BIT, 0, 100, 0, 0, 0, 0, 101, emu::GF1_16BIT},
    };
    for (const ProgramCase& c : cases) {
        GusMachine pc;
        driver_register(&driver_gus);
        voice_count = 4;
        ASSERT_EQ(driver_init(), 1);
        // A first sample moves the one under test off address 32 of the bank.
        ASSERT_EQ(load(pc, std::vector<uint8_t>(300, 0), 300, 0, 0, 0).handle, 0);
        // 400 bytes are enough for 100 samples in either width.
        Loaded sample = load(pc, std::vector<uint8_t>(400, 0), 100, 0, 0, c.flags);
        ASSERT_EQ(sample.handle, 1);
        driver_play_start();
        voice_play(2, sample.handle, c.start, c.size, c.loop_start, c.loop_end, c.flags);
        driver_update();
        EXPECT_EQ(voices[2].kick, 0);

        const emu::Gf1Voice& voice = pc.gf1().voice(2);
        bool wide = (c.flags & SAMPLE_16BIT) != 0;
        // 16-bit voices are compared in words, so the byte address is halved.
        uint32_t base = wide ? sample.address / 2 : sample.address;
        // The GF1 has moved on by a few frames since; the loop registers have not.
        EXPECT_EQ(voice.start >> 9, base + c.begin) << c.name;
        EXPECT_EQ(voice.end >> 9, base + c.end) << c.name;
        // The mask keeps the mode bits and drops the stop bits and the pending interrupt, which
        // can change while the voice runs.
        EXPECT_EQ(voice.control & 0x7C, c.mode) << c.name;
        uint32_t frames = static_cast<uint32_t>(pc.gf1().frames_rendered());
        // The tolerance is one address per rendered frame, in both directions because the reversed
        // loop plays downwards.
        EXPECT_NEAR(static_cast<double>(voice.position >> 9), base + c.position, frames) << c.name;
    }
}

// Handle 5 was never loaded and -7 lies outside the table. The kick is still used up, so later
// updates don't try it again.
TEST(GusUpdate, KickWithAnUnloadedHandleLeavesTheVoiceStopped) {
    GusMachine pc;
    driver_register(&driver_gus);
    voice_count = 4;
    ASSERT_EQ(driver_init(), 1);
    driver_play_start();
    voice_play(0, 5, 0, 100, 0, 0, 0);
    voice_play(1, -7, 0, 100, 0, 0, 0);
    driver_update();
    EXPECT_FALSE(pc.gf1().voice(0).running());
    EXPECT_FALSE(pc.gf1().voice(1).running());
    EXPECT_EQ(voices[0].kick, 0);
}

TEST(GusExit, ResetsTheCardAndSilencesIt) {
    GusMachine pc;
    driver_register(&driver_gus);
    voice_count = 20;
    ASSERT_EQ(driver_init(), 1);
    driver_play_start();
    EXPECT_EQ(pc.gf1().active_voices(), 20);
    driver_play_stop();
    EXPECT_NE(pc.gf1().mix_control() & MIX_OUTPUT_OFF, 0);
    driver_exit();
    // Exit puts the card back to 14 voices, whatever voice_count asked for.
    EXPECT_EQ(pc.gf1().active_voices(), 14);
    // The microphone bit is in the mask but not in the expected value, so it must be clear.
    EXPECT_EQ(pc.gf1().mix_control() & (MIX_OUTPUT_OFF | MIX_LINE_IN_OFF | MIX_MICROPHONE_ON),
              MIX_OUTPUT_OFF | MIX_LINE_IN_OFF);
}

}  // namespace
