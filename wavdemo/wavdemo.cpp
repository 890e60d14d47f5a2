// wavdemo: finds a sound device, loads the effects "b1.wav" and "b2.wav" from the current
// folder and plays them on four voices when the keys 1 to 4 are pressed, until 'q'.
#include "drivers/gus.h"
#include "drivers/sb.h"
#include "modlib/error_texts.h"
#include "platform/platform.h"
#include "sound/driver.h"
#include "sound/ems.h"
#include "sound/timer.h"
#include "wavdemo/effect_keys.h"
#include "wavdemo/wav_loader.h"

// The build passes the toolkit's version; a bare compile (the DOS syntax check) has none.
#ifndef TUNEKIT_VERSION
#define TUNEKIT_VERSION "(unversioned)"
#endif

namespace {

constexpr uint16_t OUTPUT_RATE = 44100;
constexpr uint16_t RING_BUFFER_BYTES = 4000;
constexpr uint8_t DEMO_VOICES = 4;
constexpr uint8_t UPDATE_TEMPO = 125;  // 50 driver updates a second
constexpr int QUIT_KEY = 'q';

void print_banner() {
    console_print("WavDemo %s - plays two sound effects on a Gravis Ultrasound or Sound Blaster\n",
                  TUNEKIT_VERSION);
}

void apply_settings() {
    mixing_rate = OUTPUT_RATE;
    dma_buffer_size = RING_BUFFER_BYTES;
    mode_flags = MODE_STEREO | MODE_16BIT;
    device_number = 0;  // the first driver that finds its card
}

// The driver registered last is probed first, so the Ultrasound is preferred.
void register_drivers() {
    driver_register(&driver_sb);
    driver_register(&driver_gus);
}

bool keep_running_on_break() {
    return true;
}

// Reads the settings back: the driver may have lowered the rate and the format.
void print_device_line() {
    console_print("Using %s for %d bit %s sound at %u Hz\n\n", current_driver->name,
                  (mode_flags & MODE_16BIT) != 0 ? 16 : 8,
                  (mode_flags & MODE_STEREO) != 0 ? "stereo" : "mono",
                  static_cast<unsigned>(mixing_rate));
}

void print_wave_error() {
    console_print("Wavload error: %s.\n", last_error);
}

// Both effects, or neither: a failure frees what was loaded.
bool load_effects(SampleInfo* effects[2]) {
    effects[0] = wav_load("b1.wav");
    if (effects[0] == nullptr) {
        print_wave_error();
        return false;
    }
    effects[1] = wav_load("b2.wav");
    if (effects[1] == nullptr) {
        print_wave_error();
        wav_free(effects[0]);
        return false;
    }
    return true;
}

void play_until_quit(const SampleInfo* const effects[2]) {
    for (int key = key_read(); key != QUIT_KEY; key = key_read()) {
        const EffectKey* entry = effect_key(key);
        if (entry != nullptr) play_effect_key(*entry, effects);
    }
}

// The timer interrupt drives the device from here on; the slot is switched on only once
// playback runs and off before it stops, so no update reaches a stopped driver.
void run_demo() {
    SampleInfo* effects[2];
    if (!load_effects(effects)) return;
    voice_count = DEMO_VOICES;
    timer_install();
    exit_routine_add(timer_exit);
    int16_t slot = timer_alloc();
    timer_set_callback(slot, driver_update);
    timer_set_bpm(slot, UPDATE_TEMPO);

    driver_play_start();
    console_print("Press key 1,2,3,4 to play the wav files, press 'q' to quit.\n");
    timer_enable(slot);
    play_until_quit(effects);
    timer_disable(slot);
    driver_play_stop();
    wav_free(effects[0]);
    wav_free(effects[1]);
}

}  // namespace

int main() {
    print_banner();
    apply_settings();
    register_drivers();
    break_handler_set(keep_running_on_break);
    static_cast<void>(ems_init());  // it reports what it found itself
    if (driver_init() == 0) {
        console_print("Driver error: %s.\n", last_error);
        return 0;
    }
    print_device_line();
    run_demo();
    driver_exit();
    return 0;
}
