// Ultra Tracker modules: "MAS_UTrack_V00" and a version digit at offset 0.
#include "fuzz/fuzz_module.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    // The loader's line for versions it does not know would only fill the log.
    static std::FILE* const muted = std::freopen("/dev/null", "w", stdout);
    (void)muted;
    // The version byte is folded onto the digits "1".."4", which it keeps as they are, so
    // every record layout stays in reach.
    const uint8_t stored = size > 14 ? data[14] : '1';
    const auto version = static_cast<char>('1' + ((stored - '1') & 3));
    return fuzz_module_with_signature(data, size, 0, std::string("MAS_UTrack_V00") + version);
}
