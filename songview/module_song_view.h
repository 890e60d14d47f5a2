// The host side of the replay routine's song view: a view over a loaded Module and the
// loaders' playback hints. It points into the Module, which must outlive it.
#pragma once

#include <cstdint>
#include <vector>

#include "modlib/module.h"
#include "modlib/playback_hints.h"
#include "player/song_view.h"

class ModuleSongView {
  public:
    ModuleSongView(const Module& module, const PlaybackHints& hints);
    ModuleSongView(const ModuleSongView&) = delete;
    ModuleSongView& operator=(const ModuleSongView&) = delete;

    [[nodiscard]] const SongView& view() const { return view_; }

  private:
    void fill_head(const Module& module);
    void fill_patterns(const Module& module);
    void fill_instruments(const Module& module, const PlaybackHints& hints);

    SongView view_{};
    std::vector<const uint8_t*> tracks_;
    std::vector<SongInstrument> instruments_;
    std::vector<std::vector<SongSample>> samples_;
    std::vector<uint8_t> pattern_speeds_;
};

// The view's hints from the loaders' (the head's counts decide the defaults).
[[nodiscard]] SongHints song_hints_of(const PlaybackHints& hints, uint16_t position_count);
