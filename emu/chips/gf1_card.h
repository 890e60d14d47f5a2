// The Gravis Ultrasound as a card in the machine: the GF1 on its ports, mixed into the
// machine's audio output. It needs neither DMA nor its interrupt line (see gf1.h).
#pragma once

#include "emu/chips/gf1.h"
#include "emu/core/cards.h"
#include "emu/core/machine.h"

namespace emu {

class Gf1Card : public Card {
  public:
    // Claims the card's ports; ok() is false when one of them is taken.
    Gf1Card(const CardConfig& card_config, Board& board, uint32_t memory_kib = 1024);
    Gf1Card(const Gf1Card&) = delete;
    Gf1Card& operator=(const Gf1Card&) = delete;
    ~Gf1Card() override;

    [[nodiscard]] bool ok() const { return claimed_; }
    [[nodiscard]] const CardConfig& card_config() const override { return card_config_; }
    [[nodiscard]] Gf1& gf1() { return gf1_; }
    void mix(VirtualTime from, VirtualTime to, int32_t* mix, size_t count) override {
        gf1_.mix(from, to, mix, count);
    }

  private:
    CardConfig card_config_;
    Board& board_;
    Gf1 gf1_;
    bool claimed_;
};

}  // namespace emu
