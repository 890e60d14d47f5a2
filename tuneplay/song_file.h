// A module file loaded for playing: the module library reads it and hands each sample to
// the selected sound driver (the driver is the load pipeline's sample store).
#pragma once

#include <memory>
#include <string>

#include "modlib/loader.h"
#include "songview/driver_store.h"
#include "songview/module_song_view.h"

class SongFile {
  public:
    // Loads `path` onto the current driver; check loaded(), else error() says why (the
    // loader's text, or the sample the driver refused).
    explicit SongFile(const std::string& path);
    SongFile(const SongFile&) = delete;
    SongFile& operator=(const SongFile&) = delete;
    // Frees the samples on the driver; the driver must still be the one they went to.
    ~SongFile();

    [[nodiscard]] bool loaded() const { return module_ != nullptr; }
    [[nodiscard]] const char* error() const { return error_; }
    // The driver's own text when it had no room for a sample, else null.
    [[nodiscard]] const char* driver_refusal() const { return store_.driver_refusal(); }
    [[nodiscard]] const Module& module() const { return *module_; }
    [[nodiscard]] const SongView& view() const { return view_->view(); }

  private:
    DriverSampleStore store_;  // bound while the module's samples are on the driver
    const char* error_ = nullptr;
    std::string problem_;  // why the file could not be opened, when the system said
    ModulePtr module_;
    PlaybackHints hints_;
    std::unique_ptr<ModuleSongView> view_;
};
