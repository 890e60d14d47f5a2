/*
 * Opens the file, readies the sample store, loads the module and builds the view on it; a failed
 * open or load leaves its text in error_ and ends there.
 */
#include "tuneplay/song_file.h"

#include "modlib/error_texts.h"
#include "modlib/program_frame.h"

SongFile::SongFile(const std::string& path) {
    const OpenedInput input = open_input(path.c_str());
    if (input.file == nullptr) {
        problem_ = input.problem;
        error_ = problem_.empty() ? TEXT_ERROR_OPENING_FILE : problem_.c_str();
        return;
    }
    store_.load_from(path.c_str());
    module_ = load_module_from_file(input.file.get(), &hints_);
    if (module_ == nullptr) {
        error_ = last_error != nullptr ? last_error : ERROR_TEXTS[ERROR_LOADING_HEADER];
        return;
    }
    view_ = std::make_unique<ModuleSongView>(*module_, hints_);
}

// The view is built on the module, so it goes first; store_ is destroyed after this body and
// outlives both.
SongFile::~SongFile() {
    view_.reset();
    module_.reset();
}
