/*
 * Takes one path from opening the card to an outcome: the song is loaded, measured, printed,
 * played and freed, and then the card is closed. A successful load leaves the card open, and
 * play_file closes it; a failed load has closed whatever it opened. Failures are reported here
 * with the path and come back as FileOutcome::failed.
 */
#include "tuneplay/play_files.h"

#include <unistd.h>

#include <cstdio>
#include <memory>

#include "modlib/program_frame.h"
#include "tuneplay/card.h"
#include "tuneplay/song_file.h"
#include "tuneplay/song_length.h"

namespace {

constexpr uint32_t MS_PER_SECOND = 1000;
constexpr uint32_t SECONDS_PER_MINUTE = 60;

CardDriver driver_for(emu::CardKind card) {
    return card == emu::CardKind::gus ? CARD_ULTRASOUND : CARD_BLASTER;
}

// The part of a second is dropped: 125999 ms is 125 seconds and prints as 2:05.
void print_song(const std::string& path, const Module& module, uint32_t length_ms) {
    const uint32_t seconds = length_ms / MS_PER_SECOND;
    std::printf("File    : %s\n", visible_text(path.c_str()).c_str());
    print_song_names(module);
    std::printf("Channels: %u\nLength  : %u:%02u\n", unsigned{module.channel_count},
                static_cast<unsigned>(seconds / SECONDS_PER_MINUTE),
                static_cast<unsigned>(seconds % SECONDS_PER_MINUTE));
    std::fflush(stdout);
}

// The song loaded onto a card that holds it, or null once reported. The card stays open
// when the song is returned.
std::unique_ptr<SongFile> load_onto_card(const std::string& path, const Options& options) {
    CardDriver card = driver_for(options.card);
    // Runs at most twice: the retry needs the Ultrasound, and it sets the card to CARD_BLASTER,
    // for which a second refusal returns null.
    while (true) {
        if (!card_open(card, options.rate)) {
            report_file_error(path, last_error);
            return nullptr;
        }
        auto song = std::make_unique<SongFile>(path);
        if (song->loaded()) return song;
        const char* why = song->driver_refusal();
        if (card != CARD_ULTRASOUND || !card_out_of_room(why)) {
            report_file_error(path, song->error());
            song.reset();
            card_close();
            return nullptr;
        }
        // The song goes before the card closes, because its destructor frees the samples through
        // the driver they were loaded on.
        song.reset();
        card_close();
        if (!options.quiet) {
            std::printf(
                "Note    : the samples do not fit the Gravis Ultrasound (%s); "
                "playing on the Sound Blaster 16\n",
                why);
        }
        card = CARD_BLASTER;
    }
}

StatusStyle status_style(const Options& options) {
    if (options.quiet) return STATUS_NONE;
    // Rewriting a line needs a terminal; output sent to a file or a pipe gets separate lines.
    return isatty(STDOUT_FILENO) ? STATUS_IN_PLACE : STATUS_LINES;
}

// Reaching the time limit counts as played, just like the song's own end.
FileOutcome outcome_of(PlayEnd end) {
    switch (end) {
        case PLAY_ENDED:
        case PLAY_TIME_UP:
            return FileOutcome::played;
        case PLAY_NEXT:
            return FileOutcome::next;
        case PLAY_PREVIOUS:
            return FileOutcome::previous;
        case PLAY_QUIT:
            return FileOutcome::quit;
        case PLAY_FAILED:
            break;
    }
    return FileOutcome::failed;
}

}  // namespace

void report_file_error(const std::string& path, const char* text) {
    // Buffered output goes out first, so the error appears after what was printed before it.
    std::fflush(stdout);
    std::fprintf(stderr, "TunePlay Error: %s: %s\n", visible_text(path.c_str()).c_str(),
                 text_or_null(text));
}

FileOutcome play_file(const std::string& path, const Options& options, const PlayHost& host,
                      uint16_t slice_ms) {
    std::unique_ptr<SongFile> song = load_onto_card(path, options);
    if (song == nullptr) return FileOutcome::failed;
    // Measured before playback starts: the walk borrows the replay routine's state and would give
    // 0 while a song plays.
    const uint32_t length_ms = song_length_ms(song->view());
    if (!options.quiet) {
        print_song(path, song->module(), length_ms);
        card_print(song->module().channel_count);
    }
    const PlayOptions play{options.loop ? uint8_t{1} : uint8_t{0}, options.time_ms, length_ms,
                           slice_ms, status_style(options)};
    const PlayEnd end = song_play(song->view(), play, host);
    // The samples are freed while their driver is still open, as in load_onto_card.
    song.reset();
    card_close();
    if (end == PLAY_FAILED) report_file_error(path, last_error);
    return outcome_of(end);
}
