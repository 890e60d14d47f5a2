// Each file on the command line played in turn on the virtual PC: loaded onto the chosen
// card (the Ultrasound giving way to the Sound Blaster 16 when the samples do not fit it),
// named with its song name, format, channels and length, and played.
#pragma once

#include <cstddef>
#include <string>

#include "tuneplay/options.h"
#include "tuneplay/song_play.h"

enum class FileOutcome { played, failed, quit, next, previous };

// Plays one file on the machine now installed (its timer service running).
[[nodiscard]] FileOutcome play_file(const std::string& path, const Options& options,
                                    const PlayHost& host, uint16_t slice_ms);
// Reports a file that could not be played on standard error.
void report_file_error(const std::string& path, const char* text);
