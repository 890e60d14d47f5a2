/*
 * Turns a module file into a Module through a chain of format loaders. load_module opens the file,
 * load_module_from_file puts a reader over it, and both end in load_module_from_reader, which
 * clears the shared record, finds a loader by its test, runs it, passes the samples to the bound
 * store and moves the record out. The record, hints, reader and module_file are globals, so one
 * load runs at a time; a second one begun inside it would wipe the first.
 */
#include "modlib/loader.h"

#include <cstdio>
#include <utility>

namespace {

// 0 counts as a handle, since only negative values mean refusal, so a load with no store bound
// still succeeds.
int16_t store_nothing(std::FILE*, uint32_t, uint32_t, uint32_t, uint16_t) {
    return 0;
}
void unload_nothing(int16_t) {}

SampleStore bound_store{store_nothing, unload_nothing};
Loader* chain_head = nullptr;
Module working;
PlaybackHints hints_of_load;
ByteReader reader;

// A file is read whole or not at all: one the reader cannot reach to its end is refused
// before any loader sees part of it.
bool reader_can_take_file() {
    if (reader.too_large()) {
        set_error(ERROR_SAMPLE_TOO_BIG);
        return false;
    }
    if (!reader.has_window()) {
        set_error(ERROR_ALLOCATING_STRUCTURE);
        return false;
    }
    return true;
}

// register_loader puts each loader at the head, so the newest is asked first and wins when two
// would accept the same file.
const Loader* detect_format() {
    for (const Loader* loader = chain_head; loader != nullptr; loader = loader->next) {
        if (loader->test()) return loader;
    }
    return nullptr;
}

bool run_loader(const Loader& loader) {
    if (!track_writer_init()) return false;
    // A failed init skips load, but the result is kept until both clean-up calls have run. When
    // track_writer_init fails, neither init nor cleanup is called.
    const bool loaded = loader.init() && loader.load();
    loader.cleanup();
    track_writer_free();
    return loaded;
}

// Every sample with data goes to the store in instrument and sample order; the first
// refusal ends the load, and the handles obtained so far are unloaded with the record.
bool hand_samples_to_store() {
    // The store reads the file itself, from where the loader left off.
    if (!reader.sync_file()) {
        set_error(ERROR_LOADING_SAMPLEINFO);
        return false;
    }
    const uint16_t instruments = std::min<uint16_t>(
        working.instrument_count, static_cast<uint16_t>(working.instruments.size()));
    for (uint16_t i = 0; i < instruments; ++i) {
        Instrument& instrument = working.instruments[i];
        const auto samples =
            std::min<std::size_t>(instrument.sample_count, instrument.samples.size());
        for (std::size_t s = 0; s < samples; ++s) {
            SampleInfo& sample = instrument.samples[s];
            if (sample.length == 0) continue;
            // Position 0 means that the sample's bytes follow where the file now stands, which is
            // right after the previous sample.
            if (sample.seek_position != 0) {
                std::fseek(module_file, static_cast<long>(sample.seek_position), SEEK_SET);
            }
            sample.handle = bound_store.sample_load(module_file, sample.length, sample.loop_start,
                                                    sample.loop_end, sample.flags);
            // The negative handle stays in the record, which tells free_module_contents that there
            // is nothing to unload for this sample.
            if (sample.handle < 0) return false;
        }
    }
    return true;
}

ModulePtr hand_over_working_record() {
    return ModulePtr(allocate_record<Module>(std::move(working)).release());
}

}  // namespace

std::FILE* module_file = nullptr;

Module& working_module() {
    return working;
}
PlaybackHints& working_hints() {
    return hints_of_load;
}
ByteReader& module_reader() {
    return reader;
}

void sample_store_bind(const SampleStore& store) {
    bound_store = store;
}
const SampleStore& sample_store() {
    return bound_store;
}

// The chain runs through the loader's own next field, so the loader must outlive it. Registering
// the head loader again would link it to itself, and a walk would not end.
void register_loader(Loader& loader) {
    loader.next = chain_head;
    chain_head = &loader;
}

void unregister_all_loaders() {
    chain_head = nullptr;
}
void list_loaders() {
    int number = 1;
    for (const Loader* loader = chain_head; loader != nullptr; loader = loader->next) {
        std::printf("%d. %s\n", number++, loader->version_text);
    }
}

ModulePtr load_module_from_reader(ByteReader& source, PlaybackHints* hints) {
    module_file = source.file();
    last_error = nullptr;
    reset_module(working);
    hints_of_load = PlaybackHints{};
    // The move empties source, so its file had to be fetched before this point.
    reader = std::move(source);
    // The reader goes back to the caller however the load ends.
    struct GiveBack {
        ByteReader& to;
        ~GiveBack() { to = std::exchange(reader, ByteReader()); }
    } give_back{source};
    if (!reader_can_take_file()) return nullptr;

    const Loader* loader = detect_format();
    if (loader == nullptr) {
        last_error = TEXT_UNKNOWN_MODULE_FORMAT;
        return nullptr;
    }
    ModulePtr result;
    if (run_loader(*loader) && hand_samples_to_store()) result = hand_over_working_record();
    // Sample handles must be unloaded before the reset below, because the record's destructors
    // free memory but know nothing of the store.
    if (result == nullptr) free_module_contents(working);
    // After a failed load the caller's hints keep their old values.
    if (result != nullptr && hints != nullptr) *hints = std::move(hints_of_load);
    // Moving the record out empties its tables but leaves counts and flags behind; the reset
    // clears those too.
    reset_module(working);
    return result;
}

ModulePtr load_module_from_file(std::FILE* file, PlaybackHints* hints) {
    ByteReader source(file);
    return load_module_from_reader(source, hints);
}

ModulePtr load_module(const char* file_name, PlaybackHints* hints) {
    std::FILE* file = std::fopen(file_name, "rb");
    if (file == nullptr) {
        last_error = TEXT_ERROR_OPENING_FILE;
        return nullptr;
    }
    ModulePtr module = load_module_from_file(file, hints);
    std::fclose(file);
    return module;
}

// The counts stay as they were, but the emptied tables bound the loops, so a second call finds
// nothing to release.
void free_module_contents(Module& m) {
    m.format_name.reset();
    m.patterns = std::vector<uint16_t>();
    m.pattern_rows = std::vector<uint16_t>();
    m.tracks = std::vector<Track>();
    const std::size_t instruments = std::min<std::size_t>(m.instrument_count, m.instruments.size());
    for (std::size_t i = 0; i < instruments; ++i) {
        Instrument& instrument = m.instruments[i];
        const auto samples =
            std::min<std::size_t>(instrument.sample_count, instrument.samples.size());
        for (std::size_t s = 0; s < samples; ++s) {
            SampleInfo& sample = instrument.samples[s];
            if (sample.handle >= 0) bound_store.sample_unload(sample.handle);
            sample.handle = -1;
            std::free(sample.name);
            sample.name = nullptr;
        }
        // With the table emptied here, ~Instrument finds no sample names left to free.
        instrument.samples = std::vector<SampleInfo>();
        instrument.name.reset();
    }
    m.instruments = std::vector<Instrument>();
    m.song_name.reset();
    m.comment.reset();
}

void free_module(Module* module) {
    if (module == nullptr) return;
    free_module_contents(*module);
    delete module;
}

void ModuleDeleter::operator()(Module* module) const noexcept {
    free_module(module);
}
