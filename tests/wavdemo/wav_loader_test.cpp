// The WAV loader: which files it takes and what it hands the driver, which it refuses and
// with what text, and what stays allocated. A stand-in driver records every sample load;
// the real drivers' sample stores take the file that ends early and the corpus files.
#include "wavdemo/wav_loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "drivers/gus.h"
#include "drivers/gus_machine.h"
#include "drivers/sb.h"
#include "fixtures/wav_writer.h"
#include "helpers/test_files.h"
#include "modlib/error_texts.h"
#include "sound/driver.h"
#include "sound/mixer_slots.h"
#include "sound/sample_reader.h"
#include "sound/sound_machine.h"

namespace {

// --- A driver that records what it is asked to load ------------------------------------------

struct LoadCall {
    int32_t position;  // where the file stood
    uint32_t length;
    uint32_t loop_start;
    uint32_t loop_end;
    uint16_t flags;
    std::vector<uint8_t> data;  // the samples as the sample reader yields them, unconverted
};

struct Recorded {
    std::vector<LoadCall> loads;
    std::vector<int16_t> unloads;
    const char* refusal = nullptr;  // set: sample_load fails with this text
    int16_t next_handle = 3;
};

Recorded recorded;

int16_t recording_load(int16_t file, uint32_t length, uint32_t loop_start, uint32_t loop_end,
                       uint16_t flags) {
    LoadCall call{file_tell(file), length, loop_start, loop_end, flags, {}};
    const uint32_t bytes = std::min<uint32_t>(length * ((flags & SAMPLE_16BIT) ? 2 : 1), 1 << 20);
    call.data.resize(bytes);
    sample_reader_init(file, flags, flags);
    sample_reader_read(call.data.data(), bytes);
    recorded.loads.push_back(std::move(call));
    if (recorded.refusal != nullptr) {
        last_error = recorded.refusal;
        return -1;
    }
    return recorded.next_handle++;
}

void recording_unload(int16_t handle) {
    recorded.unloads.push_back(handle);
}

int16_t succeed() {
    return 1;
}
void nothing() {}

SoundDriver recording_driver = {nullptr, "recorder",     "records sample loads",
                                succeed, recording_load, recording_unload,
                                succeed, nothing,        nothing,
                                nothing, nothing};

class WavLoader : public ::testing::Test {
  protected:
    WavLoader() : pc_(without_ems(emu::test_config())) {
        recorded = Recorded{};
        current_driver = &recording_driver;
        last_error = nullptr;
    }
    ~WavLoader() override { current_driver = nullptr; }

    // Loads the bytes as a file of their own and closes it.
    SampleInfo* load(const std::vector<uint8_t>& bytes) {
        std::string path = files_.write("effect.wav", bytes).string();
        return wav_load(path.c_str());
    }

