/*
 * Routes the sample store's callbacks to a RecordingStore. They are plain functions with no
 * context argument, so they find the object through `active`, which the constructor sets before
 * binding them.
 */
#include "helpers/recording_store.h"

namespace {

RecordingStore* active = nullptr;

int16_t record_load(std::FILE* file, uint32_t length, uint32_t loop_start, uint32_t loop_end,
                    uint16_t flags) {
    const int number = static_cast<int>(active->loads.size());
    // A refused load is not recorded, so the count stays put and later loads are refused too until
    // the number changes.
    if (number == active->refuse_load_number) {
        set_error(ERROR_SAMPLE_TOO_BIG);
        return -1;
    }
    StoredSample sample{length, loop_start, loop_end, flags, {}};
    sample.data.resize((flags & SAMPLE_16BIT) != 0 ? length * 2u : length);
    // Trims to the bytes really read, so a truncated file shows as short data beside an unchanged
    // length.
    sample.data.resize(std::fread(sample.data.data(), 1, sample.data.size(), file));
    active->loads.push_back(std::move(sample));
    return static_cast<int16_t>(number);
}

void record_unload(int16_t handle) {
    active->unloads.push_back(handle);
}

}  // namespace

RecordingStore::RecordingStore() : previous_(sample_store()) {
    active = this;
    sample_store_bind(SampleStore{record_load, record_unload});
}

RecordingStore::~RecordingStore() {
    sample_store_bind(previous_);
    active = nullptr;
}
