// A sample store for tests: reads each sample's bytes (so back-to-back samples work) and
// records every call, and can be told to refuse a given load.
#pragma once

#include <cstdint>
#include <vector>

#include "modlib/loader.h"

struct StoredSample {
    uint32_t length;
    uint32_t loop_start;
    uint32_t loop_end;
    uint16_t flags;
    std::vector<uint8_t> data;
};

struct RecordingStore {
    std::vector<StoredSample> loads;
    std::vector<int16_t> unloads;
    int refuse_load_number = -1;  // 0-based index of the load to refuse, -1 for none

    // Binds this store; the previous binding comes back when the object goes away.
    RecordingStore();
    ~RecordingStore();
    RecordingStore(const RecordingStore&) = delete;
    RecordingStore& operator=(const RecordingStore&) = delete;

  private:
    SampleStore previous_;
};
