// The round trip the converter relies on: a module of any format that loads is folded,
// written as a UNI file with its sample data, and read back by the UNI loader, which must
// give the same record and the same sample bytes. Any difference stops the run.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_module.h"
#include "helpers/module_dump.h"
#include "tunepack/optimize_tracks.h"
#include "tunepack/sample_recorder.h"
#include "uni/uni_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

[[noreturn]] void broken(const std::string& what) {
    std::fprintf(stderr, "UNI round trip: %s\n", what.c_str());
    std::abort();
}

std::FILE* open_memory(const Bytes& bytes) {
    if (bytes.empty()) return std::tmpfile();
    return fmemopen(const_cast<uint8_t*>(bytes.data()), bytes.size(), "rb");
}

ModulePtr load_recorded(const Bytes& bytes) {
    recorder_reset();
    std::FILE* file = open_memory(bytes);
    if (file == nullptr) return nullptr;
    ModulePtr module = load_module_from_file(file);
    std::fclose(file);
    return module;
}

// The recorded samples' bytes as the converter copies them: what the file holds, and zeros
// for the part past its end.
std::vector<Bytes> recorded_data(const Bytes& file) {
    std::vector<Bytes> samples;
    for (uint16_t i = 0; i < recorded_sample_count(); ++i) {
        const RecordedSample sample = recorded_sample(i);
        Bytes data(sample.byte_count, 0);
        for (uint64_t b = 0; b < sample.byte_count && sample.position + b < file.size(); ++b)
            data[b] = file[sample.position + b];
        samples.push_back(std::move(data));
    }
    return samples;
}

// The converter refuses files whose headers claim far more sample data than they hold, so
// the round trip skips them too instead of writing megabytes of padding.
bool sample_data_is_plausible(std::size_t file_size) {
    uint64_t total = 0;
    for (uint16_t i = 0; i < recorded_sample_count(); ++i) total += recorded_sample(i).byte_count;
    return total <= file_size + 65536;
}

// The UNI format stores an empty text and a missing one alike.
void drop_empty(Text& text) {
    if (text != nullptr && text[0] == '\0') text.reset();
}
void drop_empty_texts(Module& m) {
    drop_empty(m.song_name);
    drop_empty(m.format_name);
    drop_empty(m.comment);
    for (Instrument& instrument : m.instruments) {
        drop_empty(instrument.name);
        for (SampleInfo& sample : instrument.samples) {
            if (sample.name != nullptr && sample.name[0] == '\0') {
                std::free(sample.name);
                sample.name = nullptr;
            }
        }
    }
}

Bytes write_uni_file(const Module& module, const std::vector<Bytes>& samples) {
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&buffer, &size);
    if (out == nullptr) broken("no memory stream");
    bool written = write_uni(out, module);
    for (const Bytes& data : samples)
        written = written && std::fwrite(data.data(), 1, data.size(), out) == data.size();
    std::fclose(out);
    Bytes file(buffer, buffer + size);
    std::free(buffer);
    if (!written) broken("the writer failed");
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz_register_loaders_once();
    sample_store_bind(recorder_store());
    const Bytes input(data, data + size);
    ModulePtr source = load_recorded(input);
    if (source == nullptr || !sample_data_is_plausible(size)) return 0;
    const std::vector<Bytes> samples = recorded_data(input);
    optimize_tracks(*source, nullptr);
    drop_empty_texts(*source);

    const Bytes uni = write_uni_file(*source, samples);
    ModulePtr again = load_recorded(uni);
    if (again == nullptr)
        broken(std::string("the UNI file does not load: ") + (last_error ? last_error : "(null)"));
    const std::string expected = module_dump(*source);
    const std::string got = module_dump(*again);
    if (got != expected)
        broken("another record came back\nwritten:\n" + expected + "read:\n" + got);
    if (recorded_data(uni) != samples) broken("other sample data came back");
    return 0;
}
