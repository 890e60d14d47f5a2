/*
 * Looks for an effect by its bare name first and then under the data folder, and can report both
 * places when neither had it.
 */
#include "wavdemo/effect_files.h"

#include "modlib/error_texts.h"
#include "platform/platform.h"
#include "wavdemo/wav_loader.h"

namespace {

constexpr uint16_t PATH_BYTES = 512;

// folder/name into `path`; false when it does not fit.
bool join_path(char (&path)[PATH_BYTES], const char* folder, const char* name) {
    const char* const parts[] = {folder, "/", name};
    uint16_t at = 0;
    for (const char* part : parts) {
        for (; *part != '\0'; ++part) {
            // The last byte is kept for the terminator, so 511 characters fit: a 504-character
            // folder with "/b1.wav" just does.
            if (at == PATH_BYTES - 1) return false;
            path[at++] = *part;
        }
    }
    path[at] = '\0';
    return true;
}

}  // namespace

SampleInfo* effect_load(const char* name) {
    SampleInfo* effect = wav_load(name);
    const char* folder = data_folder();
    // The error is compared by pointer, not by text. Only a failed open leads to the second
    // folder; a file that opens but is refused keeps its own error.
    if (effect != nullptr || last_error != WAV_CANNOT_OPEN_TEXT || folder == nullptr) return effect;
    char path[PATH_BYTES];
    // last_error still holds the first attempt's error here.
    if (!join_path(path, folder, name)) return nullptr;
    return wav_load(path);
}

void print_effect_folders(const char* name) {
    const char* folder = data_folder();
    if (folder == nullptr) {
        console_error_print("wavdemo: %s was looked for in %s\n", name, current_folder());
    } else {
        console_error_print("wavdemo: %s was looked for in %s and in %s\n", name, current_folder(),
                            folder);
    }
}
