// 15-instrument modules have no signature: any input that no other loader claims and whose
// sample headers look plausible reaches the loader.
#include "fuzz/fuzz_module.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    return fuzz_module(data, size);
}
