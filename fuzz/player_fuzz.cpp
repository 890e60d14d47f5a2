// The replay routine over UNI files: each input is loaded by the UNI loader, viewed as the
// routine reads it and played for a bounded number of ticks with the voices driven. The
// voice operations are a recording stand-in that stops the run when the routine gives a
// voice a volume above 64 or names a voice beyond the voice table; a read outside the song
// is AddressSanitizer's to catch.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "fuzz/fuzz_module.h"
#include "modlib/playback_hints.h"
#include "player/player.h"
#include "songview/module_song_view.h"
#include "sound/voice.h"

namespace {

// Enough for a few rows at any speed, a pattern delay and a loop or two.
constexpr uint32_t MAX_TICKS = 3000;

void check_voice(uint8_t voice, const char* operation) {
    if (voice >= VOICE_TABLE_SIZE) {
        std::fprintf(stderr, "%s on voice %u, beyond the voice table\n", operation, voice);
        std::abort();
    }
}

struct FileClose {
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};

}  // namespace

void voice_set_volume(uint8_t voice, uint8_t volume) {
    check_voice(voice, "voice_set_volume");
    if (volume > 64) {
        std::fprintf(stderr, "voice %u given volume %u\n", voice, volume);
        std::abort();
    }
}

void voice_set_frequency(uint8_t voice, uint32_t) {
    check_voice(voice, "voice_set_frequency");
}

void voice_set_panning(uint8_t voice, uint8_t) {
    check_voice(voice, "voice_set_panning");
}

void voice_play(uint8_t voice, int16_t, uint32_t, uint32_t, uint32_t, uint32_t, uint16_t) {
    check_voice(voice, "voice_play");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz_register_loaders_once();
    std::vector<uint8_t> bytes(data, data + size);
    if (bytes.size() < 4) return 0;
    for (std::size_t i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>("UN04"[i]);
    std::unique_ptr<std::FILE, FileClose> file(fmemopen(bytes.data(), bytes.size(), "rb"));
    if (!file) return 0;
    PlaybackHints hints;
    ModulePtr module = load_module_from_file(file.get(), &hints);
    if (module == nullptr) return 0;
    const ModuleSongView song(*module, hints);
    static Player player;
    if (!player_start(player, song.view(), PlayerSettings{0, 1})) return 0;
    for (uint32_t tick = 0; tick < MAX_TICKS && player_tick(player); ++tick) {
    }
    return 0;
}
