// Scream Tracker 2 modules: no signature, only the version byte 2 at offset 30.
#include "fuzz/fuzz_module.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    return fuzz_module_with_signature(data, size, 30, "\x02");
}
