// A module file loaded for playing: the module library reads it, and hands each sample to
// the selected sound driver, which takes the data from the same file opened through the
// machine (the driver is the load pipeline's sample store).
#pragma once

#include <memory>
#include <string>

#include "modlib/loader.h"
#include "songview/module_song_view.h"

class SongFile {
  public:
    // Loads `path` onto the current driver; check loaded(), else error() says why (the
    // loader's or the driver's text).
    explicit SongFile(const std::string& path);
    SongFile(const SongFile&) = delete;
    SongFile& operator=(const SongFile&) = delete;
    // Frees the samples on the driver; the driver must still be the one they went to.
    ~SongFile();

    [[nodiscard]] bool loaded() const { return module_ != nullptr; }
    [[nodiscard]] const char* error() const { return error_; }
    [[nodiscard]] const Module& module() const { return *module_; }
    [[nodiscard]] const SongView& view() const { return view_->view(); }

  private:
    const char* error_ = nullptr;
    ModulePtr module_;
    PlaybackHints hints_;
    std::unique_ptr<ModuleSongView> view_;
};

// Binds the driver as the load pipeline's sample store; once, before the first SongFile.
void bind_driver_store();
