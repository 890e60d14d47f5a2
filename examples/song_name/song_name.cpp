// song_name: loads each module named on the command line with every loader of tunekit and
// prints its song name, format and size.
#include <cstdio>

#include "formats/module_formats.h"
#include "modlib/loader.h"

namespace {

// A module without a song name has none at all rather than an empty one.
const char* or_empty(const char* text) {
    return text != nullptr ? text : "";
}

}  // namespace

int main(int argc, char** argv) {
    register_all_loaders();
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        const ModulePtr module = load_module(argv[i]);
        if (module == nullptr) {
            std::printf("%s: %s\n", argv[i], last_error);
            status = 1;
            continue;
        }
        std::printf("%s: \"%s\" (%s, %u channels, %u patterns)\n", argv[i],
                    or_empty(module->song_name.get()), or_empty(module->format_name.get()),
                    static_cast<unsigned>(module->channel_count),
                    static_cast<unsigned>(module->pattern_count));
    }
    return status;
}
