/*
 * Stores the application's requests in the shared voice table, which the drivers read at their
 * updates. The setters each change one field, while starting a sample fills several and raises
 * kick last.
 */
#include "sound/voice.h"

#include "modlib/sample_info.h"
#include "sound/store_order.h"

Voice voices[VOICE_TABLE_SIZE];

void voice_set_volume(uint8_t voice, uint8_t volume) {
    if (voice < VOICE_TABLE_SIZE) voices[voice].volume = volume;
}

void voice_set_frequency(uint8_t voice, uint32_t frequency) {
    if (voice < VOICE_TABLE_SIZE) voices[voice].frequency = frequency;
}

void voice_set_panning(uint8_t voice, uint8_t panning) {
    if (voice < VOICE_TABLE_SIZE) voices[voice].panning = panning;
}

void voice_play(uint8_t voice, int16_t handle, uint32_t start, uint32_t size, uint32_t loop_start,
                uint32_t loop_end, uint16_t flags) {
    // A start at or past the end, which includes any size of 0, leaves the voice as it was.
    if (voice >= VOICE_TABLE_SIZE || start >= size) return;
    // loop_end is exclusive, so it may equal size: with size 1000, 1200 becomes 1000.
    if ((flags & SAMPLE_LOOP) && loop_end > size) loop_end = size;
    Voice& target = voices[voice];
    target.flags = flags;
    target.handle = handle;
    target.start = start;
    target.size = size;
    target.loop_start = loop_start;
    target.loop_end = loop_end;
    // A driver that sees kick set must also see the new sample.
    store_order_barrier();
    target.kick = 1;
}
