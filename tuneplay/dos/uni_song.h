// A UNI file read straight into the replay routine's song view, for the DOS program: the
// head, texts, instruments and pattern tables in near memory, the tracks in conventional
// memory (far_tracks.h), and each sample handed to the selected driver at its place in the
// file. A damaged or cut file is refused with the texts the module library's UNI loader
// gives, and nothing is read outside a block.
#pragma once

#include <cstdint>

#include "player/song_view.h"
#include "tuneplay/dos/far_tracks.h"

inline constexpr uint16_t UNI_KEPT_TEXT = 80;  // longer song and format names are cut here

struct UniSong {
    SongView view;
    uint8_t positions[256];
    char song_name[UNI_KEPT_TEXT + 1];  // empty for a null text
    char format_name[UNI_KEPT_TEXT + 1];
    uint8_t has_song_name;
    uint8_t has_format_name;
    uint16_t* patterns;
    uint16_t* pattern_rows;
    SongInstrument* instruments;
    FarTracks tracks;
};

// False with last_error set; the song then holds nothing. The driver must be initialised.
[[nodiscard]] bool uni_song_load(const char* path, UniSong& song);
// Whether the last load was refused for want of near memory for the song's tables (the
// program's data segment), rather than of conventional memory or for a damaged file.
[[nodiscard]] bool uni_song_short_of_near_memory();
// Unloads the samples from the driver and frees the song's memory.
void uni_song_free(UniSong& song);
