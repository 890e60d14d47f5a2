/*
 * Owns two conventional memory blocks that let the mixer replace multiplication and clipping by
 * look-ups. mixer_init allocates them, mixer_start fills them from voice_count and mode_flags, and
 * mixer_exit frees them. Rendering adds volume table entries for each voice, then in 8-bit modes
 * turns the biased sum into an output byte through the second table. A change of voice count or
 * output width needs another mixer_start to take effect in the tables.
 */
#include "sound/mixer_tables.h"

#include "modlib/error_texts.h"
#include "sound/driver.h"
#include "sound/mixer.h"
#include "sound/voice.h"

namespace {

// 65 tables of 512 bytes make 33280 bytes, so every entry is reachable with a 16-bit offset from
// one segment.
constexpr uint32_t VOLUME_TABLES_BYTES = uint32_t{MIXER_MAX_VOLUME + 1} * VOLUME_TABLE_BYTES;

uint16_t volume_segment = 0;
uint16_t output8_segment = 0;

// With fewer voices each one may be louder: the largest sum of all voices at full volume
// stays within 16 bits (16-bit output) or within the output table (8-bit output).
int32_t voice_scale(uint8_t in_use, bool output_16bit) {
    // With 4 voices the 16-bit scale is 64, so a sample of -128 at full volume gives -8192 and
    // four of them reach -32768, just inside a signed word. The 8-bit scale is 16, and the same
    // sum is -8192, which the bias moves to index 0. Zero voices count as one to avoid dividing by
    // zero.
    int32_t scale = 256 / (in_use ? in_use : 1);
    return output_16bit ? scale : scale / 4;
}

void build_volume_tables(int32_t scale) {
    for (uint8_t volume = 0; volume <= MIXER_MAX_VOLUME; ++volume) {
        for (uint16_t byte = 0; byte < 256; ++byte) {
            // The index is the raw byte, but its value is signed: byte 0x80 stands for -128.
            int32_t sample = static_cast<int8_t>(byte);
            const auto entry = static_cast<int16_t>(sample * scale * volume / 64);
            far_write16(
                FarPtr{volume_segment, static_cast<uint16_t>(volume_table(volume) + byte * 2)},
                static_cast<uint16_t>(entry));
        }
    }
}

// Gives more gain the more voices share the output, clipping where the sum exceeds 8 bits.
void build_output8_table(uint8_t in_use) {
    FarPtr table = output8_table();
    int32_t gain = in_use * 76 + 256;
    for (int32_t i = -OUTPUT8_BIAS; i < OUTPUT8_BIAS; ++i) {
        // For 4 voices the gain is 560: a sum of 1000 gives 34 and output byte 162, while -8192
        // gives -280 and is clipped to byte 0. A zero sum gives 128, the middle of the unsigned
        // range.
        int32_t c = (i * gain) >> 14;
        if (c < -128) c = -128;
        if (c > 127) c = 127;
        far_write8(FarPtr{table.segment, static_cast<uint16_t>(i + OUTPUT8_BIAS)},
                   static_cast<uint8_t>(c + 128));
    }
}

}  // namespace

uint16_t volume_tables_segment() {
    return volume_segment;
}

uint16_t volume_table(uint8_t volume) {
    return static_cast<uint16_t>(volume * VOLUME_TABLE_BYTES);
}

FarPtr output8_table() {
    return FarPtr{output8_segment, 0};
}

int16_t mixer_init() {
    // Blocks already held are kept, so repeated calls allocate nothing new. If either allocation
    // fails, both are released, leaving no half-ready state.
    if (volume_segment == 0) volume_segment = dos_alloc(VOLUME_TABLES_BYTES);
    if (output8_segment == 0) output8_segment = dos_alloc(OUTPUT8_TABLE_SIZE);
    if (volume_segment == 0 || output8_segment == 0) {
        mixer_exit();
        set_error(ERROR_ALLOCATING_STRUCTURE);
        return 0;
    }
    return 1;
}

void mixer_exit() {
    if (volume_segment != 0) dos_free(volume_segment);
    if (output8_segment != 0) dos_free(output8_segment);
    // Zero marks a block as not held, so a second exit frees nothing and a later mixer_init
    // allocates again.
    volume_segment = 0;
    output8_segment = 0;
}

void mixer_start() {
    uint8_t in_use = voice_count < VOICE_TABLE_SIZE ? voice_count : VOICE_TABLE_SIZE;
    if (volume_segment == 0 || output8_segment == 0) return;  // mixer_init failed
    build_volume_tables(voice_scale(in_use, (mode_flags & MODE_16BIT) != 0));
    build_output8_table(in_use);
}

void mixer_stop() {}

uint16_t mixer_frame_bytes(uint16_t mode) {
    uint16_t bytes = 1;
    if (mode & MODE_STEREO) bytes *= 2;
    if (mode & MODE_16BIT) bytes *= 2;
    return bytes;
}
