/*
 * Turns a module's bytes into the replay routine's own tick trace. The bytes are opened as a
 * stream, loaded as a module, wrapped in a song view and traced as text, which parse_tick_trace
 * then reads back. A failing step returns nothing and puts its reason in error.
 */
#include "oracle/routine_trace.h"

#include <cstdio>
#include <memory>

#include "formats/module_formats.h"
#include "modlib/error_texts.h"
#include "modlib/loader.h"
#include "modlib/playback_hints.h"
#include "player/trace.h"
#include "songview/module_song_view.h"

namespace {

struct FileClose {
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};

void append_piece(void* context, const char* text, uint16_t length) {
    static_cast<std::string*>(context)->append(text, length);
}

}  // namespace

std::optional<TickTrace> routine_trace(const std::vector<uint8_t>& file, uint32_t max_ticks,
                                       std::string& error) {
    // A static initializer runs once per process, so later calls do not register the loaders
    // again.
    static const bool registered = [] {
        register_all_loaders();
        return true;
    }();
    (void)registered;

    // The const_cast only satisfies fmemopen's signature; mode "rb" never writes to the caller's
    // bytes.
    std::unique_ptr<std::FILE, FileClose> stream(
        fmemopen(const_cast<uint8_t*>(file.data()), file.size(), "rb"));
    if (!stream) {
        error = "cannot open the bytes as a file";
        return std::nullopt;
    }
    // Filled while loading, then needed again to build the view.
    PlaybackHints hints;
    ModulePtr module = load_module_from_file(stream.get(), &hints);
    if (module == nullptr) {
        error = std::string("the module library refuses the file: ") +
                (last_error != nullptr ? last_error : "?");
        return std::nullopt;
    }
    const ModuleSongView song(*module, hints);
    std::string text;
    const PlayerSettings settings{0, 0};
    (void)trace_song(song.view(), settings, max_ticks, append_piece, &text);

    TickTrace trace;
    if (std::optional<std::string> problem = parse_tick_trace(text, trace)) {
        error = "the routine's trace does not read: " + *problem;
        return std::nullopt;
    }
    return trace;
}
