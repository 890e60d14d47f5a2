// Composer 669 modules: "if" at offset 0, or "JN" for the extended variant.
#include "fuzz/fuzz_module.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    // The last byte picks the variant, so both signatures stay in reach.
    const bool extended = size > 0 && (data[size - 1] & 1) != 0;
    return fuzz_module_with_signature(data, size, 0, extended ? "JN" : "if");
}
