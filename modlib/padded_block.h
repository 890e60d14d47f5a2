// A block of file bytes with filler bytes behind it, for decoders of packed cells: a cell
// begun inside the block may read a few bytes past its end, and with the filler standing in
// for "nothing more" no byte needs a check of its own. Kept from block to block of a load.
#pragma once

#include <cstdint>
#include <memory>

class PaddedBlock {
  public:
    static constexpr uint32_t PADDING = 8;  // more than any cell reads past the end

    // Room for `size` bytes, with PADDING bytes of `filler` behind them; null, with "Error
    // allocating structure" set, when memory runs out.
    [[nodiscard]] uint8_t* room(uint16_t size, uint8_t filler);
    void clear();

  private:
    std::unique_ptr<uint8_t[]> bytes_;
    uint32_t capacity_ = 0;
};
