// What the keys 1 to 4 of the demo do: each plays one of the two effects on a voice of its
// own, with its own volume, panning and frequency.
#pragma once

#include <cstdint>

#include "modlib/sample_info.h"

struct EffectKey {
    char key;
    uint8_t voice;
    uint8_t volume;
    uint8_t panning;
    uint32_t frequency;  // Hz
    uint8_t effect;      // 0: "b1.wav", 1: "b2.wav"
};

inline constexpr uint8_t EFFECT_KEY_COUNT = 4;
extern const EffectKey EFFECT_KEYS[EFFECT_KEY_COUNT];

// The entry for `key`, or null for a key that plays nothing.
[[nodiscard]] const EffectKey* effect_key(int key);

// (Re)starts the key's effect from its beginning on the key's voice, cutting off whatever
// the voice was playing.
void play_effect_key(const EffectKey& entry, const SampleInfo* const effects[2]);