    SoundMachine pc_;
    TempDir files_;
};

std::vector<uint8_t> ramp(size_t count) {
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
    return bytes;
}

WavFile mono(uint16_t bits, std::vector<uint8_t> data) {
    WavFile file;
    file.bits = bits;
    file.data = std::move(data);
    return file;
}

// --- Files it takes ------------------------------------------------------------------------

struct TakenCase {
    const char* what;
    WavFile file;
    uint32_t length;
    uint16_t flags;
    int32_t data_at;  // file offset of the first sample byte
};

std::vector<TakenCase> taken_cases() {
    std::vector<TakenCase> cases;
    cases.push_back({"8-bit, 20000 bytes", mono(8, ramp(20000)), 20000, 0, 44});
    cases.push_back({"16-bit, 20000 bytes", mono(16, ramp(20000)), 10000, 5, 44});
    WavFile extended = mono(16, ramp(300));
    extended.format_extra = {0, 0};  // the 18-byte format chunk of many writers
    cases.push_back({"format chunk of 18 bytes", extended, 150, 5, 46});
    WavFile no_channels = mono(8, ramp(100));
    no_channels.channels = 0;
    cases.push_back({"channel count 0", no_channels, 100, 0, 44});
    WavFile odd = mono(16, ramp(2001));
    cases.push_back({"16-bit with an odd byte count", odd, 1000, 5, 44});
    // Only a block align of 2 means 16-bit; the bits field is not asked.
    WavFile wide = mono(16, ramp(64));
    wide.block_align = 4;
    cases.push_back({"block align 4", wide, 64, 0, 44});
    WavFile narrow = mono(16, ramp(64));
    narrow.block_align = 1;
    cases.push_back({"16 bits but block align 1", narrow, 64, 0, 44});
    WavFile trailing = mono(8, ramp(10));
    trailing.chunks_after_data = {{"LIST", ramp(30)}};
    cases.push_back({"a chunk after the data", trailing, 10, 0, 44});
    // Chunks between the format and the data are stepped over, whatever they are called;
    // an odd-sized one is followed by its pad byte.
    WavFile listed = mono(8, ramp(100));
    listed.chunks_before_data = {{"LIST", ramp(26)}};
    cases.push_back({"a list chunk before the data", listed, 100, 0, 44 + 8 + 26});
    WavFile fact = mono(16, ramp(100));
    fact.chunks_before_data = {{"fact", {50, 0, 0, 0}}, {"cue ", ramp(7)}};
    cases.push_back({"a fact and an odd-sized chunk", fact, 50, 5, 44 + 12 + 16});
    WavFile extended_fact = mono(8, ramp(40));
    extended_fact.format_extra = {0, 0};
    extended_fact.chunks_before_data = {{"fact", {40, 0, 0, 0}}};
    cases.push_back({"18-byte format, then fact", extended_fact, 40, 0, 46 + 12});
    return cases;
}

TEST_F(WavLoader, TakesMonoPcmAndHandsItsDataToTheDriver) {
    for (const TakenCase& c : taken_cases()) {
        SCOPED_TRACE(c.what);
        recorded.loads.clear();
        const std::vector<uint8_t> bytes = write_wav(c.file);
        SampleInfo* sample = load(bytes);
        ASSERT_NE(sample, nullptr) << last_error;
        EXPECT_EQ(sample->length, c.length);
        EXPECT_EQ(sample->flags, c.flags);
        EXPECT_EQ(sample->c2spd, 8192);
        EXPECT_EQ(sample->volume, 64);
        EXPECT_EQ(sample->transpose, 0);
        EXPECT_EQ(sample->panning, 0);
        EXPECT_EQ(sample->loop_start, 0u);
        EXPECT_EQ(sample->loop_end, 0u);
        EXPECT_EQ(sample->seek_position, 0u);
        EXPECT_EQ(sample->name, nullptr);
        EXPECT_EQ(sample->handle, recorded.next_handle - 1);

        ASSERT_EQ(recorded.loads.size(), 1u);
        const LoadCall& call = recorded.loads[0];
        EXPECT_EQ(call.position, c.data_at);
        EXPECT_EQ(call.length, c.length);
        EXPECT_EQ(call.loop_start, 0u);
        EXPECT_EQ(call.loop_end, c.length);
        EXPECT_EQ(call.flags, c.flags);
        const size_t data_bytes = c.length * ((c.flags & SAMPLE_16BIT) ? 2u : 1u);
        EXPECT_EQ(call.data, std::vector<uint8_t>(bytes.begin() + c.data_at,
                                                  bytes.begin() + c.data_at + data_bytes));
        wav_free(sample);
    }
}

// --- Files it refuses ----------------------------------------------------------------------

struct RefusedCase {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* text;
};

std::vector<uint8_t> with_bytes(std::vector<uint8_t> bytes, size_t at, const char* text) {
    std::copy(text, text + 4, bytes.begin() + static_cast<std::ptrdiff_t>(at));
    return bytes;
}

std::vector<RefusedCase> refused_cases() {
    const std::vector<uint8_t> good = write_wav(mono(8, ramp(100)));
    std::vector<RefusedCase> cases;
    WavFile stereo = mono(16, ramp(400));
    stereo.channels = 2;
    cases.push_back({"stereo", write_wav(stereo), WAV_NOT_MONO_TEXT});
    WavFile stereo_fact = stereo;
    stereo_fact.chunks_before_data = {{"fact", {100, 0, 0, 0}}};
    cases.push_back({"stereo with a fact chunk", write_wav(stereo_fact), WAV_NOT_MONO_TEXT});
    WavFile adpcm = mono(8, ramp(100));
    adpcm.format_tag = 2;
    cases.push_back({"compressed (format tag 2)", write_wav(adpcm), WAV_NOT_WAV_TEXT});
    WavFile no_data = mono(8, {});
    no_data.chunks_before_data = {{"LIST", ramp(20)}};
    std::vector<uint8_t> no_data_bytes = write_wav(no_data);
    no_data_bytes.resize(36 + 8 + 20);  // the file ends with the list chunk
    cases.push_back({"no data chunk after the others", no_data_bytes, WAV_NOT_WAV_TEXT});
    // A chunk size that, taken as a signed offset, would seek back onto its own header.
    WavFile looping = mono(8, ramp(10));
    looping.chunks_before_data = {{"junk", {}}};
    std::vector<uint8_t> looping_bytes = write_wav(looping);
    for (size_t i = 40; i < 44; ++i) looping_bytes[i] = i == 40 ? 0xF8 : 0xFF;
    cases.push_back({"a chunk size of 2^32 - 8", looping_bytes, WAV_NOT_WAV_TEXT});
    WavFile huge = mono(8, ramp(10));
    huge.chunks_before_data = {{"junk", {}}};
    std::vector<uint8_t> huge_bytes = write_wav(huge);
    huge_bytes[43] = 0x7F;
    cases.push_back({"a chunk larger than the file", huge_bytes, WAV_NOT_WAV_TEXT});
    cases.push_back({"no RIFF", with_bytes(good, 0, "RIFX"), WAV_NOT_WAV_TEXT});
    cases.push_back({"no WAVE", with_bytes(good, 8, "AVI "), WAV_NOT_WAV_TEXT});
    cases.push_back({"no fmt", with_bytes(good, 12, "fmt_"), WAV_NOT_WAV_TEXT});
    cases.push_back({"shorter than the header",
                     std::vector<uint8_t>(good.begin(), good.begin() + 35), WAV_NOT_WAV_TEXT});
    cases.push_back({"empty", {}, WAV_NOT_WAV_TEXT});
    cases.push_back({"ends inside the data chunk's size",
                     std::vector<uint8_t>(good.begin(), good.begin() + 42), WAV_NOT_WAV_TEXT});
    // The channel count is judged once "data" is found, before its size is read.
    const std::vector<uint8_t> stereo_bytes = write_wav(stereo);
    cases.push_back({"stereo, ending inside the data chunk's size",
                     std::vector<uint8_t>(stereo_bytes.begin(), stereo_bytes.begin() + 42),
                     WAV_NOT_MONO_TEXT});
    // A format size that points past the end of the file finds no data chunk.
    std::vector<uint8_t> far = good;
    far[19] = 0x40;
    cases.push_back({"format chunk past the end", far, WAV_NOT_WAV_TEXT});
    // Smaller than its own standard fields.
    std::vector<uint8_t> small = good;
    small[16] = 8;
    cases.push_back({"format chunk of 8 bytes", small, WAV_NOT_WAV_TEXT});
    return cases;
}

TEST_F(WavLoader, RefusesWithItsTextsAndLoadsNothing) {
    for (const RefusedCase& c : refused_cases()) {
        SCOPED_TRACE(c.what);
        last_error = nullptr;
        EXPECT_EQ(load(c.bytes), nullptr);
        EXPECT_STREQ(last_error, c.text);
        EXPECT_TRUE(recorded.loads.empty());
    }
}

TEST_F(WavLoader, MissingFile) {
    EXPECT_EQ(wav_load((files_.path() / "b1.wav").c_str()), nullptr);
    EXPECT_STREQ(last_error, "Couldn't open wav file");
    EXPECT_TRUE(recorded.loads.empty());
}

TEST_F(WavLoader, DriverRefusalPassesItsTextOn) {
    recorded.refusal = ERROR_TEXTS[ERROR_SAMPLE_TOO_BIG];
    EXPECT_EQ(load(write_wav(mono(8, ramp(100)))), nullptr);
    EXPECT_STREQ(last_error, "Sample too big, out of memory");
    EXPECT_EQ(recorded.loads.size(), 1u);
    EXPECT_TRUE(recorded.unloads.empty());  // the record is freed; nothing was loaded
}

TEST_F(WavLoader, FreeGivesTheHandleBack) {
    SampleInfo* sample = load(write_wav(mono(8, ramp(10))));
    ASSERT_NE(sample, nullptr);
    const int16_t handle = sample->handle;
    wav_free(sample);
    wav_free(nullptr);
    EXPECT_EQ(recorded.unloads, std::vector<int16_t>{handle});
}

// wav_load closes what it opened (its handle is free again afterwards); wav_load_file leaves
// the file open where the driver stopped reading.
TEST_F(WavLoader, FileHandles) {
    const std::string path = files_.write("effect.wav", write_wav(mono(8, ramp(10)))).string();
    const int16_t probe = file_open(path.c_str());
    file_close(probe);
    wav_free(wav_load(path.c_str()));
    EXPECT_EQ(last_error, nullptr);
    const int16_t file = file_open(path.c_str());
    EXPECT_EQ(file, probe);

    SampleInfo* sample = wav_load_file(file);
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(file_tell(file), 54);
    wav_free(sample);
    file_close(file);
}

// --- Real drivers and real files ------------------------------------------------------------

// A file that ends early still gives an effect of its stated length: the mixer's store holds
// the bytes the file has, then silence.
TEST_F(WavLoader, FileShorterThanItsDataPlaysItsStatedLength) {
    WavFile cut = mono(8, std::vector<uint8_t>(1000, 0xC0));
    cut.stated_data_bytes = 20000;
    current_driver = &driver_sb;
    SampleInfo* sample = load(write_wav(cut));
    ASSERT_NE(sample, nullptr) << last_error;
    EXPECT_EQ(sample->length, 20000u);
    const SampleSlot* slot = slot_of(sample->handle);
    ASSERT_NE(slot, nullptr);
    ASSERT_EQ(slot->kind, SlotKind::memory);
    EXPECT_EQ(slot->length, 20000u);
    std::vector<uint8_t> stored = pc_.bytes_at(FarPtr{slot->segment, 0}, 20000);
    EXPECT_EQ(std::count(stored.begin(), stored.begin() + 1000, 0x40), 1000);  // signed now
    EXPECT_EQ(std::count(stored.begin() + 1000, stored.end(), 0), 19000);
    const int16_t handle = sample->handle;
    wav_free(sample);
    EXPECT_EQ(slot_of(handle), nullptr);
}

// Fuzz finding: a data size near 4 GiB wrapped to a one-paragraph block in the DOS allocator,
// and the mixer then wrote the sample over all of memory.
TEST_F(WavLoader, FuzzFindingDataSizeBeyondMemoryIsRefusedByTheStore) {
    WavFile huge = mono(8, ramp(64));
    huge.stated_data_bytes = 0xFFFFFFFF;
    current_driver = &driver_sb;
    EXPECT_EQ(load(write_wav(huge)), nullptr);
    EXPECT_STREQ(last_error, "Sample too big, out of memory");
    for (int16_t handle = 0; handle < MIXER_SLOT_COUNT; ++handle)
        EXPECT_EQ(slot_of(handle), nullptr) << handle;
}

std::vector<uint8_t> data_of(const std::vector<uint8_t>& bytes) {
    return std::vector<uint8_t>(bytes.begin() + 44, bytes.end());
}

TEST_F(WavLoader, CorpusMonoFilesLoad) {
    const auto eight = corpus_files("wav8");
    const auto sixteen = corpus_files("wav16");
    if (eight.empty() || sixteen.empty()) GTEST_SKIP() << "no corpus";
    for (bool wide : {false, true}) {
        for (const auto& path : wide ? sixteen : eight) {
            SCOPED_TRACE(path.string());
            recorded.loads.clear();
            const std::vector<uint8_t> bytes = read_file(path);
            const uint32_t data_bytes = bytes[40] | bytes[41] << 8 | bytes[42] << 16;
            SampleInfo* sample = wav_load(path.c_str());
            ASSERT_NE(sample, nullptr) << last_error;
            EXPECT_EQ(sample->flags, wide ? 5 : 0);
            EXPECT_EQ(sample->length, wide ? data_bytes / 2 : data_bytes);
            ASSERT_EQ(recorded.loads.size(), 1u);
            std::vector<uint8_t> expected = data_of(bytes);
            expected.resize(recorded.loads[0].data.size(), wide ? 0 : 0x80);
            EXPECT_EQ(recorded.loads[0].data, expected);
            wav_free(sample);
        }
    }
}

TEST_F(WavLoader, CorpusStereoAndAdpcmFilesAreRefused) {
    const auto others = corpus_files("wav_other");
    if (others.empty()) GTEST_SKIP() << "no corpus";
    int stereo = 0;
    int compressed = 0;
    for (const auto& path : others) {
        SCOPED_TRACE(path.string());
        const std::vector<uint8_t> bytes = read_file(path);
        const uint16_t format_tag = static_cast<uint16_t>(bytes[20] | bytes[21] << 8);
        const uint16_t channels = static_cast<uint16_t>(bytes[22] | bytes[23] << 8);
        EXPECT_EQ(wav_load(path.c_str()), nullptr);
        if (format_tag == 1 && channels == 2) {
            ++stereo;
            EXPECT_STREQ(last_error, "Only mono WAV's are supported");
        } else {
            // ADPCM: its format tag says the data are not PCM samples.
            ++compressed;
            EXPECT_STREQ(last_error, "Not a WAV file");
        }
    }
    EXPECT_EQ(stereo, 1);
    EXPECT_EQ(compressed, 1);
    EXPECT_TRUE(recorded.loads.empty());
}

// Into the Ultrasound's memory: the 16-bit samples arrive as they are in the file.
TEST(WavLoaderGus, SixteenBitEffectUploadsToCardMemory) {
    GusMachine pc;
    ASSERT_NE(driver_gus.init(), 0);
    current_driver = &driver_gus;
    TempDir files;
    std::vector<int> values = sine(500, 25, 12000);
    const std::vector<uint8_t> data = wav_bytes16(values);
    const std::string path = files.write("b2.wav", write_wav(mono(16, data))).string();
    SampleInfo* sample = wav_load(path.c_str());
    ASSERT_NE(sample, nullptr) << last_error;
    EXPECT_EQ(sample->length, 500u);
    const int16_t handle = sample->handle;
    EXPECT_EQ(pc.card_bytes(gus_state().sample_address[handle], 1000), data);
    wav_free(sample);
    EXPECT_EQ(gus_state().sample_address[handle], 0u);
    driver_gus.exit();
    current_driver = nullptr;
}

}  // namespace
