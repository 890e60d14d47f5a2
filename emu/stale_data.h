// Tells whether bytes a DMA channel plays had been rewritten since the last time they
// played: it keeps a copy of what each address last gave and compares. Stretches of one
// value (silence, a held level) are not counted, since a driver that refills with silence
// writes the same bytes again and a listener hears nothing wrong; nor are runs shorter than
// a few frames, where changed sound can equal the old by chance.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace emu {

class StaleDataDetector {
  public:
    static constexpr size_t MIN_RUN = 16;

    // `bytes` were just played from `address` on (consecutive addresses, wrapping in the
    // window). Returns how many of them had played before with the same value.
    size_t played(uint32_t address, const uint8_t* bytes, size_t count);

  private:
    static constexpr uint32_t WINDOW = 1u << 20;
    size_t close_run(const uint8_t* run_start, size_t length);

    std::vector<uint8_t> last_;
    std::vector<bool> seen_;
};

}  // namespace emu
