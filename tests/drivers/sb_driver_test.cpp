// The Sound Blaster driver port by port: "BLASTER" parsing, the DSP handshake, detection and
// rate fitting on every generation of the emulated card, the interrupt controller and DSP
// sequences of play start and stop, the interrupt handler, and the ring-buffer refill.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "drivers/dma.h"
#include "drivers/sb.h"
#include "drivers/sb_blaster.h"
#include "drivers/sb_dsp.h"
#include "drivers/sb_rate.h"
#include "modlib/error_texts.h"
#include "modlib/sample_info.h"
#include "sb_machine.h"
#include "sound/driver.h"
#include "sound/mixer.h"
#include "sound/voice.h"

namespace {

// Most of these tests run the real driver code against an emulated PC and compare the port traffic
// it leaves in a recorder with an exact expected list. The usual order is to build an SbMachine,
// set globals such as mixing_rate and mode_flags, call init, clear the recorder, and then call the
// step under test. init writes the fitted rate and mode back to those same globals, so they are
// inputs and results at once. play_stop and exit come before the machine goes out of scope,
// because they still need its ports and memory. The parser and rate tests need no machine.
constexpr uint16_t BASE = 0x220;
constexpr uint16_t DSP_RESET = BASE + 0x6;
constexpr uint16_t DSP_READ = BASE + 0xA;
constexpr uint16_t DSP_WRITE = BASE + 0xC;
constexpr uint16_t DSP_STATUS = BASE + 0xE;
constexpr uint16_t DSP_ACK_16BIT = BASE + 0xF;
constexpr uint16_t MIXER_INDEX = BASE + 0x4;
constexpr uint16_t MIXER_DATA = BASE + 0x5;
// As the BIOS leaves them: timer, keyboard, cascade and floppy open; IRQ 9 on the slave.
constexpr uint8_t BIOS_MASTER_MASK = 0xB8;
constexpr uint8_t BIOS_SLAVE_MASK = 0xFD;

// One environment string with the settings it must give. A letter that is absent or has an
// unusable number leaves its field at the "none" value, and complete tells whether port, IRQ and
// low DMA were all found; the high DMA channel is optional here.
struct BlasterCase {
    const char* text;
    BlasterConfig expected;
    bool complete;
};

TEST(SbBlaster, ReadsItsFourLettersAndSkipsTheOthers) {
    constexpr uint16_t NONE = BLASTER_NO_PORT;
    constexpr uint8_t UNSET = BLASTER_NO_NUMBER;
    // The rows cover lower case, a tab, foreign letters and missing separators. A number out of
    // range spoils its own field and no other: I16 and D8 are just past the last IRQ and the last
    // DMA channel, yet the letters around them are still read. The fourteen nines must be refused,
    // not wrapped into a small number that looks valid.
    const BlasterCase cases[] = {
        {"A220 I5 D1 H5 T6", {0x220, 5, 1, 5}, true},
        {"a220 i10 d1", {0x220, 10, 1, UNSET}, true},
        {"A220 I7", {0x220, 7, UNSET, UNSET}, false},
        {"T6 P330\tA240 I7 D3", {0x240, 7, 3, UNSET}, true},
        {"A220I5D1", {0x220, 5, 1, UNSET}, true},
        // A hexadecimal number takes the D as a digit, and 0x220D1 is no port.
        {"A220D1 I5", {NONE, 5, UNSET, UNSET}, false},
        {"A I5 D1", {NONE, 5, 1, UNSET}, false},
        {"A220 I16 D1", {0x220, UNSET, 1, UNSET}, false},
        {"A220 I5 D8", {0x220, 5, UNSET, UNSET}, false},
        {"A220 I99999999999999 D1", {0x220, UNSET, 1, UNSET}, false},
        {"", {NONE, UNSET, UNSET, UNSET}, false},
    };
    for (const BlasterCase& c : cases) {
        // Fields are compared one by one, with the string as the message, so a failure names both
        // the row and the setting.
        BlasterConfig settings = blaster_parse(c.text);
        EXPECT_EQ(settings.base_port, c.expected.base_port) << c.text;
        EXPECT_EQ(settings.irq, c.expected.irq) << c.text;
        EXPECT_EQ(settings.low_dma, c.expected.low_dma) << c.text;
        EXPECT_EQ(settings.high_dma, c.expected.high_dma) << c.text;
        EXPECT_EQ(blaster_complete(settings), c.complete) << c.text;
    }
}

// A requested rate on a given DSP version, with the time constant to program and the rate that
// really results. The fitted rate is per channel, so stereo halves it.
struct RateCase {
    uint16_t version;
    uint16_t rate;
    bool stereo;
    uint8_t time_constant;
    uint16_t fitted;
};

TEST(SbRate, FitsTheTimeConstantOfEachGeneration) {
    // The constant is 256 - 1000000 / (rate * channels), with whole-number division, held to the
    // top value of the DSP version. Mono 8000 on 2.00 gives 1000000 / 8000 = 125, so 131 and
    // exactly 8000. Stereo 11025 on 3.02 gives 1000000 / 22050 = 45, so 211; back again, 1000000 /
    // 45 = 22222, or 11111 per channel. At 44100 the limits take hold: 210 means 1000000 / 46 =
    // 21739, and 233 means 1000000 / 23 = 43478, or 21739 in stereo.
    const RateCase cases[] = {
        {0x302, 44100, true, 233, 21739},   // Pro stereo
        {0x201, 44100, false, 233, 43478},  // high-speed 2.01
        {0x200, 44100, false, 210, 21739},
        {0x105, 44100, false, 210, 21739},
        {0x200, 8000, false, 131, 8000},
        {0x302, 11025, true, 211, 11111},
        // Below 1000000 / 256 the slowest constant, not one that wraps round to a fast rate.
        {0x200, 3000, false, 0, 3906},
        {0x302, 1950, true, 0, 1953},
        {0x201, 0, false, 0, 3906},
    };
    for (const RateCase& c : cases) {
        SbRate fitted = sb_fit_rate(c.version, c.rate, c.stereo);
        EXPECT_EQ(fitted.time_constant, c.time_constant) << c.version << " " << c.rate;
        EXPECT_EQ(fitted.rate, c.fitted) << c.version << " " << c.rate;
    }
}

SbSetup setup_for(emu::CardKind kind, std::optional<std::string> blaster = std::nullopt,
                  uint8_t irq = 5) {
    SbSetup setup;
    setup.kind = kind;
    setup.blaster = std::move(blaster);
    setup.irq = irq;
    return setup;
}

// The mode and rate asked for, and what init must leave behind: reduced mode flags, fitted rate,
// DSP version and the DMA channel chosen.
struct InitCase {
    emu::CardKind kind;
    uint16_t mode_in;
    uint16_t mode;
    uint16_t rate;
    uint16_t version;
    uint8_t channel;
};

TEST(SbInit, EachGenerationFitsFormatAndRate) {
    // Mode 3 asks for 16-bit stereo. The Pro keeps stereo but drops to 8 bits, the older cards
    // fall back to 8-bit mono, and the SB16 takes it unchanged. The last two rows show that the
    // SB16 picks its channel by sample width: 5 for 16-bit sound, 1 for 8-bit.
    const InitCase cases[] = {
        {emu::CardKind::sbpro, 3, MODE_STEREO, 21739, 0x302, 1},
        {emu::CardKind::sb201, 3, 0, 43478, 0x201, 1},
        {emu::CardKind::sb2, 3, 0, 21739, 0x200, 1},
        {emu::CardKind::sb1, 3, 0, 21739, 0x105, 1},
        {emu::CardKind::sb16, 3, 3, 44100, 0x405, 5},
        {emu::CardKind::sb16, MODE_STEREO, MODE_STEREO, 44100, 0x405, 1},
    };
    for (const InitCase& c : cases) {
        SbMachine pc(setup_for(c.kind));
        // Set afresh for each card, since init of the previous round has overwritten both with
        // fitted values.
        mixing_rate = 44100;
        mode_flags = c.mode_in;
        ASSERT_EQ(driver_sb.init(), 1) << last_error;
        EXPECT_EQ(mode_flags, c.mode) << c.version;
        EXPECT_EQ(mixing_rate, c.rate) << c.version;
        EXPECT_EQ(sb_state().version, c.version);
        EXPECT_EQ(sb_state().dma_channel, c.channel) << c.version;
        driver_sb.exit();
    }
}

TEST(SbDetect, Sb16FromItsBlasterExample) {
    SbMachine pc(setup_for(emu::CardKind::sb16, "A220 I5 D1 H5 T6"));
    mixing_rate = 44100;
    mode_flags = MODE_STEREO | MODE_16BIT;
    ASSERT_EQ(driver_sb.init(), 1) << last_error;
    EXPECT_EQ(sb_state().base_port, 0x220);
    EXPECT_EQ(sb_state().irq, 5);
    // IRQs 0 to 7 sit at vectors 08h to 0Fh, so IRQ 5 gives 08h + 5 = 0Dh.
    EXPECT_EQ(sb_state().vector, 0x0D);
    EXPECT_EQ(sb_state().dma_channel, 5);
    EXPECT_EQ(mode_flags, MODE_STEREO | MODE_16BIT);
    EXPECT_EQ(mixing_rate, 44100);
    driver_sb.exit();
}

TEST(SbDetect, Sb16WithoutHighDmaIsRefused) {
    SbMachine pc(setup_for(emu::CardKind::sb16, "A220 I5 D1 T6"));
    // Detection and init disagree on purpose: the variable is complete without H and the card
    // answers, so detect reports it, and the missing channel is found by init, which gives its own
    // error text.
    EXPECT_EQ(driver_sb.detect(), 1);
    EXPECT_EQ(driver_sb.init(), 0);
    EXPECT_STREQ(last_error, SB_NO_HIGH_DMA_TEXT);
}

TEST(SbDetect, IncompleteOrMissingVariableTouchesNoPort) {
    // The first string lacks D and the second lacks A. Poking at guessed ports could disturb other
    // hardware, so the recorder must stay empty after detect.
    for (std::optional<std::string> blaster :
         {std::optional<std::string>("A220 I7"), std::optional<std::string>("I5 D1 H5")}) {
        SbMachine pc(setup_for(emu::CardKind::sb16, blaster));
        EXPECT_EQ(driver_sb.detect(), 0) << *blaster;
        EXPECT_TRUE(pc.recorder().accesses().empty()) << *blaster;
        EXPECT_EQ(driver_sb.init(), 0);
        EXPECT_STREQ(last_error, SB_NO_HARDWARE_TEXT);
    }
    // Here the variable is complete, so the ports are tried, and it is the reset handshake that
    // fails.
    SbSetup no_card = setup_for(emu::CardKind::sb16, "A220 I5 D1 H5");
    no_card.card = false;
    SbMachine empty(no_card);
    EXPECT_EQ(driver_sb.detect(), 0);  // the floating bus never answers 0AAh
}

TEST(SbDetect, DspThatNeverGivesItsVersionIsNotThere) {
    SbSetup setup = setup_for(emu::CardKind::sb16, "A220 I5 D1 H5");
    setup.card = false;
    SbMachine pc(setup);
    // One scripted status byte with bit 7 set, then AAh, is what a reset DSP answers. The
    // handshake can therefore succeed with no card, and the refusal has to come from the version
    // query that follows.
    pc.recorder().script_reads(DSP_STATUS, {0x80});
    pc.recorder().script_reads(DSP_READ, {0xAA});
    pc.recorder().answer_reads([](uint16_t port, uint16_t& value) {
        value = 0x00;  // ready for commands, and never a byte to read
        return port == DSP_WRITE || port == DSP_STATUS;
    });
    EXPECT_EQ(driver_sb.detect(), 0);
}

TEST(SbDsp, PrimitivesOnTheRecordingDevice) {
    // With no card plugged in, unanswered reads float to FFh and the recorder alone decides what
    // the primitives see, which makes busy and silent DSPs easy to stage.
    SbSetup setup = setup_for(emu::CardKind::sb16);
    setup.card = false;
    SbMachine pc(setup);
    RecordingBackend& recorder = pc.recorder();

    // The reset line must be held high for a few microseconds. The eight reads between the two
    // writes are that delay: their values are ignored, but each one takes bus time.
    sb_dsp_reset(BASE);
    std::vector<PortAccess> reset = recorder.accesses();
    ASSERT_EQ(reset.size(), 10u);
    EXPECT_EQ(reset.front(), out(DSP_RESET, 1));
    for (size_t i = 1; i < 9; ++i)
        EXPECT_EQ(reset[i], (PortAccess{PortAccess::Kind::in, DSP_RESET, 0xFF}));
    EXPECT_EQ(reset.back(), out(DSP_RESET, 0));

    // A DSP that stays busy gets 32767 polls, and the byte is dropped.
    recorder.clear();
    // Bit 7 of the write port means busy, so a constant 80h never lets a byte through. The total
    // of accesses equals the poll count, which also proves that nothing else was touched.
    recorder.answer_reads([](uint16_t port, uint16_t& value) {
        value = 0x80;
        return port == DSP_WRITE;
    });
    EXPECT_FALSE(sb_dsp_write(BASE, 0xD1));
    EXPECT_EQ(recorder.accesses().size(), 32767u);
    EXPECT_TRUE(recorder.writes_to(DSP_WRITE).empty());

    // Nothing to read: 32767 polls of the status, then the time-out value.
    recorder.clear();
    // For the status port the sense is reversed: bit 7 clear means no byte is waiting. The read
    // routine gives up without reading the data port, as the count of 32767 leaves no room for one
    // more access.
    recorder.answer_reads([](uint16_t port, uint16_t& value) {
        value = 0x00;
        return port == DSP_STATUS;
    });
    EXPECT_EQ(sb_dsp_read(BASE), SB_NO_ANSWER);
    EXPECT_EQ(recorder.accesses().size(), 32767u);

    recorder.clear();
    // Removes the callback, so that the scripted mixer values are what the next reads get.
    recorder.answer_reads(nullptr);
    recorder.script_reads(MIXER_DATA, {0x11, 0x13});
    // Stereo is bit 1 of mixer register 0Eh, changed by read, modify and write so that the other
    // bits survive: 11h | 02h = 13h to switch on, and 13h with bit 1 cleared = 11h to switch off.
    sb_stereo_switch(BASE, true);
    sb_stereo_switch(BASE, false);
    EXPECT_EQ(recorder.accesses(),
              (std::vector<PortAccess>{out(MIXER_INDEX, 0x0E),
                                       {PortAccess::Kind::in, MIXER_DATA, 0x11},
                                       out(MIXER_DATA, 0x13),
                                       out(MIXER_INDEX, 0x0E),
                                       {PortAccess::Kind::in, MIXER_DATA, 0x13},
                                       out(MIXER_DATA, 0x11)}));
}

TEST(SbDsp, VersionOfEachGeneration) {
    const std::pair<emu::CardKind, uint16_t> cards[] = {{emu::CardKind::sb1, 0x105},
                                                        {emu::CardKind::sb2, 0x200},
                                                        {emu::CardKind::sb201, 0x201},
                                                        {emu::CardKind::sbpro, 0x302},
                                                        {emu::CardKind::sb16, 0x405}};
    for (const auto& [kind, version] : cards) {
        SbMachine pc(setup_for(kind));
        // The presence check resets the DSP, which must come before the version query. Its writes
        // go to the reset port, so E1h is the one byte seen at the command port.
        ASSERT_TRUE(sb_dsp_present(BASE));
        EXPECT_EQ(sb_dsp_version(BASE), version);
        EXPECT_EQ(pc.recorder().writes_to(DSP_WRITE), (std::vector<uint16_t>{0xE1}));
    }
}

// Returns the bytes sent to the command port by play_start alone. The recorder is cleared after
// init, which has sent commands of its own during detection, and is read before play_stop can add
// more.
std::vector<uint16_t> dsp_commands_of_play_start(emu::CardKind kind, uint16_t mode) {
    SbMachine pc(setup_for(kind));
    mixing_rate = 44100;
    mode_flags = mode;
    voice_count = 1;
    // An EXPECT, because the ASSERT macros return without a value and so cannot be used in a
    // function that returns one.
    EXPECT_EQ(driver_sb.init(), 1);
    pc.recorder().clear();
    driver_sb.play_start();
    std::vector<uint16_t> commands = pc.recorder().writes_to(DSP_WRITE);
    driver_sb.play_stop();
    driver_sb.exit();
    return commands;
}

TEST(SbPlayStart, DspCommandsOfEachGeneration) {
    using Commands = std::vector<uint16_t>;
    // D1h turns the speaker on and 40h sets the time constant. The length goes low byte first and
    // is one less than the count: FEFFh + 1 = 65280 bytes. DSP 1.x has only the single-cycle
    // command 14h, with the length as its parameters; later ones set the block size with 48h and
    // then start auto-init output with 1Ch, or 90h in high-speed mode.
    EXPECT_EQ(dsp_commands_of_play_start(emu::CardKind::sb1, 3),
              (Commands{0xD1, 0x40, 210, 0x14, 0xFF, 0xFE}));
    EXPECT_EQ(dsp_commands_of_play_start(emu::CardKind::sb2, 3),
              (Commands{0xD1, 0x40, 210, 0x48, 0xFF, 0xFE, 0x1C}));
    EXPECT_EQ(dsp_commands_of_play_start(emu::CardKind::sb201, 3),
              (Commands{0xD1, 0x40, 233, 0x48, 0xFF, 0xFE, 0x90}));
    EXPECT_EQ(dsp_commands_of_play_start(emu::CardKind::sbpro, 3),
              (Commands{0xD1, 0x40, 233, 0x48, 0xFF, 0xFE, 0x90}));
    // The SB16 takes the rate itself after 41h, high byte first: AC44h = 44100. B6h starts 16-bit
    // and C6h 8-bit auto-init output. In the mode byte 20h is stereo and 10h signed, so 16-bit
    // stereo gives 30h and 8-bit mono 00h. The length EFFFh + 1 = 61440 counts samples, not bytes.
    EXPECT_EQ(dsp_commands_of_play_start(emu::CardKind::sb16, 3),
              (Commands{0x41, 0xAC, 0x44, 0xB6, 0x30, 0xFF, 0xEF}));
    EXPECT_EQ(dsp_commands_of_play_start(emu::CardKind::sb16, MODE_16BIT),
              (Commands{0x41, 0xAC, 0x44, 0xB6, 0x10, 0xFF, 0xEF}));
    EXPECT_EQ(dsp_commands_of_play_start(emu::CardKind::sb16, MODE_STEREO),
              (Commands{0x41, 0xAC, 0x44, 0xC6, 0x20, 0xFF, 0xEF}));
    EXPECT_EQ(dsp_commands_of_play_start(emu::CardKind::sb16, 0),
              (Commands{0x41, 0xAC, 0x44, 0xC6, 0x00, 0xFF, 0xEF}));
}

TEST(SbPlayStart, Sb16SequenceInOrder) {
    SbMachine pc(setup_for(emu::CardKind::sb16, "A220 I5 D1 H5 T6"));
    mixing_rate = 44100;
    mode_flags = MODE_STEREO | MODE_16BIT;
    voice_count = 1;
    ASSERT_EQ(driver_sb.init(), 1);
    uint32_t ring = far_linear(sb_state().ring);
    // The 16-bit DMA channels address words, so the linear address is halved and its low 16 bits
    // go to the address register.
    auto address = static_cast<uint16_t>(ring >> 1);
    pc.recorder().clear();
    driver_sb.play_start();
    std::vector<PortAccess> writes = outs(pc.recorder().accesses());
    // The order matters: the IRQ is opened first (B8h becomes 98h), then channel 5 is masked while
    // its mode, address, page and count change, and the DSP is started last, when there is a
    // running channel to feed it. Writing D8h resets the low/high flip-flop before each 16-bit
    // pair. The count 0FFFh is one less than 4096 words, a ring of 8192 bytes.
    std::vector<PortAccess> expected = {out(0x21, BIOS_MASTER_MASK & ~0x20),
                                        out(0xD4, 0x05),
                                        out(0xD6, 0x59),
                                        out(0xD8, 0x00),
                                        out(0xC4, address & 0xFF),
                                        out(0xC4, address >> 8),
                                        out(0x8B, static_cast<uint16_t>(ring >> 16)),
                                        out(0xD8, 0x00),
                                        out(0xC6, 0xFF),
                                        out(0xC6, 0x0F),
                                        out(0xD4, 0x01),
                                        out(DSP_WRITE, 0x41),
                                        out(DSP_WRITE, 0xAC),
                                        out(DSP_WRITE, 0x44),
                                        out(DSP_WRITE, 0xB6),
                                        out(DSP_WRITE, 0x30),
                                        out(DSP_WRITE, 0xFF),
                                        out(DSP_WRITE, 0xEF)};
    EXPECT_EQ(writes, expected);
    EXPECT_TRUE(pc.card().dsp().stream().transferring());
    driver_sb.play_stop();
    driver_sb.exit();
}

TEST(SbPlayStart, ProOnIrq10OpensTheCascadeAndRestoresOnStop) {
    SbMachine pc(setup_for(emu::CardKind::sbpro, "a220 i10 d1", 10));
    mixing_rate = 44100;
    mode_flags = MODE_STEREO;
    voice_count = 1;
    ASSERT_EQ(driver_sb.init(), 1);
    // The slave's IRQs 8 to 15 sit at vectors 70h to 77h, so IRQ 10 gives 70h + 2 = 72h.
    EXPECT_EQ(sb_state().vector, 0x72);
    // Closing both controllers completely makes the opened bits stand out: FFh becomes FBh on
    // each, bit 2 of the master being the cascade and bit 2 of the slave being IRQ 10. It also
    // gives play_stop a distinctive mask to put back.
    port_out(0x21, 0xFF);
    port_out(0xA1, 0xFF);
    FarPtr before = vector_get(0x72);
    pc.recorder().clear();
    driver_sb.play_start();
    uint32_t ring = far_linear(sb_state().ring);
    // Masks, then the stereo switch, then the 8237, then the DSP.
    EXPECT_EQ(outs(pc.recorder().accesses()),
              (std::vector<PortAccess>{out(0x21, 0xFB),
                                       out(0xA1, 0xFB),
                                       out(MIXER_INDEX, 0x0E),
                                       out(MIXER_DATA, 0x13),
                                       out(0x0A, 0x05),
                                       out(0x0B, 0x59),
                                       out(0x0C, 0x00),
                                       out(0x02, ring & 0xFF),
                                       out(0x02, (ring >> 8) & 0xFF),
                                       out(0x83, static_cast<uint16_t>(ring >> 16)),
                                       out(0x0C, 0x00),
                                       out(0x03, 0xFF),
                                       out(0x03, 0x1F),
                                       out(0x0A, 0x01),
                                       out(DSP_WRITE, 0xD1),
                                       out(DSP_WRITE, 0x40),
                                       out(DSP_WRITE, 233),
                                       out(DSP_WRITE, 0x48),
                                       out(DSP_WRITE, 0xFF),
                                       out(DSP_WRITE, 0xFE),
                                       out(DSP_WRITE, 0x90)}));
    // play_start must have hooked the vector, or the comparison with the old pointer after
    // play_stop would prove nothing.
    FarPtr installed = vector_get(0x72);
    EXPECT_FALSE(installed.segment == before.segment && installed.offset == before.offset);

    // The first block of 65280 bytes ends after 1.5 s: the handler acknowledges the card and
    // ends the interrupt on both controllers.
    pc.recorder().clear();
    // 65280 bytes at 43478 a second last 1.50 s, and the second block would end at about 3.0 s, so
    // exactly one interrupt falls within this time.
    pc.run_ms(1600);
    EXPECT_EQ(pc.recorder().accesses(),
              (std::vector<PortAccess>{
                  {PortAccess::Kind::in, DSP_STATUS, 0x7F}, out(0x20, 0x20), out(0xA0, 0x20)}));

    pc.recorder().clear();
    driver_sb.play_stop();
    // Speaker off is not taken in high-speed mode: only the resets end it. Then the channel
    // is masked, and the master's mask goes back before the slave's.
    EXPECT_EQ(outs(pc.recorder().accesses()),
              (std::vector<PortAccess>{out(DSP_RESET, 1), out(DSP_RESET, 0), out(DSP_RESET, 1),
                                       out(DSP_RESET, 0), out(0x0A, 0x05), out(0x21, 0xFF),
                                       out(0xA1, 0xFF)}));
    FarPtr after = vector_get(0x72);
    EXPECT_TRUE(after.segment == before.segment && after.offset == before.offset);
    EXPECT_FALSE(pc.card().dsp().stream().transferring());
    EXPECT_FALSE(pc.card().dsp().high_speed());
    driver_sb.exit();
}

// A card and mode, how long to run, and the exact port accesses its handler may make in that time.
struct HandlerCase {
    emu::CardKind kind;
    uint16_t mode;
    int64_t first_block_ms;  // a little past the end of the first block
    std::vector<PortAccess> accesses;
};

TEST(SbInterrupt, HandlerOfEachGeneration) {
    // The acknowledgement is a read, not a write, and the port depends on the sample width: the
    // status port for 8-bit transfers, the port after it for 16-bit ones on the SB16. Reading the
    // wrong one would leave the card's interrupt pending.
    const PortAccess ack8{PortAccess::Kind::in, DSP_STATUS, 0x7F};
    const PortAccess ack16{PortAccess::Kind::in, DSP_ACK_16BIT, 0xFF};
    const PortAccess eoi = out(0x20, 0x20);
    // The times follow from block length and byte or sample rate: 65280 / 21739 = 3.00 s for the
    // mono SB 2.0, and 61440 / 88200 = 0.70 s for the SB16 in stereo. Each run ends before a
    // second block could finish.
    const HandlerCase cases[] = {
        {emu::CardKind::sb2, 0, 3100, {ack8, eoi}},
        {emu::CardKind::sb16, 3, 800, {ack16, eoi}},
        {emu::CardKind::sb16, MODE_STEREO, 800, {ack8, eoi}},
    };
    for (const HandlerCase& c : cases) {
        SbMachine pc(setup_for(c.kind));
        mixing_rate = 44100;
        mode_flags = c.mode;
        voice_count = 1;
        ASSERT_EQ(driver_sb.init(), 1);
        driver_sb.play_start();
        pc.recorder().clear();
        pc.run_ms(c.first_block_ms);
        EXPECT_EQ(pc.recorder().accesses(), c.accesses) << sb_state().version;
        driver_sb.play_stop();
        driver_sb.exit();
    }
}

TEST(SbInterrupt, IrqTwoArrivesThroughTheCascade) {
    // The card's IRQ 2 line is IRQ 9 on an AT; the BIOS hands it on to vector 0Ah.
    SbMachine pc(setup_for(emu::CardKind::sbpro, "A220 I2 D1 T4", 2));
    mixing_rate = 22050;
    voice_count = 1;
    ASSERT_EQ(driver_sb.init(), 1);
    EXPECT_EQ(sb_state().vector, 0x0A);
    pc.recorder().clear();
    driver_sb.play_start();
    // Bit 2 is already open in the BIOS mask, so the value written is B8h again.
    EXPECT_EQ(pc.recorder().writes_to(0x21), (std::vector<uint16_t>{BIOS_MASTER_MASK & ~0x04}));
    pc.recorder().clear();
    pc.run_ms(3100);  // a block of 65280 bytes at 22222 Hz
    // The handler ends the interrupt on the master alone, unlike the IRQ 10 case, because the BIOS
    // code that passes IRQ 9 on has already dealt with the slave.
    EXPECT_EQ(pc.recorder().accesses(),
              (std::vector<PortAccess>{{PortAccess::Kind::in, DSP_STATUS, 0x7F}, out(0x20, 0x20)}));
    driver_sb.play_stop();
    driver_sb.exit();
}

TEST(SbInterrupt, OneDotXRestartsEachBlockWithoutAGap) {
    SbMachine pc(setup_for(emu::CardKind::sb1));
    mixing_rate = 22050;
    voice_count = 1;
    ASSERT_EQ(driver_sb.init(), 1);
    driver_sb.play_start();
    pc.recorder().clear();
    // Each block lasts 65280 * 46 us = 3.003 s, so the second ends at 6.006 s and the third is
    // under way when the time is up.
    pc.run_ms(6100);  // two blocks of 65280 bytes at 21739 Hz
    std::vector<uint16_t> commands = pc.recorder().writes_to(DSP_WRITE);
    // Without auto-init the DSP stops after each block, so the handler itself has to send the
    // single-cycle command and its length again.
    EXPECT_EQ(commands, (std::vector<uint16_t>{0x14, 0xFF, 0xFE, 0x14, 0xFF, 0xFE}));
    EXPECT_EQ(pc.recorder().writes_to(0x20), (std::vector<uint16_t>{0x20, 0x20}));
    EXPECT_TRUE(pc.card().dsp().stream().transferring());
    // One run of the DAC clock: each new transfer followed the last without a missing frame.
    EXPECT_EQ(pc.capture().formats.size(), 1u);
    (void)dma_remaining(1);  // which brings the card up to now
    // Time constant 210 makes a frame last 46 us, so 6.1 s hold about 132609 frames. A pause at
    // either restart would lower the count beyond the tolerance of one.
    EXPECT_NEAR(static_cast<double>(pc.capture().frames()), 6.1 * 1e6 / 46, 1.0);
    EXPECT_EQ(pc.machine().faults().dropped_irqs, 0u);
    driver_sb.play_stop();
    driver_sb.exit();
}

// Plays a looping voice through a ring of 4000 bytes and lets a test dictate, through scripted DMA
// counts, how far the card seems to have got. This makes refills exact to the byte, independent of
// emulated time.
class SbRefill : public ::testing::Test {
  protected:
    static constexpr uint16_t RING = 4000;
    static constexpr uint16_t COUNT_PORT = 0x03;  // channel 1

