// Reads back the PCM WAV files the tests deal with (the machine's output and the effects)
// and measures the sounds in them: where one starts and ends, its pitch and its panning.
#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "helpers/test_files.h"

struct RecordedWav {
    uint32_t rate = 0;
    uint16_t channels = 0;
    uint16_t bits = 0;
    uint32_t stated_data_bytes = 0;
    uint64_t data_bytes_in_file = 0;
    // Full scale is +-1; a mono file has the same values on both sides.
    std::vector<double> left;
    std::vector<double> right;

    [[nodiscard]] double seconds() const { return static_cast<double>(left.size()) / rate; }
    [[nodiscard]] size_t frame_at(double t) const {
        double frame = std::max(0.0, std::round(t * rate));
        return std::min(left.size(), static_cast<size_t>(frame));
    }
};

namespace recorded_wav_detail {

inline uint32_t le(const std::vector<uint8_t>& bytes, size_t at, int width) {
    uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i) value = value << 8 | bytes[at + static_cast<size_t>(i)];
    return value;
}

}  // namespace recorded_wav_detail

// Null unless the file is RIFF WAVE PCM with 8 or 16 bits and one or two channels.
[[nodiscard]] inline std::optional<RecordedWav> read_recorded_wav(
    const std::filesystem::path& path) {
    using recorded_wav_detail::le;
    const std::vector<uint8_t> bytes = read_file(path);
    if (bytes.size() < 12 || std::string(bytes.begin(), bytes.begin() + 4) != "RIFF" ||
        std::string(bytes.begin() + 8, bytes.begin() + 12) != "WAVE")
        return std::nullopt;
    RecordedWav wav;
    size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const std::string id(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                             bytes.begin() + static_cast<std::ptrdiff_t>(at + 4));
        const uint32_t size = le(bytes, at + 4, 4);
        at += 8;
        if (id == "fmt " && size >= 16 && at + 16 <= bytes.size()) {
            if (le(bytes, at, 2) != 1) return std::nullopt;
            wav.channels = static_cast<uint16_t>(le(bytes, at + 2, 2));
            wav.rate = le(bytes, at + 4, 4);
            wav.bits = static_cast<uint16_t>(le(bytes, at + 14, 2));
        } else if (id == "data") {
            wav.stated_data_bytes = size;
            wav.data_bytes_in_file = bytes.size() - at;
            break;
        }
        at += size + (size & 1);
    }
    if ((wav.bits != 8 && wav.bits != 16) || (wav.channels != 1 && wav.channels != 2) ||
        wav.rate == 0 || at > bytes.size())
        return std::nullopt;
    const size_t width = wav.bits / 8u;
    const size_t frame_bytes = width * wav.channels;
    const size_t end = at + std::min<uint64_t>(wav.stated_data_bytes, wav.data_bytes_in_file);
    for (size_t frame = at; frame + frame_bytes <= end; frame += frame_bytes) {
        double sides[2];
        for (size_t side = 0; side < wav.channels; ++side) {
            const size_t where = frame + side * width;
            sides[side] = wav.bits == 8 ? (static_cast<int>(bytes[where]) - 128) / 128.0
                                        : static_cast<int16_t>(le(bytes, where, 2)) / 32768.0;
        }
        wav.left.push_back(sides[0]);
        wav.right.push_back(sides[wav.channels - 1]);
    }
    return wav;
}

// Zero crossings per second of `values[first, last)`, from the first to the last crossing,
// each placed between its two samples by linear interpolation; cycles are half of them.
[[nodiscard]] inline double pitch_of(const std::vector<double>& values, size_t first, size_t last,
                                     double rate) {
    std::vector<double> crossings;
    for (size_t i = first + 1; i < last; ++i) {
        if ((values[i - 1] < 0) == (values[i] < 0)) continue;
        const double step = values[i] - values[i - 1];
        crossings.push_back(static_cast<double>(i - 1) - values[i - 1] / step);
    }
    if (crossings.size() < 3) return 0;
    const double span = (crossings.back() - crossings.front()) / rate;
    return static_cast<double>(crossings.size() - 1) / 2 / span;
}

[[nodiscard]] inline double rms_of(const std::vector<double>& values, size_t first, size_t last) {
    double sum = 0;
    for (size_t i = first; i < last; ++i) sum += values[i] * values[i];
    return last > first ? std::sqrt(sum / static_cast<double>(last - first)) : 0;
}

struct HeardSound {
    double onset = 0;        // s from the start of the file
    double length = 0;       // s until it falls silent
    double pitch = 0;        // Hz, on the louder side
    double right_share = 0;  // right level / (left + right), over the measuring window
};

// The first sound to start in [from, to): heard from the first frame above a trace of full
// scale, to the last above a tenth of its peak within `longest` s (the quietest part of a fade
// is lost in 8-bit output; measured the same way, an effect file and its playback agree).
// Its pitch and panning are taken from 50 ms to 250 ms after its onset, clear of its attack.
[[nodiscard]] inline std::optional<HeardSound> hear_sound(const RecordedWav& wav, double from,
                                                          double to, double longest) {
    constexpr double TRACE = 0.004;
    auto level = [&wav](size_t i) {
        return std::max(std::abs(wav.left[i]), std::abs(wav.right[i]));
    };
    size_t onset = wav.frame_at(from);
    const size_t latest = wav.frame_at(to);
    while (onset < latest && level(onset) <= TRACE) ++onset;
    if (onset >= latest) return std::nullopt;
    const size_t stop = wav.frame_at(static_cast<double>(onset) / wav.rate + longest);
    double peak = 0;
    for (size_t i = onset; i < stop; ++i) peak = std::max(peak, level(i));
    size_t end = stop;
    while (end > onset && level(end - 1) <= std::max(TRACE, 0.1 * peak)) --end;

    HeardSound sound;
    sound.onset = static_cast<double>(onset) / wav.rate;
    sound.length = static_cast<double>(end - onset) / wav.rate;
    const size_t first = wav.frame_at(sound.onset + 0.05);
    const size_t last = wav.frame_at(sound.onset + 0.25);
    const double left = rms_of(wav.left, first, last);
    const double right = rms_of(wav.right, first, last);
    sound.pitch = pitch_of(left >= right ? wav.left : wav.right, first, last, wav.rate);
    sound.right_share = left + right > 0 ? right / (left + right) : 0;
    return sound;
}
