/* A stand-in for libSDL_sound 1.0 that decodes nothing. DOSBox 0.74 links that library only
   to play the audio tracks of CD images, which the tests never mount; Debian's build of it
   would bring module decoders this project must not load. So: initialisation succeeds, the
   list of decoders is empty, and no sample can be opened, which leaves CD audio unavailable.
   Built with -nostdlib, so it needs no library of its own. */
#include <stdint.h>

/* Opaque here: no sample or decoder record is ever made. */
typedef struct Sound_Sample Sound_Sample;
typedef struct Sound_AudioInfo Sound_AudioInfo;
typedef struct Sound_DecoderInfo Sound_DecoderInfo;

#define EXPORTED __attribute__((visibility("default")))

/* The list's terminator alone. */
static const Sound_DecoderInfo* no_decoders[1];

EXPORTED int Sound_Init(void) {
    return 1;
}

EXPORTED int Sound_Quit(void) {
    return 1;
}

EXPORTED const Sound_DecoderInfo** Sound_AvailableDecoders(void) {
    return no_decoders;
}

EXPORTED Sound_Sample* Sound_NewSampleFromFile(const char* file, Sound_AudioInfo* desired,
                                               uint32_t buffer_size) {
    (void)file;
    (void)desired;
    (void)buffer_size;
    return 0;
}

EXPORTED void Sound_FreeSample(Sound_Sample* sample) {
    (void)sample;
}

EXPORTED int Sound_SetBufferSize(Sound_Sample* sample, uint32_t size) {
    (void)sample;
    (void)size;
    return 0;
}

EXPORTED uint32_t Sound_Decode(Sound_Sample* sample) {
    (void)sample;
    return 0;
}

EXPORTED int Sound_Seek(Sound_Sample* sample, uint32_t ms) {
    (void)sample;
    (void)ms;
    return 0;
}
