#include "drivers/sb.h"

#include "drivers/dma.h"
#include "drivers/sb_blaster.h"
#include "drivers/sb_dsp.h"
#include "drivers/sb_rate.h"
#include "modlib/error_texts.h"
#include "sound/mixer.h"
#include "sound/pic_ports.h"

const char* const SB_NO_HARDWARE_TEXT =
    "No such hardware detected, check your 'BLASTER' env. variable";
const char* const SB_NO_HIGH_DMA_TEXT =
    "High-dma setting in 'BLASTER' variable is required for SB-16";
const char* const SB_NO_BUFFER_TEXT = "Couldn't allocate page-contiguous dma-buffer";

namespace {

constexpr uint8_t PIC_CASCADE_BIT = 0x04;
constexpr uint8_t FIRST_SLAVE_IRQ = 8;
constexpr uint8_t MASTER_VECTOR_BASE = 0x08;
constexpr uint8_t SLAVE_VECTOR_BASE = 0x68;  // IRQ 8 is vector 0x70

constexpr uint8_t SILENCE_16BIT = 0x00;
constexpr uint8_t SILENCE_8BIT = 0x80;
constexpr uint16_t PLAY_GRANULE = 4;  // one 16-bit stereo frame, so every format fits

// The DSP's transfers run far longer than the ring buffer; the 8237 loops over the ring
// while the DSP counts its own blocks and interrupts at the end of each.
constexpr uint8_t SINGLE_CYCLE_8BIT[] = {0x14, 0xFF, 0xFE};  // 65280 bytes
constexpr uint8_t BLOCK_SIZE[] = {0x48, 0xFF, 0xFE};         // 65280 bytes
constexpr uint8_t AUTO_INIT_8BIT = 0x1C;
constexpr uint8_t HIGH_SPEED_AUTO_INIT_8BIT = 0x90;
constexpr uint8_t SET_TIME_CONSTANT = 0x40;
constexpr uint8_t SET_OUTPUT_RATE = 0x41;
constexpr uint8_t SB16_OUTPUT_16BIT = 0xB6;  // auto-init, FIFO on
constexpr uint8_t SB16_OUTPUT_8BIT = 0xC6;
constexpr uint8_t SB16_MODE_SIGNED = 0x10;
constexpr uint8_t SB16_MODE_STEREO = 0x20;
constexpr uint8_t SB16_BLOCK_LENGTH[] = {0xFF, 0xEF};  // 61440 samples, low byte first

SbState sb;

uint16_t dsp_port(uint16_t offset) {
    return static_cast<uint16_t>(sb.base_port + offset);
}

uint8_t vector_for(uint8_t irq) {
    return static_cast<uint8_t>(irq +
                                (irq < FIRST_SLAVE_IRQ ? MASTER_VECTOR_BASE : SLAVE_VECTOR_BASE));
}

uint8_t without_bit(uint8_t mask, uint8_t bit) {
    return static_cast<uint8_t>(mask & ~(1u << bit));
}

bool sixteen_bit_output() {
    return (mode_flags & MODE_16BIT) != 0;
}
bool stereo_output() {
    return (mode_flags & MODE_STEREO) != 0;
}
bool is_pro() {
    return sb.version >= SB_VERSION_PRO && sb.version < SB_VERSION_16;
}

void send(const uint8_t* bytes, uint8_t count) {
    sb_dsp_send(sb.base_port, bytes, count);
}
void send_byte(uint8_t value) {
    send(&value, 1);
}

void sb_interrupt() {
    if (sb.version < SB_VERSION_2_00) send(SINGLE_CYCLE_8BIT, sizeof SINGLE_CYCLE_8BIT);
    (void)port_in(dsp_port(sixteen_bit_output() ? SB_ACK_16BIT : SB_READ_STATUS));
    port_out(PIC_MASTER_COMMAND, END_OF_INTERRUPT);
    if (sb.irq >= FIRST_SLAVE_IRQ) port_out(PIC_SLAVE_COMMAND, END_OF_INTERRUPT);
}

int16_t sb_detect() {
    const char* blaster = env_get("BLASTER");
    BlasterConfig config = blaster_parse(blaster != nullptr ? blaster : "");
    sb.base_port = config.base_port;
    sb.irq = config.irq;
    sb.low_dma = config.low_dma;
    sb.high_dma = config.high_dma;
    if (blaster == nullptr || !blaster_complete(config)) return 0;
    sb.vector = vector_for(sb.irq);
    if (!sb_dsp_present(sb.base_port)) return 0;
    sb.version = sb_dsp_version(sb.base_port);
    return sb.version != SB_NO_VERSION ? 1 : 0;
}

void fit_format_to_card() {
    if (sb.version < SB_VERSION_16) mode_flags = static_cast<uint16_t>(mode_flags & ~MODE_16BIT);
    if (sb.version < SB_VERSION_PRO) mode_flags = static_cast<uint16_t>(mode_flags & ~MODE_STEREO);
    sb.dma_channel = sixteen_bit_output() ? sb.high_dma : sb.low_dma;
    if (sb.version < SB_VERSION_16) {
        SbRate fitted = sb_fit_rate(sb.version, mixing_rate, stereo_output());
        sb.time_constant = fitted.time_constant;
        mixing_rate = fitted.rate;
    }
}

int16_t sb_init() {
    if (!sb_detect()) {
        last_error = SB_NO_HARDWARE_TEXT;
        return 0;
    }
    if (sb.version >= SB_VERSION_16 && sb.high_dma == BLASTER_NO_NUMBER) {
        last_error = SB_NO_HIGH_DMA_TEXT;
        return 0;
    }
    fit_format_to_card();
    if (!mixer_init()) return 0;
    // A second init without an exit between would otherwise leave the first ring behind.
    dma_buffer_free(sb.ring);
    sb.ring = dma_buffer_alloc(dma_buffer_size);
    if (sb.ring.segment == 0) {
        last_error = SB_NO_BUFFER_TEXT;
        return 0;
    }
    // The write position outlives the ring; one past the end of a smaller ring would have the
    // next update mix far beyond it.
    if (sb.write_position >= dma_buffer_size) sb.write_position = 0;
    return 1;
}

void sb_exit() {
    dma_buffer_free(sb.ring);
    sb.ring = FarPtr{0, 0};
    mixer_exit();
}

void take_interrupt() {
    (void)interrupts_disable();
    sb.saved_master_mask = port_in(PIC_MASTER_MASK);
    sb.saved_slave_mask = port_in(PIC_SLAVE_MASK);
    if (sb.irq < FIRST_SLAVE_IRQ) {
        port_out(PIC_MASTER_MASK, without_bit(sb.saved_master_mask, sb.irq));
    } else {
        port_out(PIC_MASTER_MASK, static_cast<uint8_t>(sb.saved_master_mask & ~PIC_CASCADE_BIT));
        port_out(PIC_SLAVE_MASK,
                 without_bit(sb.saved_slave_mask, static_cast<uint8_t>(sb.irq - FIRST_SLAVE_IRQ)));
    }
    sb.saved_vector = vector_get(sb.vector);
    vector_set(sb.vector, vector_entry(sb_interrupt));
    interrupts_enable();
}

void give_back_interrupt() {
    (void)interrupts_disable();
    vector_set(sb.vector, sb.saved_vector);
    port_out(PIC_MASTER_MASK, sb.saved_master_mask);
    port_out(PIC_SLAVE_MASK, sb.saved_slave_mask);
    interrupts_enable();
}

void fill_ring_with_silence() {
    uint8_t silence = sixteen_bit_output() ? SILENCE_16BIT : SILENCE_8BIT;
    for (uint16_t i = 0; i < dma_buffer_size; ++i) far_write8(far_add(sb.ring, i), silence);
}

void start_sb16_output() {
    uint8_t rate[] = {SET_OUTPUT_RATE, static_cast<uint8_t>(mixing_rate >> 8),
                      static_cast<uint8_t>(mixing_rate)};
    send(rate, sizeof rate);
    uint8_t stereo = stereo_output() ? SB16_MODE_STEREO : 0;
    if (sixteen_bit_output()) {
        uint8_t command[] = {SB16_OUTPUT_16BIT, static_cast<uint8_t>(stereo | SB16_MODE_SIGNED)};
        send(command, sizeof command);
    } else {
        uint8_t command[] = {SB16_OUTPUT_8BIT, stereo};
        send(command, sizeof command);
    }
    send(SB16_BLOCK_LENGTH, sizeof SB16_BLOCK_LENGTH);
}

void start_time_constant_output() {
    sb_speaker_on(sb.base_port);
    uint8_t constant[] = {SET_TIME_CONSTANT, sb.time_constant};
    send(constant, sizeof constant);
    if (sb.version < SB_VERSION_2_00) {
        send(SINGLE_CYCLE_8BIT, sizeof SINGLE_CYCLE_8BIT);
        return;
    }
    send(BLOCK_SIZE, sizeof BLOCK_SIZE);
    send_byte(sb.version == SB_VERSION_2_00 ? AUTO_INIT_8BIT : HIGH_SPEED_AUTO_INIT_8BIT);
}

void sb_play_start() {
    mixer_start();
    take_interrupt();
    if (is_pro()) sb_stereo_switch(sb.base_port, stereo_output());
    fill_ring_with_silence();
    sb.ring_unmixed = true;
    if (!dma_program(sb.dma_channel, sb.ring, dma_buffer_size, DMA_PLAY_LOOP)) return;
    if (sb.version >= SB_VERSION_16) {
        start_sb16_output();
    } else {
        start_time_constant_output();
    }
}

void sb_play_stop() {
    mixer_stop();
    sb_speaker_off(sb.base_port);
    // Only a reset ends high-speed output; the second makes sure the DSP has left it.
    sb_dsp_reset(sb.base_port);
    sb_dsp_reset(sb.base_port);
    dma_stop(sb.dma_channel);
    give_back_interrupt();
}

uint16_t render_into_ring(uint16_t offset, uint16_t bytes) {
    return mixer_render(far_add(sb.ring, offset), bytes);
}

// Mixes exactly the stretch the card has played since the last update, so the ring always
// holds one buffer of sound ahead of the card.
void sb_update() {
    // The 8237 counts one transfer less than are left, so size - remaining is one transfer
    // past what the card has fetched, and that transfer, the next it plays, must not be mixed
    // yet. One byte less is the fetched count for bytes, and for words once it is rounded
    // down to whole frames. A count the ring cannot hold counts as nothing fetched.
    uint16_t remaining = dma_remaining(sb.dma_channel);
    uint16_t fetched =
        remaining < dma_buffer_size ? static_cast<uint16_t>(dma_buffer_size - remaining - 1) : 0;
    uint16_t play = static_cast<uint16_t>(fetched & ~(PLAY_GRANULE - 1));
    sb.play_position = play;
    const bool unmixed = sb.ring_unmixed;
    sb.ring_unmixed = false;
    if (play > sb.write_position) {
        uint16_t written =
            render_into_ring(sb.write_position, static_cast<uint16_t>(play - sb.write_position));
        sb.write_position = static_cast<uint16_t>(sb.write_position + written);
        if (sb.write_position >= dma_buffer_size) sb.write_position = 0;
    } else if (play < sb.write_position || unmixed) {
        (void)render_into_ring(sb.write_position,
                               static_cast<uint16_t>(dma_buffer_size - sb.write_position));
        sb.write_position = render_into_ring(0, play);
    }
    // Otherwise the card is where the last update left it: two updates met before it fetched
    // another frame, or it stalled. Mixing a ring then would overwrite a whole ring of sound
    // it has yet to play. (A card that went exactly one lap looks the same; polling cannot
    // tell, and that ring was late already.)
}

}  // namespace

SoundDriver driver_sb = {
    nullptr,
    "Soundblaster & compatibles",
    "Tarvon Soundblaster Driver v1.0 for 1.0 / 2.0 / Pro / 16",
    sb_detect,
    mixer_sample_load,
    mixer_sample_unload,
    sb_init,
    sb_exit,
    sb_play_start,
    sb_play_stop,
    sb_update,
};

const SbState& sb_state() {
    return sb;
}

void sb_reset() {
    sb = SbState{};
}
