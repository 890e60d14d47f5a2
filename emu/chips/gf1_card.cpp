/*
 * Builds the chip before claiming its ports, and on destruction withdraws both the ports and the
 * audio source from the board.
 */
#include "emu/chips/gf1_card.h"

namespace emu {

Gf1Card::Gf1Card(const CardConfig& card_config, Board& board, uint32_t memory_kib)
    : card_config_(card_config),
      board_(board),
      gf1_(board.clock, board.audio.rate(), Gf1Config{card_config.base, memory_kib}),
      claimed_(gf1_.claim(board.bus)) {}

Gf1Card::~Gf1Card() {
    board_.bus.release(gf1_);
    board_.audio.remove_source(*this);
}

}  // namespace emu
