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

    // `bytes` were just played from `address` on (consecutive addresses). Returns how many
    // of them count as stale; a run of stale bytes may go on from one call to the next.
    size_t played(uint32_t address, const uint8_t* bytes, size_t count);

  private:
    size_t played_byte(uint32_t address, uint8_t value);

    std::vector<uint8_t> last_;
    std::vector<bool> seen_;
    uint32_t run_next_ = 0;  // the address that continues the current run of stale bytes
    size_t run_length_ = 0;
    uint8_t run_first_ = 0;
    bool run_uniform_ = true;
    bool run_counted_ = false;
};

}  // namespace emu
