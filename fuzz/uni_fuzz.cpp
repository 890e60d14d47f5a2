// UNI modules: "UN04" at offset 0.
#include "fuzz/fuzz_module.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    return fuzz_module_with_signature(data, size, 0, "UN04");
}
