/*
 * Runs trace_song over a song and passes each piece of its text to the stdio stream carried as
 * context.
 */
#include "songview/trace_file.h"

#include "player/trace.h"

namespace {

void write_piece(void* context, const char* text, uint16_t length) {
    std::fwrite(text, 1, length, static_cast<std::FILE*>(context));
}

}  // namespace

uint32_t trace_to_file(const SongView& song, std::FILE* out) {
    const PlayerSettings settings{0, 0};
    return trace_song(song, settings, PLAYER_MAX_TICKS, write_piece, out);
}
