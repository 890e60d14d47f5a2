// The loader framework: a chain of format loaders, the pipeline that runs the one that
// recognises a file, and the services loaders use to fill the shared working record.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

#include "modlib/allocation.h"
#include "modlib/byte_reader.h"
#include "modlib/error_texts.h"
#include "modlib/module.h"
#include "modlib/playback_hints.h"

struct Loader {
    Loader* next;
    const char* type_text;     // short format name
    const char* version_text;  // one line printed by list_loaders
    bool (*init)();            // allocate private buffers; after a successful test
    bool (*test)();            // true for this format; positions the file itself
    bool (*load)();            // fill the working module from the current file
    void (*cleanup)();         // after every init, successful or not
};

// Where the host program puts sample data. A store that takes the data reads exactly the
// sample's bytes, so the file stands at the next sample afterwards.
struct SampleStore {
    int16_t (*sample_load)(std::FILE* file, uint32_t length, uint32_t loop_start, uint32_t loop_end,
                           uint16_t flags);
    void (*sample_unload)(int16_t handle);
};

// Until a program binds its own, samples are left where they are and get handle 0.
void sample_store_bind(const SampleStore& store);
[[nodiscard]] const SampleStore& sample_store();

void register_loader(Loader& loader);
// Forgets every registration; for tests that build chains of their own.
void unregister_all_loaders();
void list_loaders();

struct ModuleDeleter {
    void operator()(Module* module) const noexcept;
};
using ModulePtr = std::unique_ptr<Module, ModuleDeleter>;

// The caller keeps the file, which stays open; null with last_error set on failure. With
// `hints`, the loader's playback hints are stored there too.
[[nodiscard]] ModulePtr load_module_from_file(std::FILE* file, PlaybackHints* hints = nullptr);
// As load_module_from_file, through `reader` over the file, which the caller gets back
// afterwards with the last window it read: the converter copies the samples through it.
[[nodiscard]] ModulePtr load_module_from_reader(ByteReader& reader, PlaybackHints* hints = nullptr);
[[nodiscard]] ModulePtr load_module(const char* file_name, PlaybackHints* hints = nullptr);

// Release everything the record owns, unloading sample handles through the store.
void free_module_contents(Module& module);
void free_module(Module* module);

// --- Shared state for loaders ----------------------------------------------------------------
extern std::FILE* module_file;
// The record the running loader fills.
[[nodiscard]] Module& working_module();
// Reader over module_file for the running load; every loader reads through it.
[[nodiscard]] ByteReader& module_reader();

// --- Services for loaders --------------------------------------------------------------------
// Blocks of at most 65535 bytes, as the format's tables were sized for a 16-bit machine;
// tables are counted at the widths the record has there (a track reference is 4 bytes),
// so no file can make the library ask for more than the formats can hold.
inline constexpr uint32_t MAX_BLOCK = 65535;
inline constexpr uint32_t PATTERN_ENTRY_WIDTH = 2;
inline constexpr uint32_t TRACK_REFERENCE_WIDTH = 4;
inline constexpr uint32_t INSTRUMENT_WIDTH = 217;  // head + name and samples references
inline constexpr uint32_t SAMPLE_WIDTH = 29;       // head + seek position, name, handle

// False (with "Error allocating structure") for 0 entries or more than MAX_BLOCK bytes.
[[nodiscard]] bool table_fits(uint32_t count, uint32_t width);
// A zeroed block of `count` entries of `width` bytes, refused like a table that does not fit.
[[nodiscard]] std::unique_ptr<uint8_t[]> allocate_block(uint32_t count, uint32_t width);
// Room for a text of `length` characters and its terminator, on the C allocator as every
// text of the record is.
[[nodiscard]] Text allocate_text(uint32_t length);

[[nodiscard]] bool alloc_patterns();
[[nodiscard]] bool alloc_tracks();
[[nodiscard]] bool alloc_instruments();
[[nodiscard]] bool alloc_samples(Instrument& instrument);
[[nodiscard]] bool read_comment(uint16_t length);
[[nodiscard]] Text trimmed_copy(const uint8_t* bytes, uint32_t count);
// A heap copy of a fixed text, such as a format name; null (with the error set) when it
// cannot be allocated.
[[nodiscard]] Text copy_text(const char* text);
// Reads a fixed-width name field from `in` and trims it.
[[nodiscard]] Text read_trimmed(ByteReader& in, uint32_t width);

// Protracker finetune 0..15 (8..15 stand for -8..-1) to the rate of middle C in Hz.
inline constexpr uint16_t FINETUNE_RATES[16] = {8363, 8413, 8463, 8529, 8581, 8651, 8723, 8757,
                                                7895, 7941, 7985, 8046, 8107, 8169, 8232, 8280};
