/*
 * Holds the chip's ports for the card's lifetime; the destructor needs the board's bus and audio
 * output still alive.
 */
#include "emu/gf1_card.h"

namespace emu {

Gf1Card::Gf1Card(const CardSpec& spec, Board& board, uint32_t memory_kib)
    : spec_(spec),
      board_(board),
      gf1_(board.clock, board.audio.rate(), Gf1Config{spec.base, memory_kib}),
      claimed_(gf1_.claim(board.bus)) {}

Gf1Card::~Gf1Card() {
    board_.bus.release(gf1_);
    board_.audio.remove_source(*this);
}

}  // namespace emu
