// Songs for the replay routine's benchmarks: every channel busy on every row, with the
// effects that cost the routine most (vibrato, tremolo, portamento, arpeggio, slides,
// retriggers), loaded through the module pipeline and viewed as the routine reads them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/mod_writer.h"
#include "formats/module_formats.h"
#include "modlib/loader.h"
#include "modlib/playback_hints.h"
#include "songview/module_song_view.h"

namespace busy_song {

inline constexpr uint8_t PATTERNS = 4;

// The MOD signature of each channel count the Protracker loader knows.
inline const char* signature(uint8_t channels) {
    switch (channels) {
        case 4:
            return "M.K.";
        case 6:
            return "6CHN";
        case 8:
            return "8CHN";
        case 16:
            return "16CN";
        default:
            return "32CN";
    }
}

// A new note every other row, the effect column always running.
inline ModCell busy_cell(uint32_t pattern, uint32_t row, uint32_t channel) {
    struct Effect {
        uint8_t effect, data;
    };
    constexpr Effect EFFECTS[] = {{0x4, 0x47}, {0xA, 0x02}, {0x0, 0x37}, {0x3, 0x10},
                                  {0x7, 0x34}, {0x1, 0x02}, {0xE, 0x93}, {0x6, 0x01}};
    const Effect& effect = EFFECTS[(row + channel + pattern) % 8];
    ModCell cell{0, 0, effect.effect, effect.data};
    if ((row + channel) % 2 == 0) {
        cell.period = protracker_period(static_cast<uint8_t>(36 + (row * 7 + channel * 5) % 36));
        cell.instrument = static_cast<uint8_t>(1 + channel % 2);
    }
    return cell;
}

inline std::vector<uint8_t> busy_mod(uint8_t channels) {
    ModSong song;
    song.signature = signature(channels);
    song.channels = channels;
    song.song_length = PATTERNS;
    for (uint8_t p = 0; p < PATTERNS; ++p) {
        song.orders[p] = p;
        ModPattern pattern(channels);
        for (uint32_t row = 0; row < 64; ++row) {
            for (uint32_t c = 0; c < channels; ++c) pattern.at(row, c) = busy_cell(p, row, c);
        }
        song.patterns.push_back(pattern);
    }
    std::vector<uint8_t> wave(4000);
    for (size_t i = 0; i < wave.size(); ++i) wave[i] = static_cast<uint8_t>((i * 37) % 256);
    song.samples.push_back(ModSample{"loop", 2000, 0, 64, 0, 2000, wave});
    song.samples.push_back(ModSample{"shot", 1000, 0, 48, 0, 1, wave});
    return write_mod(song);
}

struct FileClose {
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};

// A song loaded from bytes, with the view the routine plays; its samples go to whatever
// sample store is bound.
class LoadedSong {
  public:
    explicit LoadedSong(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {
        static const bool registered = [] {
            register_all_loaders();
            return true;
        }();
        (void)registered;
        std::unique_ptr<std::FILE, FileClose> file(fmemopen(bytes_.data(), bytes_.size(), "rb"));
        if (file) module_ = load_module_from_file(file.get(), &hints_);
        if (module_) view_ = std::make_unique<ModuleSongView>(*module_, hints_);
    }

    [[nodiscard]] bool loaded() const { return view_ != nullptr; }
    [[nodiscard]] const SongView& view() const { return view_->view(); }

  private:
    std::vector<uint8_t> bytes_;
    PlaybackHints hints_;
    ModulePtr module_;
    std::unique_ptr<ModuleSongView> view_;
};

}  // namespace busy_song
