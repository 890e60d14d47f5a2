#include "wavdemo/effect_keys.h"

#include "sound/voice.h"

const EffectKey EFFECT_KEYS[EFFECT_KEY_COUNT] = {
    {'1', 0, 64, 0, 12000, 0},
    {'2', 1, 64, 64, 13000, 0},
    {'3', 2, 64, 128, 10000, 1},
    {'4', 3, 64, 200, 12000, 1},
};

const EffectKey* effect_key(int key) {
    for (const EffectKey& entry : EFFECT_KEYS) {
        if (entry.key == key) return &entry;
    }
    return nullptr;
}

void play_effect_key(const EffectKey& entry, const SampleInfo* const effects[2]) {
    const SampleInfo& effect = *effects[entry.effect];
    voice_set_volume(entry.voice, entry.volume);
    voice_set_panning(entry.voice, entry.panning);
    voice_set_frequency(entry.voice, entry.frequency);
    // The effects have no loop: one pass from the start. voice_play writes its start flag
    // last, so the update in the timer interrupt sees the other settings first.
    voice_play(entry.voice, effect.handle, 0, effect.length, 0, 0, effect.flags);
}
