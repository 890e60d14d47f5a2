/*
 * Supplies the notes and waves of a small generated tune and writes finished files to disk. Notes
 * come from two short tables indexed by row and variation, so the same arguments give the same
 * note. The file writer stops at the first failure and leaves the files written before it in
 * place.
 */
#include "helpers/demo_songs.h"

#include <cmath>
#include <cstdio>
#include <fstream>

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr uint8_t MELODY[8] = {48, 51, 53, 55, 58, 55, 53, 51};
constexpr uint8_t BASS[4] = {36, 36, 43, 41};

}  // namespace

DemoNote demo_note(int channel, int row, int variation) {
    // Row 12 with variation 6 gives index (3 + 6) % 8 = 1, which is note 51.
    if (channel == 0 && row % 4 == 0) return {MELODY[(row / 4 + variation) % 8], 1};
    if (channel == 1 && row % 8 == 0) return {BASS[(row / 8 + variation) % 4], 2};
    return {};
}

std::vector<uint8_t> demo_wave(DemoWave wave, std::size_t length) {
    std::vector<uint8_t> data(length);
    for (std::size_t i = 0; i < length; ++i) {
        const double phase = static_cast<double>(i) / static_cast<double>(length);
        const double value =
            wave == DemoWave::SQUARE ? (phase < 0.5 ? 0.5 : -0.5) : 0.8 * std::sin(2 * PI * phase);
        // Rounding is away from zero at a half: -0.5 * 127 = -63.5 becomes -64, stored as the byte
        // 192.
        data[i] = static_cast<uint8_t>(static_cast<int8_t>(std::lround(value * 127)));
    }
    return data;
}

namespace {

bool write_demo_file(const char* program, const std::filesystem::path& path,
                     const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    // Closing first flushes the buffer, so a failed open, write or flush shows in this one test.
    if (!out) {
        std::fprintf(stderr, "%s: cannot write %s\n", program, path.c_str());
        return false;
    }
    std::printf("Wrote %s (%zu bytes)\n", path.c_str(), bytes.size());
    return true;
}

}  // namespace

int write_demo_files(const char* program, int argc, char** argv,
                     const std::vector<DemoFile>& files) {
    const std::filesystem::path folder = argc > 1 ? argv[1] : ".";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    for (const DemoFile& file : files) {
        if (!write_demo_file(program, folder / file.name, file.bytes)) return 1;
    }
    return 0;
}
