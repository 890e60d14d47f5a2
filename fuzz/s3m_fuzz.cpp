// Scream Tracker 3 modules: "SCRM" at offset 44.
#include "fuzz/fuzz_module.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    return fuzz_module_with_signature(data, size, 44, "SCRM");
}
