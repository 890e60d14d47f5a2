// Scream Tracker 2 modules: no signature, only the version byte 2 at offset 30.
#include "fuzz/fuzz_module.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    if (bytes.size() > 30) {
        // A title that starts with a space matches none of the signatures that the loaders
        // asked before this one look for at offset 0, so mutations stay with this loader.
        bytes[0] = ' ';
        bytes[30] = 2;
    }
    return fuzz_module(bytes.data(), bytes.size());
}
