// MED modules: "MMD0" or "MMD1" at offset 0.
#include "fuzz/fuzz_module.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    // The loader's line for blocks of more than 256 rows would only fill the log.
    static std::FILE* const muted = std::freopen("/dev/null", "w", stdout);
    (void)muted;
    // The low bit of the fourth byte picks the block format ("0" and "1" keep theirs).
    const bool mmd1 = size > 3 && (data[3] & 1) != 0;
    return fuzz_module_with_signature(data, size, 0, mmd1 ? "MMD1" : "MMD0");
}
