// Loaded into DOSBox with LD_PRELOAD: starts DOSBox's own WAV capture without a keyboard.
// DOSBox 0.74 starts the capture only on the mapper's "record wave" key, so when DOSBox
// opens the marker file (the session's autoexec types it just before the program starts),
// this pushes a press and release of F9, the key the test's mapper file binds to it.
#include <dlfcn.h>
#include <strings.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr char MARKER[] = "CAPTURE.ON";

// SDL 1.2's keyboard event, as laid out in its SDL_Event union.
struct KeySym {
    uint8_t scancode;
    int32_t sym;
    int32_t mod;
    uint16_t unicode;
};

struct KeyEvent {
    uint8_t type;  // SDL_KEYDOWN 2, SDL_KEYUP 3
    uint8_t which;
    uint8_t state;  // SDL_PRESSED 1, SDL_RELEASED 0
    KeySym keysym;
};
static_assert(offsetof(KeyEvent, keysym) + offsetof(KeySym, sym) == 8);

union Event {
    KeyEvent key;
    uint8_t padding[64];  // larger than any SDL 1.2 event
};

constexpr int32_t KEY_F9 = 290;
constexpr uint8_t KEY_DOWN = 2;
constexpr uint8_t KEY_UP = 3;

using PushEvent = int (*)(Event*);
using OpenFile = FILE* (*)(const char*, const char*);

bool pushed = false;

bool is_marker(const char* path) {
    if (path == nullptr) return false;
    size_t length = std::strlen(path);
    size_t marker = sizeof MARKER - 1;
    return length >= marker && strcasecmp(path + length - marker, MARKER) == 0;
}

void push_key(PushEvent push, uint8_t type) {
    Event event{};
    event.key.type = type;
    event.key.state = type == KEY_DOWN ? 1 : 0;
    event.key.keysym.sym = KEY_F9;
    push(&event);
}

void start_capture_on_marker(const char* path) {
    if (pushed || !is_marker(path)) return;
    auto push = reinterpret_cast<PushEvent>(dlsym(RTLD_DEFAULT, "SDL_PushEvent"));
    if (push == nullptr) return;
    pushed = true;
    push_key(push, KEY_DOWN);
    push_key(push, KEY_UP);
}

FILE* open_through(const char* name, const char* path, const char* mode) {
    start_capture_on_marker(path);
    auto real = reinterpret_cast<OpenFile>(dlsym(RTLD_NEXT, name));
    return real != nullptr ? real(path, mode) : nullptr;
}

}  // namespace

extern "C" FILE* fopen(const char* path, const char* mode) {
    return open_through("fopen", path, mode);
}

extern "C" FILE* fopen64(const char* path, const char* mode) {
    return open_through("fopen64", path, mode);
}
