// TUNEPLAY.EXE: plays UNI files on a Gravis Ultrasound or a Sound Blaster on real-mode DOS,
// one after another, with the texts of the host's tuneplay. Keys: q quits, n and p go to the
// next and the previous file, space pauses, the arrows go a position back or on.
#include "modlib/error_texts.h"
#include "platform/dos/arguments.h"
#include "platform/dos/console_device.h"
#include "platform/dos/keys.h"
#include "platform/platform.h"
#include "player/playback.h"
#include "sound/driver.h"
#include "sound/ems.h"
#include "sound/timer.h"
#include "tuneplay/dos/dos_card.h"
#include "tuneplay/dos/player_keys.h"
#include "tuneplay/dos/uni_song.h"
#include "tuneplay/play_keys.h"
#include "tuneplay/song_length.h"
#include "tuneplay/song_play.h"

#ifndef TUNEKIT_VERSION
#define TUNEKIT_VERSION "(unversioned)"
#endif

namespace {

constexpr int EXIT_ALL_PLAYED = 0;
constexpr int EXIT_FILE_FAILED = 1;
constexpr int EXIT_BREAK = 130;
constexpr int EXIT_USAGE = 255;
constexpr uint32_t MS_PER_SECOND = 1000;
constexpr uint32_t SECONDS_PER_MINUTE = 60;
constexpr uint16_t SLICE_MS = 100;  // how often the status and the song's end are looked at

// The song that plays; static, as the routine and the driver read it in the interrupt.
UniSong song;
bool card_open = false;
volatile bool break_pressed = false;

void print_banner() {
    console_print("TunePlay %s - plays music modules on a Gravis Ultrasound or Sound Blaster\n",
                  TUNEKIT_VERSION);
    console_print("Part of the tunekit toolkit; report problems on its issue tracker.\n\n");
}

void print_usage() {
    console_print("Usage: TUNEPLAY file.uni [file.uni ...]\n");
}

const char* text_or_null(const char* text) {
    return text == nullptr ? "(null)" : text;
}

constexpr uint16_t SHOWN_MAX = 127;  // a DOS command line's length, more than any kept name

// Prints `label`, the text with every control character shown as "?" (so that nothing taken
// from a file or a file name moves the cursor), and `end`.
void print_visible(const char* label, const char* text, const char* end) {
    char shown[SHOWN_MAX + 1];
    uint16_t i = 0;
    for (; text[i] != 0 && i < SHOWN_MAX; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        shown[i] = c < 32 || c == 127 ? '?' : text[i];
    }
    shown[i] = 0;
    console_print("%s%s%s", label, shown, end);
}

void report_file_error(const char* path, const char* text) {
    print_visible("TunePlay Error: ", path, ": ");
    console_print("%s\n", text_or_null(text));
}

// Ctrl-Break ends the song the way 'q' does, so everything is given back on the usual path.
bool note_break() {
    break_pressed = true;
    return true;
}

// The song's keys; once Ctrl-C or Ctrl-Break has come, in the keyboard buffer or through
// DOS, every wait ends with KEY_BREAK.
int wait_key(uint16_t ms) {
    const int key = player_key(key_wait(ms));
    if (key == KEY_BREAK) break_pressed = true;
    return break_pressed ? KEY_BREAK : key;
}

extern "C" {
extern unsigned char __heap_start[];
extern unsigned char __heap_end[];
}

// The error text is the module library's; this says which memory ran short, as a song's
// instruments and pattern tables must share the program's one data segment.
void explain_near_memory() {
    console_print(
        "Note    : the song's instruments, samples and pattern tables need more than the %u "
        "bytes of near memory TUNEPLAY.EXE has for them\n",
        static_cast<unsigned>(__heap_end - __heap_start));
}

void close_card() {
    if (!card_open) return;
    card_open = false;
    dos_card_close();
}

// Whatever way the program ends, the card's interrupt, its masks and the timer are given
// back: the exit routines run last registered first, so this runs before timer_exit.
void stop_everything() {
    playback_stop();
    uni_song_free(song);
    close_card();
}

void print_song(const char* path, uint32_t length_ms) {
    const uint32_t seconds = length_ms / MS_PER_SECOND;
    print_visible("File    : ", path, "\n");
    print_visible("Songname: ", text_or_null(song.has_song_name ? song.song_name : nullptr), "\n");
    print_visible("Modtype : ", text_or_null(song.has_format_name ? song.format_name : nullptr),
                  "\n");
    console_print("Channels: %u\nLength  : %u:%02u\n", unsigned{song.view.channel_count},
                  static_cast<unsigned>(seconds / SECONDS_PER_MINUTE),
                  static_cast<unsigned>(seconds % SECONDS_PER_MINUTE));
}

// The song on a card that holds it: when the Ultrasound has no room for the samples, the
// Sound Blaster is tried, as the host program does.
bool load_onto_card(const char* path) {
    int16_t device = CARD_FIRST_FOUND;
    while (true) {
        if (!dos_card_open(device)) {
            report_file_error(path, last_error);
            return false;
        }
        card_open = true;
        if (uni_song_load(path, song)) return true;
        const char* why = last_error;
        const bool was_ultrasound = dos_card_is_ultrasound();
        close_card();
        if (!was_ultrasound || !card_out_of_room(why) || env_get("BLASTER") == nullptr) {
            report_file_error(path, why);
            if (uni_song_short_of_near_memory()) explain_near_memory();
            return false;
        }
        console_print(
            "Note    : the samples do not fit the Gravis Ultrasound (%s); "
            "playing on the Sound Blaster 16\n",
            why);
        device = CARD_BLASTER;
    }
}

PlayEnd play_file(const char* path) {
    if (!load_onto_card(path)) return PLAY_FAILED;
    const uint32_t length_ms = song_length_ms(song.view);
    print_song(path, length_ms);
    card_print(song.view.channel_count);
    const PlayOptions options{0, 0, length_ms, SLICE_MS,
                              standard_output_is_console() ? STATUS_IN_PLACE : STATUS_LINES};
    const PlayEnd end = song_play(song.view, options, PlayHost{wait_key, clock_ms});
    uni_song_free(song);
    close_card();
    if (end == PLAY_FAILED) report_file_error(path, "the song has nothing to play");
    return end;
}

// Ctrl-C and Ctrl-Break end the play as 'q' does; the noted break then gives the status.
int play_all(const Arguments& arguments) {
    int status = EXIT_ALL_PLAYED;
    uint8_t index = 0;
    while (index < arguments.count) {
        const PlayEnd end = play_file(arguments.words[index]);
        console_print("\n");
        if (end == PLAY_FAILED) status = EXIT_FILE_FAILED;
        if (end == PLAY_QUIT) break;
        if (end == PLAY_PREVIOUS) {
            index = index == 0 ? 0 : static_cast<uint8_t>(index - 1);
        } else {
            ++index;
        }
    }
    return break_pressed ? EXIT_BREAK : status;
}

}  // namespace

int main() {
    const Arguments& arguments = program_arguments();
    if (arguments.count == 0 || arguments.words[0][0] == '/') {
        print_banner();
        print_usage();
        return EXIT_USAGE;
    }
    print_banner();
    break_handler_set(note_break);
    // The mixer keeps samples in EMS where there is some; what the driver reports of
    // itself is not the listener's business.
    console_mute(true);
    static_cast<void>(ems_init());
    console_mute(false);
    timer_install();
    exit_routine_add(timer_exit);
    exit_routine_add(stop_everything);
    return play_all(arguments);
}
