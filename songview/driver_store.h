// The selected sound driver as the load pipeline's sample store: a song's samples go
// through driver_sample_load into the mixer's slots (in EMS when there is EMS) or the card's
// memory while the song loads, so playback needs no file and no allocation. The driver
// reads through the machine's own file operations, so the store opens the module there for
// each sample, at the place the pipeline's file stands.
#pragma once

#include <cstdint>

class DriverSampleStore {
  public:
    // Binds the store; the previous store comes back when the object goes away, so every
    // module loaded through it must be freed first (their samples are unloaded through it).
    // driver_init must have succeeded.
    DriverSampleStore();
    ~DriverSampleStore();
    DriverSampleStore(const DriverSampleStore&) = delete;
    DriverSampleStore& operator=(const DriverSampleStore&) = delete;

    // The module file the next load reads; its samples are numbered from here in errors.
    void load_from(const char* path);
    // The driver's own text for the sample it refused in the last load (such as "Sample too
    // big, out of memory"), or null when it refused none: a song another device may hold.
    [[nodiscard]] const char* driver_refusal() const;
};
