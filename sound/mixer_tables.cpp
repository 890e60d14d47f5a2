#include "sound/mixer_tables.h"

#include "modlib/error_texts.h"
#include "sound/driver.h"
#include "sound/mixer.h"
#include "sound/voice.h"

namespace {

constexpr uint16_t VOLUME_TABLE_BYTES = 256 * 2;
constexpr uint16_t VOLUME_TABLE_PARAGRAPHS = VOLUME_TABLE_BYTES / 16;
constexpr uint16_t VOLUME_TABLES_PARAGRAPHS = (MIXER_MAX_VOLUME + 1) * VOLUME_TABLE_PARAGRAPHS;
constexpr uint32_t TABLES_BYTES =
    static_cast<uint32_t>(VOLUME_TABLES_PARAGRAPHS) * 16 + OUTPUT8_TABLE_SIZE;

uint16_t tables_segment = 0;

// With fewer voices each one may be louder: the largest sum of all voices at full volume
// stays within 16 bits (16-bit output) or within the output table (8-bit output).
int32_t voice_scale(uint8_t in_use, bool output_16bit) {
    int32_t scale = 256 / (in_use ? in_use : 1);
    return output_16bit ? scale : scale / 4;
}

void build_volume_tables(int32_t scale) {
    for (uint8_t volume = 0; volume <= MIXER_MAX_VOLUME; ++volume) {
        FarPtr table = volume_table(volume);
        for (uint16_t byte = 0; byte < 256; ++byte) {
            int32_t sample = static_cast<int8_t>(byte);
            int32_t entry = sample * scale * volume / 64;
            far_write16(FarPtr{table.segment, static_cast<uint16_t>(byte * 2)},
                        static_cast<uint16_t>(entry));
        }
    }
}

// Gives more gain the more voices share the output, clipping where the sum exceeds 8 bits.
void build_output8_table(uint8_t in_use) {
    FarPtr table = output8_table();
    int32_t gain = in_use * 76 + 256;
    for (int32_t i = -OUTPUT8_BIAS; i < OUTPUT8_BIAS; ++i) {
        int32_t c = (i * gain) >> 14;
        if (c < -128) c = -128;
        if (c > 127) c = 127;
        far_write8(FarPtr{table.segment, static_cast<uint16_t>(i + OUTPUT8_BIAS)},
                   static_cast<uint8_t>(c + 128));
    }
}

}  // namespace

FarPtr volume_table(uint8_t volume) {
    return FarPtr{static_cast<uint16_t>(tables_segment + volume * VOLUME_TABLE_PARAGRAPHS), 0};
}

FarPtr output8_table() {
    return FarPtr{static_cast<uint16_t>(tables_segment + VOLUME_TABLES_PARAGRAPHS), 0};
}

int16_t mixer_init() {
    if (tables_segment != 0) return 1;
    tables_segment = dos_alloc(TABLES_BYTES);
    if (tables_segment == 0) {
        set_error(ERROR_ALLOCATING_STRUCTURE);
        return 0;
    }
    return 1;
}

void mixer_exit() {
    if (tables_segment != 0) dos_free(tables_segment);
    tables_segment = 0;
}

void mixer_start() {
    if (tables_segment == 0) return;  // mixer_init failed or was not called
    uint8_t in_use = voice_count < VOICE_TABLE_SIZE ? voice_count : VOICE_TABLE_SIZE;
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
