// DSIK modules: "RIFF" at offset 0 and the form "DSMF" at offset 8.
#include "fuzz/fuzz_module.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    // The loader's line for every unknown block would only fill the log.
    static std::FILE* const muted = std::freopen("/dev/null", "w", stdout);
    (void)muted;
    std::vector<uint8_t> bytes(data, data + size);
    if (bytes.size() >= 12) {
        const char form[] = "DSMF";
        for (std::size_t i = 0; i < 4; ++i) bytes[8 + i] = static_cast<uint8_t>(form[i]);
    }
    return fuzz_module_with_signature(bytes.data(), bytes.size(), 0, "RIFF");
}
