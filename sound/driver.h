// The front end of the sound output library: the registry of device drivers, the output
// settings, and the forwarding of sample loading and playback to the selected driver.
#pragma once

#include <cstdint>

struct SoundDriver {
    SoundDriver* next;
    const char* name;
    const char* version;
    int16_t (*detect)();
    int16_t (*sample_load)(int16_t file, uint32_t length, uint32_t loop_start, uint32_t loop_end,
                           uint16_t flags);
    void (*sample_unload)(int16_t handle);
    int16_t (*init)();
    void (*exit)();
    void (*play_start)();
    void (*play_stop)();
    void (*update)();
};

constexpr uint16_t MODE_STEREO = 1;
constexpr uint16_t MODE_16BIT = 2;

// Output settings: set by the application before driver_init; a driver's init may lower the
// rate and clear mode bits to what its hardware can do.
extern uint16_t mixing_rate;
extern uint16_t mode_flags;
extern uint16_t dma_buffer_size;
extern int16_t device_number;
extern uint8_t voice_count;

extern SoundDriver* current_driver;
extern int16_t playing;

extern const char* const DRIVER_NONE_FOUND_TEXT;
extern const char* const DRIVER_OUT_OF_RANGE_TEXT;

void driver_register(SoundDriver* driver);
void driver_list();
[[nodiscard]] int16_t driver_init();
void driver_exit();
[[nodiscard]] int16_t driver_sample_load(int16_t file, uint32_t length, uint32_t loop_start,
                                         uint32_t loop_end, uint16_t flags);
void driver_sample_unload(int16_t handle);
void driver_play_start();
void driver_play_stop();
void driver_update();

// The registry head, for tests that build a registry of their own.
void driver_registry_clear();
