// wavdemo: finds a sound device, loads the effects "b1.wav" and "b2.wav" from the current
// folder (or the installed data folder) and plays them on four voices when the keys 1 to 4
// are pressed, until 'q'.
#include "drivers/gus.h"
#include "drivers/sb.h"
#include "modlib/error_texts.h"
#include "platform/platform.h"
#include "sound/driver.h"
#include "sound/ems.h"
#include "sound/timer.h"
#include "wavdemo/effect_files.h"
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

// The fixed line, then for an effect that could not be opened where it was looked for.
void print_wave_error(const char* name) {
    console_print("Wavload error: %s.\n", last_error);
    if (last_error == WAV_CANNOT_OPEN_TEXT) print_effect_folders(name);
}

// Both effects, or neither: a failure frees what was loaded.
bool load_effects(SampleInfo* effects[2]) {
    effects[0] = effect_load("b1.wav");
    if (effects[0] == nullptr) {
        print_wave_error("b1.wav");
        return false;
    }
    effects[1] = effect_load("b2.wav");
    if (effects[1] == nullptr) {
        print_wave_error("b2.wav");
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

// What the demo does and its keys, for --help.
void print_help() {
    console_print(
        "Usage: wavdemo\n"
        "Finds a sound card (a Gravis Ultrasound, else a Sound Blaster), loads the effects\n"
        "b1.wav and b2.wav (mono 8- or 16-bit PCM) from the current folder, or else from the\n"
        "installed data folder, and plays them while you press the keys:\n"
        "  1  b1.wav on the left at 12000 Hz      2  b1.wav left of centre at 13000 Hz\n"
        "  3  b2.wav in the centre at 10000 Hz    4  b2.wav right of centre at 12000 Hz\n"
        "  q  quit (also the end of the input, or a termination signal)\n"
        "Keys are read one at a time without echo; Ctrl-C does not end the demo.\n");
}

bool is_text(const char* text, const char* expected) {
    while (*text != '\0' && *text == *expected) {
        ++text;
        ++expected;
    }
    return *text == *expected;
}

bool asks_for_help(const char* argument) {
    return is_text(argument, "--help") || is_text(argument, "-h") || is_text(argument, "/?");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        if (argc == 2 && asks_for_help(argv[1])) {
            print_help();
            return 0;
        }
        console_error_print("wavdemo: takes no arguments but --help\n");
        return 2;
    }
    print_banner();
    apply_settings();
    register_drivers();
    break_handler_set(keep_running_on_break);
    (void)ems_init();  // it reports what it found itself
    if (driver_init() == 0) {
        console_print("Driver error: %s.\n", last_error);
        return 0;
    }
    print_device_line();
    run_demo();
    driver_exit();
    return 0;
}
