#include "emu/chips/gf1.h"

#include <algorithm>

#include "emu/chips/gf1_levels.h"

namespace emu {

namespace {

// Board ports, relative to the base.
constexpr uint16_t MIX_CONTROL = 0x000;
constexpr uint16_t IRQ_STATUS = 0x006;
constexpr uint16_t LATCH = 0x00B;
constexpr uint16_t REGISTER_CONTROL = 0x00F;
constexpr uint16_t MIDI_CONTROL = 0x100;
constexpr uint16_t VOICE_SELECT = 0x102;
constexpr uint16_t REGISTER_SELECT = 0x103;
constexpr uint16_t DATA_LOW = 0x104;
constexpr uint16_t DATA_HIGH = 0x105;
constexpr uint16_t DRAM_DATA = 0x107;

// Mix control bits.
constexpr uint8_t MIX_OUTPUT_OFF = 0x02;
constexpr uint8_t MIX_SELECT_IRQ_LATCH = 0x40;

// Reset register bits.
constexpr uint8_t RESET_RUN = 0x01;
constexpr uint8_t RESET_DAC = 0x02;

// Global register numbers.
constexpr uint8_t ACTIVE_VOICES = 0x0E;
constexpr uint8_t DMA_CONTROL = 0x41;
constexpr uint8_t DMA_ADDRESS = 0x42;
constexpr uint8_t DRAM_LOW = 0x43;
constexpr uint8_t DRAM_HIGH = 0x44;
constexpr uint8_t TIMER_CONTROL = 0x45;
constexpr uint8_t TIMER1_COUNT = 0x46;
constexpr uint8_t TIMER2_COUNT = 0x47;
constexpr uint8_t SAMPLING_RATE = 0x48;
constexpr uint8_t SAMPLING_CONTROL = 0x49;
constexpr uint8_t RESET = 0x4C;
constexpr uint8_t READ = 0x80;  // voice registers read at their number + 80h
constexpr uint8_t IRQ_SOURCE = 0x8F;
constexpr uint8_t DMA_TC_PENDING = 0x40;

// Rendered frames kept at most when nothing resamples them (a card with no audio output).
constexpr size_t FRAME_BACKLOG = 1 << 16;

int16_t to_sample(int64_t sum) {
    constexpr int SHIFT = GF1_GAIN_BITS + GF1_PAN_BITS;
    return static_cast<int16_t>(std::clamp<int64_t>(sum >> SHIFT, -32768, 32767));
}

}  // namespace

Gf1::Gf1(Clock& clock, uint32_t output_rate, const Gf1Config& config)
    : clock_(clock),
      output_rate_(output_rate),
      base_(config.base),
      memory_(std::min<uint32_t>(config.memory_kib, 1024) * 1024) {}

bool Gf1::claim(IoBus& bus) {
    if (!bus.claim(base_, 0x10, *this)) return false;
    if (bus.claim(static_cast<uint16_t>(base_ + MIDI_CONTROL), 8, *this)) return true;
    bus.release(*this);
    return false;
}

// --- Ports -----------------------------------------------------------------------------------

bool Gf1::takes_words(uint16_t port) const {
    return static_cast<uint16_t>(port - base_) == DATA_LOW;
}

uint8_t Gf1::read(uint16_t port) {
    catch_up();
    return read_board(static_cast<uint16_t>(port - base_));
}

void Gf1::write(uint16_t port, uint8_t value) {
    catch_up();
    write_board(static_cast<uint16_t>(port - base_), value);
}

uint16_t Gf1::read_word(uint16_t port) {
    catch_up();
    if (static_cast<uint16_t>(port - base_) == DATA_LOW) return read_register();
    return static_cast<uint16_t>(read_board(static_cast<uint16_t>(port - base_)) |
                                 read_board(static_cast<uint16_t>(port + 1 - base_)) << 8);
}

void Gf1::write_word(uint16_t port, uint16_t value) {
    catch_up();
    if (static_cast<uint16_t>(port - base_) == DATA_LOW) {
        data_ = value;
        commit_register(value);
        return;
    }
    write_board(static_cast<uint16_t>(port - base_), static_cast<uint8_t>(value));
    write_board(static_cast<uint16_t>(port + 1 - base_), static_cast<uint8_t>(value >> 8));
}

uint8_t Gf1::read_board(uint16_t offset) {
    switch (offset) {
        case IRQ_STATUS:
            return irq_status();
        case VOICE_SELECT:
            return selected_voice_;
        case REGISTER_SELECT:
            return selected_register_;
        case DATA_LOW:
            return static_cast<uint8_t>(read_register());
        case DATA_HIGH:
            return static_cast<uint8_t>(read_register() >> 8);
        case DRAM_DATA:
            return memory_.read(dram_address());
        default:
            return 0xFF;
    }
}

void Gf1::write_board(uint16_t offset, uint8_t value) {
    switch (offset) {
        case MIX_CONTROL:
            mix_control_ = value;
            break;
        case LATCH:
            write_latch(value);
            break;
        case REGISTER_CONTROL:
            register_control_ = value;
            break;
        case MIDI_CONTROL:
            midi_control_ = value;
            break;
        case VOICE_SELECT:
            selected_voice_ = value & 0x1F;
            break;
        case REGISTER_SELECT:
            selected_register_ = value;
            break;
        case DATA_LOW:
            data_ = static_cast<uint16_t>((data_ & 0xFF00) | value);
            break;
        case DATA_HIGH:
            data_ = static_cast<uint16_t>((data_ & 0x00FF) | value << 8);
            commit_register(data_);
            break;
        case DRAM_DATA:
            memory_.write(dram_address(), value);
            break;
        default:
            break;
    }
}

// With the register control at 0, base+Bh is the DMA latch, or the IRQ latch when mix
// control bit 6 is set. Bit 7 of a DMA latch write only marks the first of the pair of
// writes the board wants; the latch keeps bits 6-0.
void Gf1::write_latch(uint8_t value) {
    if (register_control_ != 0) return;
    if (mix_control_ & MIX_SELECT_IRQ_LATCH)
        irq_latch_ = value & 0x7F;
    else
        dma_latch_ = value & 0x7F;
}

uint8_t Gf1::irq_status() const {
    uint8_t status = 0;
    for (const Gf1Voice& voice : voices_) {
        if (voice.wave_irq) status |= 0x20;
        if (voice.ramp_irq) status |= 0x40;
    }
    return status;
}

// --- Registers -------------------------------------------------------------------------------

bool Gf1::is_byte_register(uint8_t index) {
    switch (index) {
        case 0x00:
        case 0x06:
        case 0x07:
        case 0x08:
        case 0x0C:
        case 0x0D:
        case ACTIVE_VOICES:
        case DMA_CONTROL:
        case DRAM_HIGH:
        case TIMER_CONTROL:
        case TIMER1_COUNT:
        case TIMER2_COUNT:
        case SAMPLING_RATE:
        case SAMPLING_CONTROL:
        case RESET:
            return true;
        default:
            return false;
    }
}

uint32_t Gf1::dram_address() const {
    return (static_cast<uint32_t>(dram_high_ & 0x0F) << 16) | dram_low_;
}

// An 8-bit register takes the high byte of the data port (base+105h); a 16-bit one the word.
void Gf1::commit_register(uint16_t value) {
    uint8_t index = selected_register_;
    if (is_byte_register(index)) value = value >> 8;
    if (index < ACTIVE_VOICES) {
        write_voice_register(index, value);
    } else if (index == ACTIVE_VOICES) {
        active_voices_ =
            std::clamp<uint8_t>(static_cast<uint8_t>((value & 0x1F) + 1), MIN_VOICES, MAX_VOICES);
    } else {
        write_global_register(index, value);
    }
}

void Gf1::write_voice_register(uint8_t index, uint16_t value) {
    Gf1Voice& voice = voices_[selected_voice_];
    auto byte = static_cast<uint8_t>(value);
    switch (index) {
        case 0x00:
            // A stop request stops the voice at once; bit 7 with bit 5 raises its IRQ by hand.
            voice.control = byte & 0x7F;
            if (byte & GF1_STOP) voice.control |= GF1_STOPPED;
            if ((byte & (GF1_IRQ_PENDING | GF1_IRQ_ENABLE)) == (GF1_IRQ_PENDING | GF1_IRQ_ENABLE))
                voice.wave_irq = true;
            break;
        case 0x01:
            voice.frequency = value;
            break;
        // Loop start and end keep only 4 bits of fraction.
        case 0x02:
            voice.start = gf1_join_address(value, gf1_address_low(voice.start));
            break;
        case 0x03:
            voice.start = gf1_join_address(gf1_address_high(voice.start), value & 0xFFE0);
            break;
        case 0x04:
            voice.end = gf1_join_address(value, gf1_address_low(voice.end));
            break;
        case 0x05:
            voice.end = gf1_join_address(gf1_address_high(voice.end), value & 0xFFE0);
            break;
        case 0x06:
            voice.ramp_rate = byte;
            break;
        case 0x07:
            voice.ramp_start = byte;
            break;
        case 0x08:
            voice.ramp_end = byte;
            break;
        case 0x09:
            voice.volume = value >> 4;
            break;
        case 0x0A:
            voice.position = gf1_join_address(value, gf1_address_low(voice.position));
            break;
        case 0x0B:
            voice.position = gf1_join_address(gf1_address_high(voice.position), value);
            break;
        case 0x0C:
            voice.pan = byte & 0x0F;
            break;
        case 0x0D:
            voice.ramp_control = byte & 0x7F;
            if (byte & GF1_STOP) voice.ramp_control |= GF1_STOPPED;
            if ((byte & (GF1_IRQ_PENDING | GF1_IRQ_ENABLE)) == (GF1_IRQ_PENDING | GF1_IRQ_ENABLE))
                voice.ramp_irq = true;
            break;
        default:
            break;
    }
}

void Gf1::write_global_register(uint8_t index, uint16_t value) {
    auto byte = static_cast<uint8_t>(value);
    switch (index) {
        case DMA_CONTROL:
            dma_control_ = byte & static_cast<uint8_t>(~DMA_TC_PENDING);
            break;
        case DMA_ADDRESS:
            dma_address_ = value;
            break;
        case DRAM_LOW:
            dram_low_ = value;
            break;
        case DRAM_HIGH:
            dram_high_ = byte;
            break;
        case TIMER_CONTROL:
            timer_control_ = byte;
            break;
        case TIMER1_COUNT:
            timer_counts_[0] = byte;
            break;
        case TIMER2_COUNT:
            timer_counts_[1] = byte;
            break;
        case SAMPLING_RATE:
            sampling_rate_ = byte;
            break;
        case SAMPLING_CONTROL:
            sampling_control_ = byte;
            break;
        case RESET:
            write_reset(byte);
            break;
        default:
            break;
    }
}

// Bit 0 clear holds the chip in reset: voices and ramps stop, pending requests, DMA and
// timers are cleared. A write that holds the chip, or the one that lets it run again, also
// clears the DAC and IRQ enables, so a driver writes 0, then 1, then the enables.
void Gf1::write_reset(uint8_t value) {
    bool was_running = running();
    if (!(value & RESET_RUN)) {
        reset_ = 0;
        for (Gf1Voice& voice : voices_) voice.stop_at_reset();
        dma_control_ = 0;
        timer_control_ = 0;
        sampling_control_ = 0;
        return;
    }
    reset_ = was_running ? (value & 0x07) : RESET_RUN;
}

uint16_t Gf1::read_register() {
    uint8_t index = selected_register_;
    if (index >= READ && index < READ + ACTIVE_VOICES)
        return read_voice_register(static_cast<uint8_t>(index - READ));
    switch (index) {
        case READ + ACTIVE_VOICES:
            return static_cast<uint16_t>((0xE0 | (active_voices_ - 1)) << 8);
        case IRQ_SOURCE:
            return static_cast<uint16_t>(take_irq_source() << 8);
        case DMA_CONTROL:
            return static_cast<uint16_t>(dma_control_ << 8);
        case DMA_ADDRESS:
            return dma_address_;
        case DRAM_LOW:
            return dram_low_;
        case DRAM_HIGH:
            return static_cast<uint16_t>(dram_high_ << 8);
        case TIMER_CONTROL:
            return static_cast<uint16_t>(timer_control_ << 8);
        case SAMPLING_CONTROL:
            return static_cast<uint16_t>(sampling_control_ << 8);
        case RESET:
            return static_cast<uint16_t>(reset_ << 8);
        default:
            return 0;
    }
}

uint16_t Gf1::read_voice_register(uint8_t index) const {
    const Gf1Voice& voice = voices_[selected_voice_];
    auto high = [](uint8_t byte) { return static_cast<uint16_t>(byte << 8); };
    switch (index) {
        case 0x00:
            return high(voice.control | (voice.wave_irq ? GF1_IRQ_PENDING : 0));
        case 0x01:
            return voice.frequency;
        case 0x02:
            return gf1_address_high(voice.start);
        case 0x03:
            return gf1_address_low(voice.start);
        case 0x04:
            return gf1_address_high(voice.end);
        case 0x05:
            return gf1_address_low(voice.end);
        case 0x06:
            return high(voice.ramp_rate);
        case 0x07:
            return high(voice.ramp_start);
        case 0x08:
            return high(voice.ramp_end);
        case 0x09:
            return static_cast<uint16_t>(voice.volume << 4);
        case 0x0A:
            return gf1_address_high(voice.position);
        case 0x0B:
            return gf1_address_low(voice.position);
        case 0x0C:
            return high(voice.pan);
        case 0x0D:
            return high(voice.ramp_control | (voice.ramp_irq ? GF1_IRQ_PENDING : 0));
        default:
            return 0;
    }
}

// The lowest voice with a pending request: bits 4-0 its number, bit 5 set, bit 6 clear for
// a ramp request, bit 7 clear for a wave request. Reading clears that voice's requests; with
// none pending both bits read 1.
uint8_t Gf1::take_irq_source() {
    for (uint8_t number = 0; number < MAX_VOICES; ++number) {
        Gf1Voice& voice = voices_[number];
        if (!voice.wave_irq && !voice.ramp_irq) continue;
        uint8_t source = 0x20 | number;
        if (!voice.ramp_irq) source |= 0x40;
        if (!voice.wave_irq) source |= 0x80;
        voice.wave_irq = false;
        voice.ramp_irq = false;
        return source;
    }
    return 0xE0;
}

// --- Rendering -------------------------------------------------------------------------------

bool Gf1::audible() const {
    return (reset_ & (RESET_RUN | RESET_DAC)) == (RESET_RUN | RESET_DAC) &&
           !(mix_control_ & MIX_OUTPUT_OFF);
}

void Gf1::catch_up() {
    // Frames that start before now were produced with the registers as they were.
    render_until_slot(-scale(-clock_.now(), VOICE_SLOT_HZ, CRYSTAL_HZ));
}

void Gf1::render_until_slot(int64_t slot) {
    while (next_slot_ < slot) render_frame();
    if (frames_.size() > FRAME_BACKLOG) {
        auto drop = static_cast<std::ptrdiff_t>(frames_.size() - FRAME_BACKLOG);
        before_first_ = frames_[static_cast<size_t>(drop - 1)];
        frames_.erase(frames_.begin(), frames_.begin() + drop);
    }
}

void Gf1::render_frame() {
    int64_t left = 0;
    int64_t right = 0;
    if (running()) {
        bool heard = audible();
        const std::array<PanFactors, 16>& pans = gf1_pan_table();
        for (uint8_t number = 0; number < active_voices_; ++number) {
            Gf1Voice& voice = voices_[number];
            if (heard) {
                int64_t level =
                    static_cast<int64_t>(voice.sample(memory_)) * gf1_volume_gain(voice.volume);
                left += level * pans[voice.pan].left;
                right += level * pans[voice.pan].right;
            }
            voice.advance();
        }
    }
    frames_.push_back(NativeFrame{next_slot_, active_voices_, to_sample(left), to_sample(right)});
    next_slot_ += active_voices_;
    ++frames_rendered_;
}

// The last rendered frame starting at or before the voice-slot position numerator /
// output_rate_, searched forward from `cursor`.
Gf1::NativeFrame Gf1::frame_at_or_before(int64_t numerator, size_t& cursor) const {
    while (cursor + 1 < frames_.size() && frames_[cursor + 1].slot * output_rate_ <= numerator)
        ++cursor;
    return frames_[cursor];
}

// Output frame n falls at voice slot n * 617400 / output_rate. It is the straight line from
// the native frame before the one playing at that moment to that one, so the card's output
// reaches the audio output one native frame late and no frame is needed before it exists.
void Gf1::mix(VirtualTime from, VirtualTime /*to*/, int32_t* mix, size_t count) {
    if (count == 0) return;
    int64_t first = scale(from, output_rate_, CRYSTAL_HZ);
    int64_t last = first + static_cast<int64_t>(count) - 1;
    render_until_slot(scale(last, VOICE_SLOT_HZ, output_rate_) + 1);
    if (frames_.empty()) return;
    size_t cursor = 0;
    for (size_t i = 0; i < count; ++i) {
        int64_t numerator = (first + static_cast<int64_t>(i)) * VOICE_SLOT_HZ;
        NativeFrame now = frame_at_or_before(numerator, cursor);
        const NativeFrame& before = cursor == 0 ? before_first_ : frames_[cursor - 1];
        int64_t into = numerator - now.slot * output_rate_;
        int64_t span = static_cast<int64_t>(now.length) * output_rate_;
        mix[2 * i] += static_cast<int32_t>(before.left + (now.left - before.left) * into / span);
        mix[2 * i + 1] +=
            static_cast<int32_t>(before.right + (now.right - before.right) * into / span);
    }
    // Keep the frame the next block starts from, and the one before it.
    if (cursor > 0) {
        before_first_ = frames_[cursor - 1];
        frames_.erase(frames_.begin(), frames_.begin() + static_cast<std::ptrdiff_t>(cursor));
    }
}

}  // namespace emu
