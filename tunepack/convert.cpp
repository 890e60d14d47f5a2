/*
 * Converts one module at a time: the input is loaded through a reader, its tracks are optimised
 * and written, and the sample data is then copied directly from the input file. Loading leaves
 * only the position and size of each sample in the recorder, which is shared between conversions,
 * so it is reset for each input and the same reader stays open until the copy ends. The output is
 * committed only once everything has been written. Finished outputs are remembered by device and
 * inode, so a later input in the same run cannot replace one.
 */
#include "tunepack/convert.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "modlib/loader.h"
#include "modlib/program_frame.h"
#include "tunepack/output_file.h"
#include "tunepack/sample_copy.h"
#include "tunepack/sample_recorder.h"
#include "uni/uni_writer.h"

namespace {

constexpr const char* PROGRAM = "TunePack";

// The fixed error line on standard output, then the file and the reason on standard error.
bool report(const char* text, const char* what, const char* file, const std::string& reason) {
    std::printf("TunePack Error: %s\n", text_or_null(text));
    print_file_problem(PROGRAM, what, file, reason);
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
            // Empty samples are skipped before the counter moves, because they were never
            // recorded. With lengths 100, 0 and 50, index 1 is the third sample.
            if (sample.length == 0 || seen++ != index) continue;
            const char* name = sample.name != nullptr ? sample.name : instrument.name.get();
            std::snprintf(out, size, "instrument %zu, sample %zu (%s)", i + 1, s + 1,
                          visible_text(text_or_null(name)).c_str());
            return;
        }
    }
    std::snprintf(out, size, "sample %u", index + 1u);
}

void warn_missing(const Module& m, uint16_t index, uint32_t missing) {
    char sample[160];
    describe_sample(m, index, sample, sizeof sample);
    // Pushes out the buffered progress text first, so that the warning appears after it when both
    // streams share a terminal.
    std::fflush(stdout);
    std::fprintf(stderr, "TunePack Warning: %s lacks %u bytes of data, written as zeros\n", sample,
                 missing);
}

// Samples go out in recorded order. Missing input only causes a warning; false means that writing
// failed, and the caller then reads errno.
bool copy_samples(const Module& m, ByteReader& input, std::FILE* output) {
    for (uint16_t i = 0; i < recorded_sample_count(); ++i) {
        const RecordedSample sample = recorded_sample(i);
        // Data beyond the end of the file copies as missing.
        (void)input.seek(std::min(sample.position, input.size()));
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

bool missing_data_is_plausible(const ByteReader& input) {
    const uint64_t size = input.size();
    uint64_t missing = 0;
    for (uint16_t i = 0; i < recorded_sample_count(); ++i) {
        const RecordedSample sample = recorded_sample(i);
        // Added in 64 bits, so large header values do not wrap. In a file of 1000 bytes, a sample
        // of 300 at 900 ends at 1200 and lacks 200; one at 5000 lacks all 300, as counting starts
        // at the later of its position and the file's end.
        const uint64_t sample_end = uint64_t{sample.position} + sample.byte_count;
        if (sample_end > size) missing += sample_end - std::max<uint64_t>(sample.position, size);
    }
    return missing <= std::max(size, MISSING_DATA_ALLOWANCE);
}

bool write_module(Module& m, ByteReader& input, OutputFile& output, const std::string& name,
                  const ConvertSettings& settings) {
    std::FILE* report_to = settings.quiet ? nullptr : stdout;
    optimize_tracks(m, report_to, settings.progress);
    if (!write_uni(output.file(), m)) {
        // errno is saved before report prints anything, since output calls may change it.
        const std::string reason = std::strerror(errno);
        return report(ERROR_WRITING_OUTPUT, "cannot write", name.c_str(), reason);
    }
    if (!settings.quiet) std::printf("Writing samples.. ");
    const bool copied = copy_samples(m, input, output.file());
    const std::string copy_reason = copied ? "" : std::strerror(errno);
    // A failed copy skips the commit. The reason then comes from errno, whereas a failed commit is
    // explained by the output file itself.
    if (!copied || !output.commit()) {
        if (!settings.quiet) std::printf("\n");
        return report(ERROR_WRITING_OUTPUT, "cannot write", name.c_str(),
                      copied ? output.problem() : copy_reason);
    }
    if (!settings.quiet) std::printf("Done.\n");
    return true;
}

bool same_file(const struct stat& status, dev_t device, ino_t inode) {
    return status.st_dev == device && status.st_ino == inode;
}

}  // namespace

// Compares file identity, not names, so another spelling or a link to an earlier output is also
// found. The pointer refers into written_ and is valid only until remember adds an entry.
const Converter::Written* Converter::written_before(const std::string& output) const {
    if (written_.empty()) return nullptr;
    struct stat status {};
    if (stat(output.c_str(), &status) != 0) return nullptr;
    for (const Written& written : written_) {
        if (same_file(status, written.device, written.inode)) return &written;
    }
    return nullptr;
}

// Runs after the commit, so the identity stored is that of the finished file.
void Converter::remember(const std::string& output, const char* input_name) {
    struct stat status {};
    if (stat(output.c_str(), &status) == 0)
        written_.push_back(Written{status.st_dev, status.st_ino, input_name});
}

bool Converter::convert(const char* input_name) {
    const bool quiet = settings_.quiet;
    if (!quiet) std::printf("In file : %s\n", visible_text(input_name).c_str());
    // Without this, samples recorded for the previous input would be counted and copied again.
    recorder_reset();
    const OpenedInput input = open_input(input_name);
    if (input.file == nullptr)
        return report(ERROR_OPENING_INPUT, "cannot read", input_name, input.problem);

    const std::string name = output_name(input_name, settings_.output_folder);
    if (!quiet) std::printf("Out file: %s\n", visible_text(name.c_str()).c_str());
    // Checked before the output is opened, so the earlier result is left untouched.
    if (const Written* earlier = written_before(name)) {
        return report(
            ERROR_OPENING_OUTPUT, "cannot write", name.c_str(),
            "already written from " + visible_text(earlier->input_name.c_str()) + " in this run");
    }
    OutputFile output;
    if (!output.open(name, input.file.get()))
        return report(ERROR_OPENING_OUTPUT, "cannot write", name.c_str(), output.problem());

    // The samples are copied through the reader the load used, from the window it last read.
    ByteReader reader(input.file.get());
    ModulePtr module = load_module_from_reader(reader);
    if (module == nullptr) return report(last_error, "cannot convert", input_name, "");
    if (!quiet) print_song_names(*module);
    // Comes before write_module, so an implausible file is refused before any of its padding is
    // written.
    if (!missing_data_is_plausible(reader))
        return report(ERROR_TEXTS[ERROR_LOADING_SAMPLEINFO], "cannot convert", input_name, "");
    if (!write_module(*module, reader, output, name, settings_)) return false;
    remember(name, input_name);
    return true;
}
