// What every module fuzz target does with its input: load it through the whole pipeline
// with every loader registered, and stop the run when a load that succeeded broke the
// record's invariants. (A failed load may leave last_error null: the Ultra Tracker loader
// does so for versions it does not know.)
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "formats/module_formats.h"
#include "modlib/loader.h"
#include "modlib/module_check.h"

inline void fuzz_register_loaders_once() {
    static const bool registered = [] {
        register_all_loaders();
        return true;
    }();
    (void)registered;
}

inline int fuzz_module(const uint8_t* data, std::size_t size) {
    fuzz_register_loaders_once();
    // fmemopen refuses an empty buffer, so an empty input becomes an empty temporary file.
    std::FILE* file = size == 0 ? std::tmpfile() : fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (file == nullptr) return 0;
    ModulePtr module = load_module_from_file(file);
    if (module != nullptr) {
        const std::string problem = module_violation(*module);
        if (!problem.empty()) {
            std::fprintf(stderr, "loaded module breaks an invariant: %s\n", problem.c_str());
            std::abort();
        }
    }
    module.reset();
    std::fclose(file);
    return 0;
}

// The input with the format's signature written over it at `offset` (when the input is
// long enough), so that mutations keep reaching the loader the target is about instead of
// drifting to the loaders without a signature.
inline int fuzz_module_with_signature(const uint8_t* data, std::size_t size, std::size_t offset,
                                      const std::string& signature) {
    std::vector<uint8_t> bytes(data, data + size);
    if (bytes.size() >= offset + signature.size()) {
        for (std::size_t i = 0; i < signature.size(); ++i)
            bytes[offset + i] = static_cast<uint8_t>(signature[i]);
    }
    return fuzz_module(bytes.data(), bytes.size());
}
