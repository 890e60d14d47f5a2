// The Gravis Ultrasound's SoundDriver: detection, start and stop, and the upload of samples
// into card memory.
#include "drivers/gus.h"

#include "drivers/gus_gf1.h"
#include "modlib/error_texts.h"
#include "modlib/sample_info.h"
#include "platform/platform.h"
#include "sound/sample_reader.h"

namespace {

const char* const DETECT_TEXT = "Couldn't detect gus, please check env. string";
constexpr uint8_t INIT_VOICES = 14;
constexpr uint32_t TAIL_BYTES = 8;
// No card holds more; larger requests are refused before any size arithmetic can wrap.
constexpr uint32_t LARGEST_SAMPLE_BYTES = 0x100000;

int16_t gus_detect() {
    return env_get("ULTRASND") != nullptr ? 1 : 0;
}

void quiet_inputs_and_output() {
    gus_line_in_off();
    gus_microphone_off();
    gus_output_off();
}

void set_latches() {
    const GusConfig& r = gus_state().config;
    gf1_set_latches(r.play_dma, r.record_dma, r.gf1_irq, r.midi_irq);
}

int16_t gus_init() {
    mode_flags |= MODE_16BIT | MODE_STEREO;
    const char* text = env_get("ULTRASND");
    if (text == nullptr || !gus_parse_config(text, gus_state().config) || !gf1_probe()) {
        last_error = DETECT_TEXT;
        return 0;
    }
    gus_state().mix_control = MIX_LINE_IN_OFF | MIX_OUTPUT_OFF | MIX_LATCHES_ON;
    quiet_inputs_and_output();
    gf1_reset(INIT_VOICES);
    set_latches();
    // A fresh free list frees every block, so no handle from before may survive it.
    for (uint32_t& address : gus_state().sample_address) address = 0;
    dram_init();
    return 1;
}

void gus_exit() {
    gus_output_off();
    gus_line_in_off();
    gus_microphone_off();
    gf1_reset(INIT_VOICES);
}

void gus_play_start() {
    quiet_inputs_and_output();
    gf1_reset(voice_count);
    set_latches();
    gus_output_on();
}

// The voices keep running, silently.
void gus_play_stop() {
    gus_output_off();
}

int16_t free_handle() {
    for (int16_t handle = 0; handle < GUS_HANDLES; ++handle)
        if (gus_state().sample_address[handle] == 0) return handle;
    return -1;
}

void upload(uint32_t address, uint32_t length) {
    for (uint32_t done = 0; done < length;) {
        uint32_t piece = length - done < GUS_UPLOAD_BYTES ? length - done : GUS_UPLOAD_BYTES;
        sample_reader_read(gus_state().upload, piece);
        dram_write(address + done, gus_state().upload, piece);
        done += piece;
    }
}

// What follows the sample lets the GF1 interpolate past its last byte: for a forward loop a
// copy of the bytes at the loop start, otherwise silence. The loop is clamped to the sample
// first, so the copy stays inside the block reserved for it.
void write_tail(uint32_t address, uint32_t length, uint32_t loop_start, uint32_t loop_end,
                uint16_t flags) {
    if ((flags & SAMPLE_LOOP) && !(flags & SAMPLE_BIDI)) {
        if (loop_end > length) loop_end = length;
        if (loop_start > loop_end) loop_start = loop_end;
        for (uint32_t i = 0; i < TAIL_BYTES; ++i)
            dram_poke(address + loop_end + i, dram_peek(address + loop_start + i));
        return;
    }
    static constexpr uint8_t ZEROS[TAIL_BYTES] = {};
    dram_write(address + length, ZEROS, TAIL_BYTES);
}

int16_t gus_sample_load(int16_t file, uint32_t length, uint32_t loop_start, uint32_t loop_end,
                        uint16_t flags) {
    sample_reader_init(file, flags, static_cast<uint16_t>(flags | SAMPLE_SIGNED));
    int16_t handle = free_handle();
    if (handle < 0) {
        set_error(ERROR_OUT_OF_HANDLES);
        return -1;
    }
    uint32_t width = (flags & SAMPLE_16BIT) ? 2 : 1;
    if (length > LARGEST_SAMPLE_BYTES / width) {
        set_error(ERROR_SAMPLE_TOO_BIG);
        return -1;
    }
    length *= width;
    loop_start *= width;
    loop_end *= width;

    uint32_t address = dram_alloc(length + TAIL_BYTES);
    if (address == 0) {
        set_error(ERROR_SAMPLE_TOO_BIG);
        return -1;
    }
    gus_state().sample_address[handle] = address;
    gus_state().sample_size[handle] = length + TAIL_BYTES;
    upload(address, length);
    write_tail(address, length, loop_start, loop_end, flags);
    return handle;
}

// A handle that names no loaded sample is ignored, so a second unload cannot put the same
// block on the free list twice.
void gus_sample_unload(int16_t handle) {
    if (handle < 0 || handle >= GUS_HANDLES || gus_state().sample_address[handle] == 0) return;
    dram_free(gus_state().sample_size[handle], gus_state().sample_address[handle]);
    gus_state().sample_address[handle] = 0;
}

}  // namespace

SoundDriver driver_gus = {
    nullptr,
    "Gravis Ultrasound",
    "Tarvon GUS Driver v1.0 Lumara",
    gus_detect,
    gus_sample_load,
    gus_sample_unload,
    gus_init,
    gus_exit,
    gus_play_start,
    gus_play_stop,
    gus_update,
};