    SbRefill() : pc(setup_for(emu::CardKind::sb2)) {
        mixing_rate = 22050;
        dma_buffer_size = RING;
        voice_count = 1;
        EXPECT_EQ(driver_sb.init(), 1);
        // The sample is a constant well away from the 8-bit midpoint 80h and loops without end, so
        // mixed bytes can be told from the 80h that update_at fills in.
        std::vector<uint8_t> loud(1000, 0x40);
        int16_t handle = driver_sb.sample_load(pc.open_file(loud), 1000, 0, 1000, SAMPLE_LOOP);
        driver_sb.play_start();
        voice_play(0, handle, 0, 1000, 0, 1000, SAMPLE_LOOP);
        voice_set_frequency(0, 11025);
        voice_set_volume(0, 64);
    }
    // Runs before the member pc is destroyed, so the driver still has its machine while it stops
    // the card and frees the ring.
    ~SbRefill() override {
        driver_sb.play_stop();
        driver_sb.exit();
    }

    // An update that finds the card `played` bytes into the ring; returns which ring bytes
    // it mixed, as [first, last) stretches.
    std::vector<std::pair<size_t, size_t>> update_at(uint16_t played) {
        // Marks the whole ring as unmixed. Whatever differs from 80h after the update was written
        // by it.
        for (uint16_t i = 0; i < RING; ++i) far_write8(far_add(sb_state().ring, i), 0x80);
        // The 8237 reads one transfer less than are left.
        auto count = static_cast<uint16_t>(RING - played - 1);
        uint16_t low = count & 0xFF;
        uint16_t high = count >> 8;
        // Two identical low/high pairs, so that a second reading of the count agrees with the
        // first.
        pc.recorder().script_reads(COUNT_PORT, {low, high, low, high});
        driver_sb.update();
        std::vector<std::pair<size_t, size_t>> mixed;
        const uint8_t* ring = pc.machine().memory() + far_linear(sb_state().ring);
        for (size_t i = 0; i < RING; ++i) {
            if (ring[i] == 0x80) continue;
            // A new stretch starts when this byte does not touch the end of the last one;
            // otherwise the last one grows by a byte. The result is in ring order, not mixing
            // order, so a refill that wraps round shows its later part first.
            if (mixed.empty() || mixed.back().second != i) mixed.emplace_back(i, i);
            mixed.back().second = i + 1;
        }
        return mixed;
    }

