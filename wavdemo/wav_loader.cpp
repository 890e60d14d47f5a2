#include "wavdemo/wav_loader.h"

#include <new>

#include "modlib/byte_order.h"
#include "modlib/error_texts.h"
#include "platform/platform.h"
#include "sound/driver.h"

const char* const WAV_CANNOT_OPEN_TEXT = "Couldn't open wav file";
const char* const WAV_NOT_WAV_TEXT = "Not a WAV file";
const char* const WAV_NOT_MONO_TEXT = "Only mono WAV's are supported";
const char* const WAV_OUT_OF_MEMORY_TEXT = "Out of memory";

namespace {

// The fixed part of the file up to the end of the format chunk's standard fields.
constexpr uint16_t HEADER_BYTES = 36;
constexpr uint16_t RIFF_AT = 0;
constexpr uint16_t WAVE_AT = 8;
constexpr uint16_t FMT_AT = 12;
constexpr uint16_t FORMAT_SIZE_AT = 16;  // u32: bytes of the format chunk, at least 16
constexpr uint16_t FORMAT_TAG_AT = 20;   // u16: 1 for PCM; compressed data is not read
constexpr uint16_t CHANNELS_AT = 22;     // u16: 0 or 1 accepted
constexpr uint16_t BLOCK_ALIGN_AT = 32;  // u16: 2 means 16-bit samples
constexpr uint32_t STANDARD_FORMAT_BYTES = 16;
constexpr uint16_t FORMAT_PCM = 1;
constexpr uint16_t TAG_BYTES = 4;
constexpr uint16_t SIZE_BYTES = 4;
constexpr int32_t LARGEST_POSITION = 0x7FFFFFFF;  // what a seek can reach

constexpr uint16_t EFFECT_C2SPD = 8192;
constexpr uint8_t EFFECT_VOLUME = 64;
constexpr uint16_t FLAGS_16BIT = SAMPLE_16BIT | SAMPLE_SIGNED;

struct WavHeader {
    uint32_t format_bytes;
    uint16_t channels;
    uint16_t block_align;
};

bool tag_is(const uint8_t* bytes, const char* tag) {
    for (int i = 0; i < 4; ++i) {
        if (bytes[i] != static_cast<uint8_t>(tag[i])) return false;
    }
    return true;
}

bool read_exactly(int16_t file, uint8_t* buffer, uint16_t count) {
    return file_read(file, buffer, count) == count;
}

// A short file counts as a header that does not match, and so does a format chunk too small
// for its own fields or holding anything but PCM samples.
bool read_header(int16_t file, WavHeader& header) {
    uint8_t bytes[HEADER_BYTES];
    if (!read_exactly(file, bytes, HEADER_BYTES)) return false;
    if (!tag_is(bytes + RIFF_AT, "RIFF") || !tag_is(bytes + WAVE_AT, "WAVE") ||
        !tag_is(bytes + FMT_AT, "fmt ")) {
        return false;
    }
    header.format_bytes = stored_le32(bytes + FORMAT_SIZE_AT);
    header.channels = stored_le16(bytes + CHANNELS_AT);
    header.block_align = stored_le16(bytes + BLOCK_ALIGN_AT);
    return header.format_bytes >= STANDARD_FORMAT_BYTES &&
           stored_le16(bytes + FORMAT_TAG_AT) == FORMAT_PCM;
}

// Moves past `bytes` of chunk data from where the file stands, with RIFF's pad byte after
// an odd size. The target is computed from the start, so a huge size can never turn into a
// backward seek; false when it lies beyond what a seek reaches.
bool skip_chunk_data(int16_t file, uint32_t bytes) {
    int32_t here = file_tell(file);
    if (here < 0) return false;
    uint64_t target = static_cast<uint64_t>(here) + bytes + (bytes & 1);
    if (target > static_cast<uint64_t>(LARGEST_POSITION)) return false;
    return file_seek(file, static_cast<int32_t>(target), SeekFrom::start) >= 0;
}

bool read_size(int16_t file, uint32_t& bytes) {
    uint8_t size[SIZE_BYTES];
    if (!read_exactly(file, size, SIZE_BYTES)) return false;
    bytes = stored_le32(size);
    return true;
}

// Steps over the chunks between the format chunk and the data chunk ("fact", "LIST", ...),
// whatever they are called. True with the file right after the "data" tag; false when the
// file ends first.
bool find_data_chunk(int16_t file) {
    while (true) {
        uint8_t tag[TAG_BYTES];
        if (!read_exactly(file, tag, TAG_BYTES)) return false;
        if (tag_is(tag, "data")) return true;
        uint32_t bytes = 0;
        if (!read_size(file, bytes) || !skip_chunk_data(file, bytes)) return false;
    }
}

SampleInfo* fail(const char* text) {
    last_error = text;
    return nullptr;
}

}  // namespace

SampleInfo* wav_load(const char* name) {
    int16_t file = file_open(name);
    if (file < 0) return fail(WAV_CANNOT_OPEN_TEXT);
    SampleInfo* sample = wav_load_file(file);
    file_close(file);
    return sample;
}

SampleInfo* wav_load_file(int16_t file) {
    WavHeader header{};
    uint32_t data_bytes = 0;
    if (!read_header(file, header) ||
        !skip_chunk_data(file, header.format_bytes - STANDARD_FORMAT_BYTES) ||
        !find_data_chunk(file)) {
        return fail(WAV_NOT_WAV_TEXT);
    }
    // The channel count is judged before the data chunk's size is read, so a stereo file
    // that ends inside the size is refused as stereo.
    if (header.channels > 1) return fail(WAV_NOT_MONO_TEXT);
    if (!read_size(file, data_bytes)) return fail(WAV_NOT_WAV_TEXT);

    SampleInfo* sample = new (std::nothrow) SampleInfo{};
    if (sample == nullptr) return fail(WAV_OUT_OF_MEMORY_TEXT);
    sample->c2spd = EFFECT_C2SPD;
    sample->volume = EFFECT_VOLUME;
    sample->length = data_bytes;
    if (header.block_align == 2) {
        sample->flags = FLAGS_16BIT;
        sample->length = data_bytes / 2;
    }
    // The sample data starts right after the data chunk's size, where the file now stands;
    // the driver reads it from there (silence past the end of a short file).
    sample->handle = driver_sample_load(file, sample->length, 0, sample->length, sample->flags);
    if (sample->handle < 0) {
        delete sample;
        return nullptr;
    }
    return sample;
}

void wav_free(SampleInfo* sample) {
    if (sample == nullptr) return;
    driver_sample_unload(sample->handle);
    delete sample;
}
