// The golden dump of a module file as the toolkit's loaders read it, with the bytes of each
// sample; optionally after folding its tracks, as the converter does before writing.
#pragma once

#include <filesystem>
#include <string>

#include "formats/module_formats.h"
#include "helpers/module_dump.h"
#include "helpers/recording_store.h"
#include "modlib/loader.h"
#include "tunepack/optimize_tracks.h"

enum class Folding { AS_LOADED, FOLDED };

// The file as the loaders read it afresh; null when it does not load.
inline ModulePtr load_afresh(const std::filesystem::path& path) {
    unregister_all_loaders();
    register_all_loaders();
    ModulePtr module = load_module(path.c_str());
    unregister_all_loaders();
    return module;
}

// Empty when the file does not load.
inline std::string loaded_dump(const std::filesystem::path& path,
                               Folding folding = Folding::AS_LOADED) {
    RecordingStore store;
    ModulePtr module = load_afresh(path);
    if (module == nullptr) return {};
    if (folding == Folding::FOLDED) optimize_tracks(*module, nullptr);
    return module_dump(*module, store.loads);
}

// What each pattern plays, however the tracks are numbered.
inline std::string loaded_patterns(const std::filesystem::path& path) {
    RecordingStore store;
    ModulePtr module = load_afresh(path);
    return module == nullptr ? std::string() : pattern_content_dump(*module);
}
