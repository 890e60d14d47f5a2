// Small Protracker songs for the replay tests: one looped sample that never ends on its own
// (instrument 1, volume 40) and one short one-shot sample (instrument 2, volume 64).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "fixtures/mod_writer.h"

inline constexpr uint8_t LOOPED = 1;
inline constexpr uint8_t ONE_SHOT = 2;
inline constexpr uint8_t MIDDLE_C = 48;  // period 428

struct ModCellAt {
    uint8_t order_pattern;
    uint8_t row;
    uint8_t channel;
    ModCell cell;
};

inline ModCell note_cell(uint8_t note, uint8_t instrument, uint8_t effect = 0, uint8_t data = 0) {
    return ModCell{protracker_period(note), instrument, effect, data};
}

inline ModCell effect_cell(uint8_t effect, uint8_t data) {
    return ModCell{0, 0, effect, data};
}

// `orders` name the patterns played; as many patterns as the largest one needs are written.
inline std::vector<uint8_t> mod_song(const std::vector<uint8_t>& orders,
                                     const std::vector<ModCellAt>& cells, uint8_t finetune = 0) {
    ModSong song;
    song.song_length = static_cast<uint8_t>(orders.size());
    uint8_t patterns = 0;
    for (std::size_t i = 0; i < orders.size(); ++i) {
        song.orders[i] = orders[i];
        patterns = std::max<uint8_t>(patterns, static_cast<uint8_t>(orders[i] + 1));
    }
    song.patterns.assign(patterns, ModPattern(4));
    for (const ModCellAt& at : cells)
        song.patterns[at.order_pattern].at(at.row, at.channel) = at.cell;
    ModSample looped;
    looped.length_words = 1000;
    looped.volume = 40;
    looped.finetune = finetune;
    looped.repeat_start = 0;
    looped.repeat_length = 1000;
    looped.data.assign(2000, 0);
    ModSample one_shot;
    one_shot.length_words = 100;
    one_shot.volume = 64;
    one_shot.data.assign(200, 0);
    song.samples = {looped, one_shot};
    return write_mod(song);
}
