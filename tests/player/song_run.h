// Plays a module file built in a test through the loaders, the song view and the replay
// routine without a card, and keeps what every tick gave each channel.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "formats/module_formats.h"
#include "helpers/test_files.h"
#include "modlib/loader.h"
#include "player/player.h"
#include "songview/module_song_view.h"

struct TickRecord {
    uint16_t order;
    uint16_t row;
    uint16_t frame;
    uint8_t speed;
    uint8_t tempo;
    std::vector<Channel> channels;

    [[nodiscard]] double hz(uint8_t channel) const {
        return channels[channel].out_frequency_mhz / 1000.0;
    }
    [[nodiscard]] uint8_t volume(uint8_t channel) const { return channels[channel].out_volume; }
};

class SongRun {
  public:
    explicit SongRun(const std::vector<uint8_t>& bytes, PlayerSettings settings = {0, 0},
                     uint32_t max_ticks = 20000) {
        unregister_all_loaders();
        register_all_loaders();
        FilePtr file = open_bytes(bytes);
        module_ = load_module_from_file(file.get(), &hints_);
        if (module_ == nullptr) return;
        view_ = std::make_unique<ModuleSongView>(*module_, hints_);
        player_ = std::make_unique<Player>();
        if (!player_start(*player_, view_->view(), settings)) return;
        while (ticks.size() < max_ticks && player_tick(*player_)) {
            const Player& p = *player_;
            ticks.push_back(
                TickRecord{p.order, p.row, static_cast<uint16_t>(p.frame - 1), p.speed, p.tempo,
                           std::vector<Channel>(p.channels, p.channels + p.channel_count)});
        }
    }

    [[nodiscard]] bool loaded() const { return module_ != nullptr; }
    [[nodiscard]] const SongView& view() const { return view_->view(); }

    // Where the rows followed each other other than one by one: (order, row) pairs of the
    // last tick of a row and the first of the next.
    [[nodiscard]] std::vector<std::vector<uint16_t>> leaps() const {
        std::vector<std::vector<uint16_t>> result;
        for (std::size_t t = 1; t < ticks.size(); ++t) {
            const TickRecord& a = ticks[t - 1];
            const TickRecord& b = ticks[t];
            if (b.frame != 0) continue;
            const bool next = (b.order == a.order && b.row == a.row + 1) ||
                              (b.order == a.order + 1 && b.row == 0 && a.row == 63);
            if (!next) result.push_back({a.order, a.row, b.order, b.row});
        }
        return result;
    }

    std::vector<TickRecord> ticks;

  private:
    PlaybackHints hints_;
    ModulePtr module_;
    std::unique_ptr<ModuleSongView> view_;
    std::unique_ptr<Player> player_;
};
