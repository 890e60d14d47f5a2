// Protracker modules: "M.K." (or another of the ten signatures) at offset 1080.
#include "fuzz/fuzz_module.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    return fuzz_module_with_signature(data, size, 1080, "M.K.");
}
