/*
 * Models the command side of a Sound Blaster DSP, with differences between generations decided by
 * the version number. Bytes from the write port are gathered into a command and its parameters;
 * execute() then changes settings, queues answers or describes a transfer for the stream, which
 * does the playing. When a block ends, block_done() turns it into an interrupt flag, and the
 * host's line follows the two flags. The driver's acknowledgement clears a flag and can release a
 * stream held for it. A reset returns most of this state to its starting values and later answers
 * with one byte.
 */
#include "emu/chips/sound_blaster_dsp.h"

#include <algorithm>

namespace emu {

namespace {

// These versions bound the range of DSPs that take a command, both ends included.
constexpr uint16_t EVERY = 0x000;
constexpr uint16_t SB2 = 0x200;
constexpr uint16_t SB2_HIGH_SPEED = 0x201;
constexpr uint16_t PRO = 0x300;
constexpr uint16_t PRO_LAST = 0x3FF;
constexpr uint16_t SB16 = 0x400;
constexpr uint16_t LAST = 0xFFFF;

constexpr uint8_t RESET_ANSWER = 0xAA;
// The fastest constants the DSP follows (DX's limits): about 22.7 kHz at normal speed,
// 45.5 kHz in high-speed mode and on the 16.
constexpr uint8_t NORMAL_SPEED_LIMIT = 212;
constexpr uint8_t HIGH_SPEED_LIMIT = 234;
constexpr uint32_t SB16_LOWEST_RATE = 5000;
constexpr uint32_t SB16_HIGHEST_RATE = 45000;
// A time constant c stands for 1,000,000 / (256 - c) samples a second: 165 gives 1,000,000 / 91,
// about 10,989.
constexpr int64_t DSP_CLOCK = 1'000'000;

// The first two are bits of the command byte, the other two bits of the mode byte that follows it.
constexpr uint8_t SB16_AUTO_INIT = 0x04;
constexpr uint8_t SB16_INPUT = 0x08;
constexpr uint8_t SB16_SIGNED = 0x10;
constexpr uint8_t SB16_STEREO = 0x20;

// The DSP commands by Creative's names for them (Sound Blaster Series Hardware Programming
// Guide), the emulator's own: the driver names the same codes apart, so a wrong value in one
// is caught by the other.
enum DspCommand : uint8_t {
    DSP_DIRECT_DAC_8BIT = 0x10,
    DSP_DMA_DAC_8BIT = 0x14,
    DSP_DMA_DAC_2BIT_ADPCM = 0x16,
    DSP_DMA_DAC_2BIT_ADPCM_REFERENCE = 0x17,
    DSP_AUTO_DMA_DAC_8BIT = 0x1C,
    DSP_AUTO_DMA_DAC_2BIT_ADPCM_REFERENCE = 0x1F,
    DSP_DIRECT_ADC_8BIT = 0x20,
    DSP_DMA_ADC_8BIT = 0x24,
    DSP_AUTO_DMA_ADC_8BIT = 0x2C,
    DSP_MIDI_READ_POLLED = 0x30,
    DSP_MIDI_READ_INTERRUPT = 0x31,
    DSP_MIDI_READ_TIMESTAMP_POLLED = 0x32,
    DSP_MIDI_READ_TIMESTAMP_INTERRUPT = 0x33,
    DSP_MIDI_UART_POLLED = 0x34,
    DSP_MIDI_UART_INTERRUPT = 0x35,
    DSP_MIDI_UART_TIMESTAMP_POLLED = 0x36,
    DSP_MIDI_UART_TIMESTAMP_INTERRUPT = 0x37,
    DSP_MIDI_WRITE_POLLED = 0x38,
    DSP_SET_TIME_CONSTANT = 0x40,
    DSP_SET_OUTPUT_RATE = 0x41,
    DSP_SET_INPUT_RATE = 0x42,
    DSP_CONTINUE_AUTO_DMA_8BIT = 0x45,
    DSP_CONTINUE_AUTO_DMA_16BIT = 0x47,
    DSP_SET_BLOCK_SIZE = 0x48,
    DSP_DMA_DAC_4BIT_ADPCM = 0x74,
    DSP_DMA_DAC_4BIT_ADPCM_REFERENCE = 0x75,
    DSP_DMA_DAC_3BIT_ADPCM = 0x76,
    DSP_DMA_DAC_3BIT_ADPCM_REFERENCE = 0x77,
    DSP_AUTO_DMA_DAC_4BIT_ADPCM_REFERENCE = 0x7D,
    DSP_AUTO_DMA_DAC_3BIT_ADPCM_REFERENCE = 0x7F,
    DSP_SILENCE_DAC = 0x80,
    DSP_AUTO_DMA_DAC_8BIT_HIGH_SPEED = 0x90,
    DSP_DMA_DAC_8BIT_HIGH_SPEED = 0x91,
    DSP_AUTO_DMA_ADC_8BIT_HIGH_SPEED = 0x98,
    DSP_DMA_ADC_8BIT_HIGH_SPEED = 0x99,
    DSP_SB16_TRANSFERS_FIRST = 0xB0,  // B0h..CFh: the 16's transfers, mode byte and length
    DSP_SB16_TRANSFERS_LAST = 0xCF,
    DSP_SET_INPUT_MONO = 0xA0,
    DSP_SET_INPUT_STEREO = 0xA8,
    DSP_PAUSE_DMA_8BIT = 0xD0,
    DSP_SPEAKER_ON = 0xD1,
    DSP_SPEAKER_OFF = 0xD3,
    DSP_CONTINUE_DMA_8BIT = 0xD4,
    DSP_PAUSE_DMA_16BIT = 0xD5,
    DSP_CONTINUE_DMA_16BIT = 0xD6,
    DSP_SPEAKER_STATUS = 0xD8,
    DSP_EXIT_AUTO_DMA_16BIT = 0xD9,
    DSP_EXIT_AUTO_DMA_8BIT = 0xDA,
    DSP_IDENTIFY = 0xE0,
    DSP_GET_VERSION = 0xE1,
    DSP_WRITE_TEST_REGISTER = 0xE4,
    DSP_READ_TEST_REGISTER = 0xE8,
    DSP_RAISE_IRQ_8BIT = 0xF2,
    DSP_RAISE_IRQ_16BIT = 0xF3,
};

}  // namespace

// The host must not be called from here: SoundBlaster passes itself in while its later members are
// still unset.
SbDsp::SbDsp(uint16_t version, SbDspHost& host) : version_(version), host_(host) {
    stream_.set_muted(!sb16());  // powered on as after a reset: speaker off
}

// Gives the number of parameter bytes and the range of versions that take the command. The count
// has to be right even for commands that do nothing, or their parameters would be run as commands.
SbDsp::Command SbDsp::command_info(uint8_t code) {
    struct Known {
        uint8_t code;
        Command command;
    };
    // The commands each generation takes, with their parameter bytes. Recording, ADPCM, MIDI
    // and the direct DAC byte are taken and do nothing.
    static constexpr Known KNOWN[] = {
        {DSP_DIRECT_DAC_8BIT, {1, EVERY, LAST}},
        {DSP_DMA_DAC_8BIT, {2, EVERY, LAST}},
        {DSP_DMA_DAC_2BIT_ADPCM, {2, EVERY, LAST}},
        {DSP_DMA_DAC_2BIT_ADPCM_REFERENCE, {2, EVERY, LAST}},
        {DSP_AUTO_DMA_DAC_8BIT, {0, SB2, LAST}},
        {DSP_AUTO_DMA_DAC_2BIT_ADPCM_REFERENCE, {0, SB2, LAST}},
        {DSP_DIRECT_ADC_8BIT, {0, EVERY, LAST}},
        {DSP_DMA_ADC_8BIT, {2, EVERY, LAST}},
        {DSP_AUTO_DMA_ADC_8BIT, {0, SB2, LAST}},
        {DSP_MIDI_READ_POLLED, {0, EVERY, LAST}},
        {DSP_MIDI_READ_INTERRUPT, {0, EVERY, LAST}},
        {DSP_MIDI_READ_TIMESTAMP_POLLED, {0, EVERY, LAST}},
        {DSP_MIDI_READ_TIMESTAMP_INTERRUPT, {0, EVERY, LAST}},
        {DSP_MIDI_UART_POLLED, {0, EVERY, LAST}},
        {DSP_MIDI_UART_INTERRUPT, {0, EVERY, LAST}},
        {DSP_MIDI_UART_TIMESTAMP_POLLED, {0, EVERY, LAST}},
        {DSP_MIDI_UART_TIMESTAMP_INTERRUPT, {0, EVERY, LAST}},
        {DSP_MIDI_WRITE_POLLED, {1, EVERY, LAST}},
        {DSP_SET_TIME_CONSTANT, {1, EVERY, LAST}},
        {DSP_SET_OUTPUT_RATE, {2, SB16, LAST}},
        {DSP_SET_INPUT_RATE, {2, SB16, LAST}},
        {DSP_CONTINUE_AUTO_DMA_8BIT, {0, SB16, LAST}},
        {DSP_CONTINUE_AUTO_DMA_16BIT, {0, SB16, LAST}},
        {DSP_SET_BLOCK_SIZE, {2, SB2, LAST}},
        {DSP_DMA_DAC_4BIT_ADPCM, {2, EVERY, LAST}},
        {DSP_DMA_DAC_4BIT_ADPCM_REFERENCE, {2, EVERY, LAST}},
        {DSP_DMA_DAC_3BIT_ADPCM, {2, EVERY, LAST}},
        {DSP_DMA_DAC_3BIT_ADPCM_REFERENCE, {2, EVERY, LAST}},
        {DSP_AUTO_DMA_DAC_4BIT_ADPCM_REFERENCE, {0, SB2, LAST}},
        {DSP_AUTO_DMA_DAC_3BIT_ADPCM_REFERENCE, {0, SB2, LAST}},
        {DSP_SILENCE_DAC, {2, EVERY, LAST}},
        {DSP_AUTO_DMA_DAC_8BIT_HIGH_SPEED, {0, SB2_HIGH_SPEED, LAST}},
        {DSP_DMA_DAC_8BIT_HIGH_SPEED, {0, SB2_HIGH_SPEED, LAST}},
        {DSP_AUTO_DMA_ADC_8BIT_HIGH_SPEED, {0, SB2_HIGH_SPEED, LAST}},
        {DSP_DMA_ADC_8BIT_HIGH_SPEED, {0, SB2_HIGH_SPEED, LAST}},
        {DSP_SET_INPUT_MONO, {0, PRO, PRO_LAST}},
        {DSP_SET_INPUT_STEREO, {0, PRO, PRO_LAST}},
        {DSP_PAUSE_DMA_8BIT, {0, EVERY, LAST}},
        {DSP_SPEAKER_ON, {0, EVERY, LAST}},
        {DSP_SPEAKER_OFF, {0, EVERY, LAST}},
        {DSP_CONTINUE_DMA_8BIT, {0, EVERY, LAST}},
        {DSP_PAUSE_DMA_16BIT, {0, SB16, LAST}},
        {DSP_CONTINUE_DMA_16BIT, {0, SB16, LAST}},
        {DSP_SPEAKER_STATUS, {0, SB2, LAST}},
        {DSP_EXIT_AUTO_DMA_16BIT, {0, SB16, LAST}},
        {DSP_EXIT_AUTO_DMA_8BIT, {0, SB2, LAST}},
        {DSP_IDENTIFY, {1, SB2, LAST}},
        {DSP_GET_VERSION, {0, EVERY, LAST}},
        {DSP_WRITE_TEST_REGISTER, {1, SB2, LAST}},
        {DSP_READ_TEST_REGISTER, {0, SB2, LAST}},
        {DSP_RAISE_IRQ_8BIT, {0, EVERY, LAST}},
        {DSP_RAISE_IRQ_16BIT, {0, SB16, LAST}},
    };
    // The whole range shares one shape, a mode byte and two length bytes, so it needs no table
    // entries.
    if (code >= DSP_SB16_TRANSFERS_FIRST && code <= DSP_SB16_TRANSFERS_LAST)
        return {3, SB16, LAST};  // the 16's transfers
    for (const Known& known : KNOWN)
        if (known.code == code) return known.command;
    // The first version lies above the last, so the range is empty and no version fits it.
    return {0, LAST, EVERY};  // no DSP knows it
}

// Works on the edges of bit 0: the rise clears the state and the fall starts the wait for the
// answer. Writing the same level again does nothing.
void SbDsp::write_reset(uint8_t value, VirtualTime now) {
    bool high = (value & 1) != 0;
    if (high && !reset_line_) {
        // Also the only way out of high-speed mode; the DSP then answers 0AAh as after any
        // reset, as the emulators we compared with do.
        stream_.stop();
        clear_irqs();
        answers_.clear();
        // A second reset before the answer was given cancels that answer.
        answer_due_ = NEVER;
        // Drops a command that is still waiting for parameters, so the next byte is read as a
        // command.
        parameters_needed_ = 0;
        parameters_got_ = 0;
        time_constant_ = TIME_CONSTANT_AFTER_RESET;
        block_length_ = BLOCK_LENGTH_AFTER_RESET;
        // Zero means that no rate was set, and the time constant counts again.
        output_rate_ = 0;
        high_speed_ = false;
        high_speed_single_ = false;
        set_speaker(false);
    } else if (!high && reset_line_) {
        answer_due_ = now + RESET_ANSWER_DELAY;
    }
    reset_line_ = high;
}

bool SbDsp::resetting(VirtualTime now) const {
    // The test for NEVER is needed: without it a DSP with no reset under way would seem to be
    // resetting at every moment.
    return reset_line_ || (answer_due_ != NEVER && now < answer_due_);
}

// The answer is queued when the driver next looks at the data or the status, not at the moment it
// falls due.
void SbDsp::deliver_reset_answer(VirtualTime now) {
    // Clearing answer_due_ below makes sure that one reset gives one answer.
    if (answer_due_ == NEVER || now < answer_due_) return;
    answer_due_ = NEVER;
    answer(RESET_ANSWER);
}

void SbDsp::answer(uint8_t value) {
    // With the queue full, the new byte is dropped and the older ones stay.
    if (answers_.size() < ANSWER_LIMIT) answers_.push_back(value);
}

uint8_t SbDsp::read_write_status(VirtualTime now) const {
    // High-speed mode reads as busy for as long as it lasts, since write_command() refuses bytes
    // during it.
    bool busy = resetting(now) || high_speed_ || now < busy_until_;
    // Only bit 7 counts; the cards before the 16 read AAh and 2Ah.
    if (sb16()) return busy ? 0xFF : 0x7F;
    return busy ? 0xAA : 0x2A;
}

uint8_t SbDsp::read_data(VirtualTime now) {
    deliver_reset_answer(now);
    if (!answers_.empty()) {
        last_read_ = answers_.front();
        answers_.pop_front();
    }
    // With nothing queued, the last byte read is repeated.
    return last_read_;
}

uint8_t SbDsp::read_status(VirtualTime now) {
    deliver_reset_answer(now);
    // Reading the status is also the acknowledgement of the 8-bit interrupt, so this read has a
    // side effect: it can lower the line and set a held stream going.
    acknowledge(SbIrq::eight_bit);
    return answers_.empty() ? 0x7F : 0xFF;
}

uint8_t SbDsp::acknowledge_16bit() {
    acknowledge(SbIrq::sixteen_bit);
    return 0xFF;
}

uint8_t SbDsp::pending_irqs() const {
    // Bit 0 is the 8-bit interrupt and bit 1 the 16-bit one; the mixer shows them to the driver.
    return static_cast<uint8_t>((pending_8bit_ ? 1 : 0) | (pending_16bit_ ? 2 : 0));
}

void SbDsp::write_command(uint8_t value, VirtualTime now) {
    // Bytes sent now are lost, not kept for later. The short busy time after a write is shown in
    // the status alone and refuses nothing.
    if (resetting(now) || high_speed_) return;
    busy_until_ = now + WRITE_BUSY;
    // While parameters are missing, a byte is data even if it matches a command code.
    if (parameters_got_ < parameters_needed_) {
        parameters_[parameters_got_++] = value;
        if (parameters_got_ == parameters_needed_) execute(now);
        return;
    }
    Command command = command_info(value);
    if (!knows(command)) return;  // this DSP ignores it, and takes its bytes as commands
    command_ = value;
    parameters_needed_ = command.parameters;
    parameters_got_ = 0;
    if (parameters_needed_ == 0) execute(now);
}

void SbDsp::execute(VirtualTime now) {
    // Cleared before the command runs, so the next byte written starts a new command.
    parameters_needed_ = 0;
    parameters_got_ = 0;
    // Low byte first: FFh, 0Fh make 0FFFh. It is worked out for every command, but has a meaning
    // just for those that take a two-byte length; for others the bytes may be left from earlier.
    auto length = static_cast<uint32_t>(parameters_[0] | parameters_[1] << 8);
    switch (command_) {
        case DSP_DMA_DAC_8BIT:
            // Lengths are sent as one less than the number of samples, so 0FFFh plays 4096 and
            // FFFFh plays 65536.
            start_time_constant_output(false, false, length + 1, now);
            break;
        case DSP_AUTO_DMA_DAC_8BIT:
            // Auto-init and high-speed commands carry no length of their own and use the block
            // size set before.
            start_time_constant_output(true, false, block_length_ + 1u, now);
            break;
        case DSP_AUTO_DMA_DAC_8BIT_HIGH_SPEED:
            start_time_constant_output(true, true, block_length_ + 1u, now);
            break;
        case DSP_DMA_DAC_8BIT_HIGH_SPEED:
            start_time_constant_output(false, true, block_length_ + 1u, now);
            break;
        case DSP_SET_TIME_CONSTANT:
            // On the 16 the time constant and the rate are one setting; the last one counts.
            time_constant_ = parameters_[0];
            output_rate_ = 0;
            break;
        case DSP_SET_OUTPUT_RATE:
        case DSP_SET_INPUT_RATE:
            // The rate comes high byte first, unlike the lengths: ACh, 44h make 44100. Values
            // outside 5000 to 45000 are moved to the nearer limit.
            output_rate_ = std::clamp<uint32_t>(parameters_[0] << 8 | parameters_[1],
                                                SB16_LOWEST_RATE, SB16_HIGHEST_RATE);
            break;
        case DSP_SET_BLOCK_SIZE:
            block_length_ = static_cast<uint16_t>(length);
            break;
        case DSP_PAUSE_DMA_8BIT:
            pause(SbIrq::eight_bit, true);
            break;
        case DSP_CONTINUE_DMA_8BIT:
            pause(SbIrq::eight_bit, false);
            break;
        case DSP_PAUSE_DMA_16BIT:
            pause(SbIrq::sixteen_bit, true);
            break;
        case DSP_CONTINUE_DMA_16BIT:
            pause(SbIrq::sixteen_bit, false);
            break;
        case DSP_SPEAKER_ON:
            set_speaker(true);
            break;
        case DSP_SPEAKER_OFF:
            set_speaker(false);
            break;
        case DSP_SPEAKER_STATUS:
            answer(speaker_ ? 0xFF : 0x00);
            break;
        case DSP_EXIT_AUTO_DMA_16BIT:
            finish(SbIrq::sixteen_bit);
            break;
        case DSP_EXIT_AUTO_DMA_8BIT:
            finish(SbIrq::eight_bit);
            break;
        case DSP_IDENTIFY:
            // The inverted byte proves to a driver that a DSP is there: C6h comes back as 39h.
            answer(static_cast<uint8_t>(~parameters_[0]));
            break;
        case DSP_GET_VERSION:
            // The major number goes out first: version 0x405 answers 4, then 5.
            answer(static_cast<uint8_t>(version_ >> 8));
            answer(static_cast<uint8_t>(version_));
            break;
        case DSP_WRITE_TEST_REGISTER:
            test_register_ = parameters_[0];
            break;
        case DSP_READ_TEST_REGISTER:
            answer(test_register_);
            break;
        case DSP_RAISE_IRQ_8BIT:
            raise(SbIrq::eight_bit);
            break;
        case DSP_RAISE_IRQ_16BIT:
            raise(SbIrq::sixteen_bit);
            break;
        case DSP_DIRECT_ADC_8BIT:
            answer(0x80);
            break;  // the ADC hears silence
        default:
            // The input bit marks a recording, which is taken together with its parameters but
            // starts no transfer.
            if (command_ >= DSP_SB16_TRANSFERS_FIRST && command_ <= DSP_SB16_TRANSFERS_LAST &&
                !(command_ & SB16_INPUT))
                start_sb16_output(command_, now);
            break;  // recording, ADPCM and MIDI are not there
    }
}

void SbDsp::start_time_constant_output(bool auto_init, bool high_speed, uint32_t samples,
                                       VirtualTime now) {
    // An interrupt left from an earlier transfer must not be taken for the first block of this
    // one.
    clear_irqs();
    uint8_t limit = high_speed || sb16() ? HIGH_SPEED_LIMIT : NORMAL_SPEED_LIMIT;
    // A larger constant means a faster rate, so the limit caps it from above: 240 at normal speed
    // becomes 212, a divisor of 44, or about 22.7 kHz.
    int64_t divisor = 256 - std::min(time_constant_, limit);
    // The Pro interleaves the channels, left first as Creative documents it; every transfer
    // starts on a left byte.
    bool stereo = version_ >= PRO && version_ <= PRO_LAST && host_.mixer_stereo();
    SbTransfer transfer;
    transfer.channel = host_.dma_channel(false);
    transfer.format.channels = stereo ? 2 : 1;
    transfer.format.bits = 8;
    // The time one frame lasts, in crystal ticks, kept as a fraction so that no rounding adds up.
    // The constant sets the rate of bytes, so a stereo frame lasts twice as long: divisor 22 gives
    // 45,454 bytes but 22,727 frames a second.
    transfer.format.period_num = CRYSTAL_HZ * divisor * transfer.format.channels;
    transfer.format.period_den = DSP_CLOCK;
    transfer.auto_init = auto_init;
    transfer.block_samples = samples;
    transfer.irq = SbIrq::eight_bit;
    // The 16 takes the high-speed commands but stays open to further ones. On the older cards the
    // mode shuts commands out until a reset, or until a single block ends.
    if (high_speed && !sb16()) {
        high_speed_ = true;
        high_speed_single_ = !auto_init;
    }
    stream_.start(transfer, now);
}

void SbDsp::start_sb16_output(uint8_t command, VirtualTime now) {
    clear_irqs();
    // Commands B0h to BFh move 16-bit samples and C0h to CFh 8-bit ones.
    bool sixteen_bit = command < 0xC0;
    uint8_t mode = parameters_[0];
    // A rate set by command wins; without one, the time constant is turned into a rate.
    uint32_t rate = output_rate_ != 0 ? output_rate_
                                      : static_cast<uint32_t>(DSP_CLOCK / (256 - time_constant_));
    SbTransfer transfer;
    transfer.channel = host_.dma_channel(sixteen_bit);
    transfer.format.channels = (mode & SB16_STEREO) ? 2 : 1;
    transfer.format.bits = sixteen_bit ? 16 : 8;
    // The rate here counts frames, so stereo does not lengthen the period as it does with a time
    // constant.
    transfer.format.period_num = CRYSTAL_HZ;
    transfer.format.period_den = rate;
    // The file layout is unsigned for 8-bit samples and signed for 16-bit ones.
    bool signed_data = (mode & SB16_SIGNED) != 0;
    // Flips the data that differs from the layout: signed 8-bit samples and unsigned 16-bit ones.
    transfer.flip_sign = sixteen_bit ? !signed_data : signed_data;
    transfer.auto_init = (command & SB16_AUTO_INIT) != 0;
    // The mode byte comes first, so the length sits in the second and third parameters.
    transfer.block_samples = (parameters_[1] | parameters_[2] << 8) + 1u;
    // The width also decides which pause, continue and exit commands reach this transfer.
    transfer.irq = sixteen_bit ? SbIrq::sixteen_bit : SbIrq::eight_bit;
    stream_.start(transfer, now);
}

void SbDsp::set_speaker(bool on) {
    speaker_ = on;
    // The 16 always plays; the older cards gate their DAC with the speaker.
    stream_.set_muted(!sb16() && !on);
}

void SbDsp::pause(SbIrq width, bool paused) {
    // A command for the other width leaves the transfer alone: D0h does not pause 16-bit output.
    if (stream_.transferring() && stream_.transfer().irq == width) stream_.set_paused(paused);
}

void SbDsp::finish(SbIrq width) {
    // The running block still plays to its end, and auto-init stops after it.
    if (stream_.transferring() && stream_.transfer().irq == width) stream_.finish_after_block();
}

void SbDsp::raise(SbIrq irq) {
    bool& flag = pending(irq);
    // A flag still set means that the driver has not acknowledged the last one, so a second
    // interrupt of the same width is counted as lost.
    if (flag) {
        host_.irq_lost();
        return;
    }
    flag = true;
    update_line();
}

void SbDsp::acknowledge(SbIrq irq) {
    bool& flag = pending(irq);
    if (!flag) return;
    // The flag falls and the line is updated before raise() below. With no other flag set, the
    // line drops and rises again, which gives the interrupt controller a new edge.
    flag = false;
    update_line();
    // A stream waits when block_done() has refused its block. If block 2 ends while block 1 is
    // unacknowledged, this acknowledgement clears block 1, raises the interrupt for block 2 and
    // lets the stream go on.
    if (stream_.waiting() && stream_.transfer().irq == irq) {
        raise(irq);
        stream_.resume();
    }
}

void SbDsp::clear_irqs() {
    pending_8bit_ = false;
    pending_16bit_ = false;
    update_line();
}

void SbDsp::update_line() {
    // Both widths share one line, so it stays high until neither is pending.
    host_.set_irq_line(pending_8bit_ || pending_16bit_);
}

// Returns false to hold the stream until the interrupt is acknowledged, true to let it go on. The
// ended flag marks the last block of a transfer.
bool SbDsp::block_done(SbIrq irq, bool ended) {
    // A single high-speed block opens the DSP to commands again when it ends, even if its
    // interrupt is then lost. Auto-init does not set this flag and stays in the mode until a
    // reset.
    if (ended && high_speed_single_) {
        high_speed_ = false;
        high_speed_single_ = false;
    }
    if (pending(irq)) {
        // The line is still high, so no new edge reaches the 8259. The 16 holds auto-init
        // until the ack; the older cards play on and that interrupt is lost.
        if (sb16() && !ended) return false;
        host_.irq_lost();
        return true;
    }
    raise(irq);
    return true;
}

}  // namespace emu
