#include "songview/driver_store.h"

#include <cstdio>

#include "modlib/loader.h"
#include "platform/platform.h"
#include "sound/driver.h"

namespace {

struct StoreState {
    const char* path = nullptr;
    uint16_t loaded = 0;  // samples loaded so far in this load
    const char* refusal = nullptr;
    SampleStore previous{};
};

StoreState state;
// A sample that does not fit is named in full; the text stays until the next failure.
char failure_text[160];

// Where the n-th sample with data lies: the pipeline hands them over in this order.
void find_sample(uint16_t wanted, uint16_t& instrument, uint16_t& sample) {
    const Module& module = working_module();
    uint16_t seen = 0;
    for (instrument = 0; instrument < module.instruments.size(); ++instrument) {
        const Instrument& record = module.instruments[instrument];
        for (sample = 0; sample < record.samples.size(); ++sample) {
            if (record.samples[sample].length == 0) continue;
            if (seen++ == wanted) return;
        }
    }
}

void name_what_did_not_fit(uint32_t length, uint16_t flags) {
    uint16_t instrument = 0;
    uint16_t sample = 0;
    find_sample(state.loaded, instrument, sample);
    state.refusal = last_error;
    const unsigned long bytes = (flags & SAMPLE_16BIT) != 0 ? length * 2ul : length;
    std::snprintf(failure_text, sizeof failure_text,
                  "Sample %u of instrument %u (%lu bytes) does not fit the sound device: %s",
                  sample + 1u, instrument + 1u, bytes,
                  last_error != nullptr ? last_error : "refused");
    last_error = failure_text;
}

// The driver's file, at the pipeline's place; -1 when it cannot be had.
int16_t open_at(long at) {
    const int16_t file = state.path != nullptr && at >= 0 ? file_open(state.path) : -1;
    if (file >= 0 && file_seek(file, static_cast<int32_t>(at), SeekFrom::start) < 0) {
        file_close(file);
        return -1;
    }
    return file;
}

int16_t load_through_driver(std::FILE* source, uint32_t length, uint32_t loop_start,
                            uint32_t loop_end, uint16_t flags) {
    const long at = std::ftell(source);
    const int16_t file = open_at(at);
    if (file < 0) {
        last_error = TEXT_ERROR_OPENING_FILE;
        return -1;
    }
    const int16_t handle = driver_sample_load(file, length, loop_start, loop_end, flags);
    file_close(file);
    // Whatever the driver read, the pipeline's file moves past the sample's bytes.
    const long bytes = (flags & SAMPLE_16BIT) != 0 ? 2l * length : static_cast<long>(length);
    std::fseek(source, at + bytes, SEEK_SET);
    if (handle < 0) {
        name_what_did_not_fit(length, flags);
        return -1;
    }
    ++state.loaded;
    return handle;
}

void unload_through_driver(int16_t handle) {
    driver_sample_unload(handle);
}

}  // namespace

DriverSampleStore::DriverSampleStore() {
    state = StoreState{nullptr, 0, nullptr, sample_store()};
    sample_store_bind(SampleStore{load_through_driver, unload_through_driver});
}

DriverSampleStore::~DriverSampleStore() {
    sample_store_bind(state.previous);
    state = StoreState{};
}

void DriverSampleStore::load_from(const char* path) {
    state.path = path;
    state.loaded = 0;
    state.refusal = nullptr;
}

const char* DriverSampleStore::driver_refusal() const {
    return state.refusal;
}
