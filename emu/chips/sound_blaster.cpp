/*
 * Connects a DSP and a mixer chip to the machine's ports, DMA channels, interrupt line and audio
 * output. Sound is produced lazily: port accesses, DMA syncs, scheduler events and mixing first
 * render the DSP's stream up to the current time through bring_up_to(), and then act. The rendered
 * frames come back through the stream listener methods, which pass them to the resampler and to
 * the recording, if there is one. The DSP in turn calls back for its DMA channel and for changes
 * of the interrupt line.
 */
#include "emu/chips/sound_blaster.h"

namespace emu {

namespace {

constexpr uint16_t PORT_COUNT = 16;
constexpr uint16_t MIXER_INDEX = 0x4;
constexpr uint16_t MIXER_DATA = 0x5;
constexpr uint16_t RESET = 0x6;
constexpr uint16_t READ_DATA = 0xA;
constexpr uint16_t WRITE = 0xC;
constexpr uint16_t READ_STATUS = 0xE;
constexpr uint16_t ACK_16BIT = 0xF;

// Versions below 3.00 get no mixer chip, so 0x201 gives none, 0x302 the Pro's and 0x405 the 16's.
SbMixerChip mixer_chip(uint16_t version) {
    if (version >= 0x400) return SbMixerChip::sb16;
    if (version >= 0x300) return SbMixerChip::pro;
    return SbMixerChip::none;
}

}  // namespace

uint16_t sound_blaster_version(CardKind kind) {
    switch (kind) {
        case CardKind::sb1:
            return 0x105;
        case CardKind::sb2:
            return 0x200;
        case CardKind::sb201:
            return 0x201;
        case CardKind::sbpro:
            return 0x302;
        default:
            return 0x405;
    }
}

SoundBlaster::SoundBlaster(const CardConfig& card_config, Board& board)
    : card_config_(card_config),
      board_(board),
      mixer_(mixer_chip(sound_blaster_version(card_config.kind)), card_config.irq, card_config.dma,
             card_config.high_dma),
      dsp_(sound_blaster_version(card_config.kind), *this),
      live_(board.audio.rate()),
      claimed_(board.bus.claim(card_config.base, PORT_COUNT, *this)) {
    // Listening starts before the scheduler and the DMA channels can ask for output, so no frames
    // are missed.
    dsp_.stream().add_listener(*this);
    board_.scheduler.add(*this);
    sync_dma(true);
}

SoundBlaster::~SoundBlaster() {
    // The DMA callbacks hold this object's address and must go before it does.
    sync_dma(false);
    board_.scheduler.remove(*this);
    board_.audio.remove_source(*this);
    if (claimed_) board_.bus.release(*this);
    // A line left high would keep the interrupt raised with no card to acknowledge it.
    if (line_) board_.pic.lower(card_config_.irq);
}

void SoundBlaster::sync_dma(bool attach) {
    // The card pulls lazily, so the 8237 asks it to catch up before a driver reads the count
    // or reprograms the channel.
    for (DmaChannel* channel : {dma_channel(false), dma_channel(true)}) {
        if (channel == nullptr) continue;
        if (attach) {
            channel->set_sync([this] { bring_up_to(board_.clock.now()); });
        } else {
            channel->set_sync(nullptr);
        }
    }
}

DmaChannel* SoundBlaster::dma_channel(bool sixteen_bit) {
    // Without a 16-bit channel the 16 sends its 16-bit data over the 8-bit one.
    if (sixteen_bit && card_config_.kind == CardKind::sb16 && card_config_.high_dma >= 5 &&
        card_config_.high_dma <= 7)
        return &board_.dma.channel(card_config_.high_dma);
    // Null when the configured channel is not one of 0 to 3; callers have to allow for that.
    return card_config_.dma < 4 ? &board_.dma.channel(card_config_.dma) : nullptr;
}

void SoundBlaster::set_irq_line(bool high) {
    // The DSP reports its level after every change of its flags, so repeats are dropped here and
    // the interrupt controller sees real changes only.
    if (high == line_) return;
    line_ = high;
    if (high) {
        board_.pic.raise(card_config_.irq);
    } else {
        board_.pic.lower(card_config_.irq);
    }
}

void SoundBlaster::bring_up_to(VirtualTime t) {
    dsp_.stream().render_until(t);
    board_.scheduler.changed();
}

uint8_t SoundBlaster::read(uint16_t port) {
    VirtualTime now = board_.clock.now();
    // Must come before the registers are read: a block that ended by now sets its interrupt flag
    // during this call.
    bring_up_to(now);
    switch (port - card_config_.base) {
        case MIXER_INDEX:
            return mixer_.read_index();
        case MIXER_DATA:
            return mixer_.read_data(dsp_.pending_irqs());
        case READ_DATA:
            return dsp_.read_data(now);
        case WRITE:
            return dsp_.read_write_status(now);
        case READ_STATUS:
            return dsp_.read_status(now);
        case ACK_16BIT:
            // Before version 4.00 this port acknowledges nothing and reads as FFh.
            return dsp_.version() >= 0x400 ? dsp_.acknowledge_16bit() : 0xFF;
        default:
            return 0xFF;
    }
}

void SoundBlaster::write(uint16_t port, uint8_t value) {
    VirtualTime now = board_.clock.now();
    bring_up_to(now);
    switch (port - card_config_.base) {
        case MIXER_INDEX:
            mixer_.write_index(value);
            break;
        case MIXER_DATA:
            mixer_.write_data(value);
            break;
        case RESET:
            dsp_.write_reset(value, now);
            break;
        case WRITE:
            dsp_.write_command(value, now);
            break;
        default:
            break;
    }
    // Needed again after bring_up_to(), because the command itself may have started, stopped or
    // paused a transfer.
    board_.scheduler.changed();
}

VirtualTime SoundBlaster::next_event() const {
    return dsp_.stream().next_event();
}

void SoundBlaster::run_until(VirtualTime t) {
    bring_up_to(t);
}

void SoundBlaster::mix(VirtualTime from, VirtualTime to, int32_t* mix, size_t count) {
    // Rendering up to the end of the span first gives the resampler the frames it is about to mix.
    bring_up_to(to);
    if (board_.audio.sink().takes_frames()) live_.mix(from, to, mix, count);
}

std::string SoundBlaster::finish_recording() {
    // Empty text also when the card never took over a file.
    if (!recording_) return {};
    recording_->close();
    return recording_->error();
}

void SoundBlaster::stream_started(const SbFormat& format, VirtualTime first_frame) {
    live_.stream_started(format, first_frame);
    if (board_.audio.sink().takes_frames()) live_.prepare_filter();
    // The first time the card plays, it takes over the machine's WAV file, if there is one.
    if (!file_asked_) {
        // Set before the answer is known, so an empty path is not asked for again at the next
        // start.
        file_asked_ = true;
        std::string path = board_.audio.sink().hand_over_file();
        if (!path.empty()) recording_ = std::make_unique<SbWavRecorder>(path);
    }
    if (recording_) recording_->stream_started(format, first_frame);
}

void SoundBlaster::stream_frames(const uint8_t* data, size_t count) {
    // The card is heard at the output rate only through a sink that takes mixed frames; the
    // WAV file this card records into itself, or no sink, costs no resampling.
    if (board_.audio.sink().takes_frames()) {
        live_.stream_frames(data, count);
    } else {
        // The resampler is still told how much went by, though it gets no data.
        live_.stream_skipped(count);
    }
    if (recording_) recording_->stream_frames(data, count);
}

void SoundBlaster::stream_stopped() {
    live_.stream_stopped();
    if (recording_) recording_->stream_stopped();
}

}  // namespace emu
