/*
 * Keeps a linked list of device drivers and forwards sample and playback calls to the one chosen
 * by driver_init. The application registers drivers and sets the output settings, then calls
 * driver_init before any forwarding call, because those calls go through current_driver without a
 * null check. The playing flag gates driver_update and makes repeated starts or stops harmless.
 */
#include "sound/driver.h"

#include "modlib/error_texts.h"
#include "platform/platform.h"
#include "sound/store_order.h"
#include "sound/voice.h"

uint16_t mixing_rate = 44100;
uint16_t mode_flags = 0;
uint16_t dma_buffer_size = 8192;
int16_t device_number = 0;
uint8_t voice_count = 0;

SoundDriver* current_driver = nullptr;
int16_t playing = 0;

const char* const DRIVER_NONE_FOUND_TEXT = "You don't have any of the supported sound-devices";
const char* const DRIVER_OUT_OF_RANGE_TEXT = "Device number out of range";

namespace {

SoundDriver* registry_head = nullptr;

// Position (from 1) of the first driver whose detect succeeds, or 0.
int16_t detected_position() {
    int16_t position = 1;
    for (SoundDriver* driver = registry_head; driver; driver = driver->next, ++position) {
        if (driver->detect()) return position;
    }
    return 0;
}

SoundDriver* driver_at(int16_t position) {
    SoundDriver* driver = registry_head;
    // The walk runs off the end to null for a position past the last driver; zero and negative
    // positions skip the loop and are turned into null by the return.
    for (int16_t i = 1; driver && i < position; ++i) driver = driver->next;
    return position >= 1 ? driver : nullptr;
}

// Voices start silent, alternating right and left, so the first notes are spread.
void reset_voice(Voice& voice, uint8_t number) {
    voice.flags = 0;
    voice.handle = 0;
    voice.kick = 0;
    voice.active = 0;
    voice.frequency = 10000;
    voice.volume = 0;
    voice.panning = number % 2 == 0 ? 255 : 0;
    voice.fraction = 0;
    voice.position = 0;
}

}  // namespace

// New drivers go to the front, so numbering and detection order run from the latest registration
// back: after registering A then B, B is device 1 and is probed first.
void driver_register(SoundDriver* driver) {
    driver->next = registry_head;
    registry_head = driver;
}

void driver_registry_clear() {
    registry_head = nullptr;
    current_driver = nullptr;
    playing = 0;
}

void driver_list() {
    int position = 1;
    for (SoundDriver* driver = registry_head; driver; driver = driver->next, ++position) {
        console_print("%d. %s\n", position, driver->version);
    }
}

int16_t driver_init() {
    if (device_number == 0) {
        int16_t found = detected_position();
        if (found == 0) {
            last_error = DRIVER_NONE_FOUND_TEXT;
            return 0;
        }
        // The detected position is kept in device_number, so a later driver_init selects the same
        // driver without probing again.
        device_number = found;
    }
    SoundDriver* driver = driver_at(device_number);
    if (!driver) {
        last_error = DRIVER_OUT_OF_RANGE_TEXT;
        return 0;
    }
    // Selected before its init runs, and it stays selected even when init returns 0.
    current_driver = driver;
    return driver->init();
}

void driver_exit() {
    current_driver->exit();
}

int16_t driver_sample_load(int16_t file, uint32_t length, uint32_t loop_start, uint32_t loop_end,
                           uint16_t flags) {
    return current_driver->sample_load(file, length, loop_start, loop_end, flags);
}

void driver_sample_unload(int16_t handle) {
    current_driver->sample_unload(handle);
}

void driver_play_start() {
    // A second start returns before the reset, which would otherwise cut off sounding voices.
    if (playing) return;
    uint8_t count = voice_count < VOICE_TABLE_SIZE ? voice_count : VOICE_TABLE_SIZE;
    for (uint8_t number = 0; number < count; ++number) reset_voice(voices[number], number);
    current_driver->play_start();
    // The flag is raised only after the voices are reset and the driver has started, so a
    // driver_update arriving from an interrupt cannot run on half-prepared state. Stopping uses
    // the reverse order: the flag falls first, then the driver shuts down.
    store_order_barrier();
    playing = 1;
}

void driver_play_stop() {
    if (!playing) return;
    playing = 0;
    store_order_barrier();
    current_driver->play_stop();
}

void driver_update() {
    if (playing) current_driver->update();
}
