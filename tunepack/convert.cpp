#include "tunepack/convert.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "modlib/loader.h"
#include "modlib/program_frame.h"
#include "tunepack/optimize_tracks.h"
#include "tunepack/output_file.h"
#include "tunepack/sample_copy.h"
#include "tunepack/sample_recorder.h"
#include "uni/uni_writer.h"

namespace {

bool report(const char* text) {
    std::printf("TunePack Error: %s\n", text_or_null(text));
    return false;
}

// The sample whose data was recorded as number `index`: the hand-over takes the samples
// with data in instrument order.
void describe_sample(const Module& m, uint16_t index, char* out, std::size_t size) {
    uint16_t seen = 0;
    for (std::size_t i = 0; i < m.instruments.size(); ++i) {
        const Instrument& instrument = m.instruments[i];
        for (std::size_t s = 0; s < instrument.samples.size(); ++s) {
            const SampleInfo& sample = instrument.samples[s];
            if (sample.length == 0 || seen++ != index) continue;
            const char* name = sample.name != nullptr ? sample.name : instrument.name.get();
            std::snprintf(out, size, "instrument %zu, sample %zu (%s)", i + 1, s + 1,
                          text_or_null(name));
            return;
        }
    }
    std::snprintf(out, size, "sample %u", index + 1u);
}

void warn_missing(const Module& m, uint16_t index, uint32_t missing) {
    char sample[160];
    describe_sample(m, index, sample, sizeof sample);
    std::fflush(stdout);
    std::fprintf(stderr, "TunePack Warning: %s lacks %u bytes of data, written as zeros\n", sample,
                 missing);
}

bool copy_samples(const Module& m, std::FILE* input, std::FILE* output) {
    for (uint16_t i = 0; i < recorded_sample_count(); ++i) {
        const RecordedSample sample = recorded_sample(i);
        std::fseek(input, static_cast<long>(sample.position), SEEK_SET);
        const CopyResult copied = copy_sample_data(input, output, sample.byte_count);
        if (!copied.written) return false;
        if (copied.missing > 0) warn_missing(m, i, copied.missing);
    }
    return true;
}

// Zero padding stands in for the tail of a file that was cut short. A damaged header can
// claim gigabytes that were never there; padding those would only fill the disk, so more
// missing data than both the file itself and MISSING_DATA_ALLOWANCE is refused.
constexpr uint64_t MISSING_DATA_ALLOWANCE = 16u << 20;

bool missing_data_is_plausible(std::FILE* input) {
    if (std::fseek(input, 0, SEEK_END) != 0) return false;
    const long end = std::ftell(input);
    if (end < 0) return false;
    const auto size = static_cast<uint64_t>(end);
    uint64_t missing = 0;
    for (uint16_t i = 0; i < recorded_sample_count(); ++i) {
        const RecordedSample sample = recorded_sample(i);
        const uint64_t sample_end = uint64_t{sample.position} + sample.byte_count;
        if (sample_end > size) missing += sample_end - std::max<uint64_t>(sample.position, size);
    }
    return missing <= std::max(size, MISSING_DATA_ALLOWANCE);
}

bool write_module(Module& m, std::FILE* input, OutputFile& output) {
    optimize_tracks(m, stdout);
    if (!write_uni(output.file(), m)) return report(ERROR_WRITING_OUTPUT);
    std::printf("Writing samples.. ");
    if (!copy_samples(m, input, output.file()) || !output.commit()) {
        std::printf("\n");
        return report(ERROR_WRITING_OUTPUT);
    }
    std::printf("Done.\n");
    return true;
}

}  // namespace

bool convert_file(const char* input_name) {
    std::printf("In file : %s\n", input_name);
    recorder_reset();
    InputFile input = open_input(input_name);
    if (input == nullptr) return report(ERROR_OPENING_INPUT);

    const std::string name = output_name(input_name);
    std::printf("Out file: %s\n", name.c_str());
    OutputFile output;
    if (!output.open(name, input.get())) return report(ERROR_OPENING_OUTPUT);

    ModulePtr module = load_module_from_file(input.get());
    if (module == nullptr) return report(last_error);
    print_song_names(*module);
    if (!missing_data_is_plausible(input.get()))
        return report(ERROR_TEXTS[ERROR_LOADING_SAMPLEINFO]);
    return write_module(*module, input.get(), output);
}
