// Tells whether bytes a DMA channel plays had been rewritten since the last time they
// played: it keeps a copy of what each address last gave and compares. Stretches of one
// frame repeated (silence, a held level; frames of 1, 2 or 4 bytes) are not counted, since a
// driver that refills with silence writes the same bytes again, and a sample held over
// several output frames meets its own value of the previous pass by chance; a listener
// hears nothing wrong in either. Nor are runs shorter than a few frames beyond such a
// stretch, where changed sound can equal the old by chance.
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
    size_t run_held_ = 0;                       // the run's first bytes that repeat one frame
    uint8_t run_tail_[4] = {};                  // the run's last four values, by position % 4
    bool run_repeats_[3] = {true, true, true};  // one frame of 1, 2 or 4 bytes so far
    bool run_counted_ = false;
};

}  // namespace emu
