// The converter's sample store: it takes no sample data, it notes where each sample's data
// lies in the source and how many bytes it takes, so the data can be copied afterwards.
#pragma once

#include <cstdint>

#include "modlib/loader.h"

inline constexpr uint16_t MAX_RECORDED_SAMPLES = 128;

struct RecordedSample {
    uint32_t position;    // absolute offset in the source file
    uint32_t byte_count;  // length, doubled for 16-bit samples
};

// Forgets the samples of the previous file.
void recorder_reset();
[[nodiscard]] uint16_t recorded_sample_count();
[[nodiscard]] RecordedSample recorded_sample(uint16_t index);
// The store to bind with sample_store_bind.
[[nodiscard]] SampleStore recorder_store();