    SbMachine pc;
};

using Stretches = std::vector<std::pair<size_t, size_t>>;

TEST_F(SbRefill, MixesWhatThe4000ByteRingHasPlayed) {
    EXPECT_EQ(update_at(1000), (Stretches{{0, 1000}}));
    EXPECT_EQ(sb_state().write_position, 1000);
    EXPECT_EQ(update_at(3000), (Stretches{{1000, 3000}}));
    EXPECT_EQ(sb_state().write_position, 3000);
    // The card has wrapped round: 3000 to 4000 and then 0 to 500 are free, 1500 bytes in two
    // pieces.
    EXPECT_EQ(update_at(500), (Stretches{{0, 500}, {3000, 4000}}));
    EXPECT_EQ(sb_state().write_position, 500);
    EXPECT_EQ(sb_state().play_position, 500);
    // Three bytes short of the next multiple of four: the byte the card plays next is not
    // mixed yet.
    EXPECT_EQ(update_at(1003), (Stretches{{500, 1000}}));
}

// Only the first update after play_start may find an unmixed ring; later, a card found at
// the write position has not moved, and mixing then would overwrite sound not yet played.
TEST_F(SbRefill, CardThatHasNotMovedGetsNothingMixedExceptAtStart) {
    // Play and write position are both 0, which can mean a full ring or an empty one. Just after
    // play_start it counts as empty, and the whole ring is mixed.
    EXPECT_EQ(update_at(0), (Stretches{{0, 4000}}));
    EXPECT_EQ(sb_state().write_position, 0);
    EXPECT_EQ(update_at(0), Stretches{});
    EXPECT_EQ(update_at(1000), (Stretches{{0, 1000}}));
    // 1002 is rounded down to 1000, the write position, and so counts as no movement.
    EXPECT_EQ(update_at(1002), Stretches{});  // within the frame the card plays next
    EXPECT_EQ(update_at(1000), Stretches{});
    EXPECT_EQ(sb_state().write_position, 1000);
    EXPECT_EQ(sb_state().play_position, 1000);

    // A new start keeps the write position and fills the ring again from it.
    driver_sb.play_stop();
    driver_sb.play_start();
    // Positions are equal again at 1000, but the restart makes the ring count as unmixed: it is
    // filled from 1000 to the end and from the start up to 1000.
    EXPECT_EQ(update_at(1000), (Stretches{{0, 4000}}));
    EXPECT_EQ(update_at(1000), Stretches{});
}

TEST_F(SbRefill, CountTheRingCannotHoldMixesNothingPastIt) {
    EXPECT_EQ(update_at(1000), (Stretches{{0, 1000}}));
    FarPtr past = far_add(sb_state().ring, RING);
    // A guard pattern right behind the ring, to catch a mix that runs over its end.
    for (uint32_t i = 0; i < 16; ++i) far_write8(far_add(past, i), 0x5A);
    // A masked channel that ran out reads FFFFh.
    pc.recorder().script_reads(COUNT_PORT, {0xFF, 0xFF, 0xFF, 0xFF});
    driver_sb.update();
    // FFFFh would mean more bytes left than the ring has. The position must become 0 instead of a
    // wrapped number beyond the ring, which leaves just 1000 to 4000 to mix.
    EXPECT_EQ(sb_state().play_position, 0);
    EXPECT_EQ(sb_state().write_position, 0);
    for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(far_read8(far_add(past, i)), 0x5A);
}

TEST(SbInit, SecondInitReusesTheRing) {
    SbMachine pc(setup_for(emu::CardKind::sb16));
    ASSERT_EQ(driver_sb.init(), 1);
    FarPtr first = sb_state().ring;
    ASSERT_EQ(driver_sb.init(), 1);
    // The segment must stay the same: a second allocation would lose the first block, since exit
    // has one pointer to free. After exit the segment is 0, which marks that no ring is held.
    EXPECT_EQ(sb_state().ring.segment, first.segment);
    driver_sb.exit();
    EXPECT_EQ(sb_state().ring.segment, 0);
}

TEST(SbInit, SmallerRingStartsItsWritePositionAfresh) {
    SbMachine pc(setup_for(emu::CardKind::sb2));
    mixing_rate = 22050;
    voice_count = 1;
    ASSERT_EQ(driver_sb.init(), 1);
    driver_sb.play_start();
    // 250 ms at 21739 bytes a second is about 5434 bytes, past the end of the ring of 4000 that
    // follows but still inside the first one.
    pc.run_ms(250);
    driver_sb.update();
    ASSERT_GT(sb_state().write_position, 4000);
    driver_sb.play_stop();
    driver_sb.exit();

    dma_buffer_size = 4000;
    ASSERT_EQ(driver_sb.init(), 1);
    // A position kept from the larger ring would lie outside this one, and the next refill would
    // write behind its end.
    EXPECT_EQ(sb_state().write_position, 0);
    driver_sb.play_start();
    FarPtr past = far_add(sb_state().ring, 4000);
    // The pattern covers 256 bytes behind the new ring, to show that the refill stays inside it.
    for (uint32_t i = 0; i < 256; ++i) far_write8(far_add(past, i), 0x5A);
    // The card 1000 bytes in: the 8237 reads one transfer less than are left.
    uint16_t count = 4000 - 1000 - 1;
    auto low = static_cast<uint16_t>(count & 0xFF);
    auto high = static_cast<uint16_t>(count >> 8);
    pc.recorder().script_reads(0x03, {low, high, low, high});
    driver_sb.update();
    EXPECT_EQ(sb_state().write_position, 1000);
    for (uint32_t i = 0; i < 256; ++i) EXPECT_EQ(far_read8(far_add(past, i)), 0x5A) << i;
    driver_sb.play_stop();
    driver_sb.exit();
}

TEST(SbInit, NoPageContiguousBuffer) {
    SbMachine pc(setup_for(emu::CardKind::sb16));
    // A size of zero provokes the failure: init must return 0 with the buffer's own error text,
    // not go on with a ring it does not have.
    dma_buffer_size = 0;
    EXPECT_EQ(driver_sb.init(), 0);
    EXPECT_STREQ(last_error, SB_NO_BUFFER_TEXT);
}

}  // namespace
