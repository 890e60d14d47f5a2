#include "oracle/module_layout.h"

#include <array>

namespace {

constexpr size_t S3M_ORDER_COUNT = 32;
constexpr size_t S3M_CHANNEL_SETTINGS = 64;
constexpr size_t S3M_ORDERS = 96;
constexpr uint8_t S3M_SKIP_MARKER = 254;
constexpr uint8_t S3M_CHANNEL_COUNT = 32;
constexpr uint8_t S3M_SETTING_COUNT = 16;

// Positions count the order entries that are neither skip nor end markers.
std::vector<int> s3m_positions(const std::vector<uint8_t>& file) {
    const size_t count = file[S3M_ORDER_COUNT] | file[S3M_ORDER_COUNT + 1] << 8;
    std::vector<int> positions;
    int next = 0;
    for (size_t i = 0; i < count && S3M_ORDERS + i < file.size(); ++i) {
        positions.push_back(file[S3M_ORDERS + i] < S3M_SKIP_MARKER ? next++ : -1);
    }
    return positions;
}

// Module channel c stands for the c-th channel setting in use, counted from setting 0; of
// file channels that share a setting, the loader keeps one track, and the first stands in.
std::vector<int> s3m_channels(const std::vector<uint8_t>& file) {
    std::array<int, S3M_SETTING_COUNT> first_with_setting;
    first_with_setting.fill(-1);
    for (int channel = S3M_CHANNEL_COUNT - 1; channel >= 0; --channel) {
        const uint8_t setting = file[S3M_CHANNEL_SETTINGS + channel];
        if (setting < S3M_SETTING_COUNT) first_with_setting[setting] = channel;
    }
    std::vector<int> sources;
    for (int file_channel : first_with_setting) {
        if (file_channel >= 0) sources.push_back(file_channel);
    }
    return sources;
}

}  // namespace

ModuleLayout module_layout(const std::vector<uint8_t>& file, ModuleFormat format) {
    if (format != ModuleFormat::S3M || file.size() < S3M_ORDERS) return {};
    return ModuleLayout{s3m_positions(file), s3m_channels(file)};
}

void apply_layout(const ModuleLayout& layout, TickTrace& trace) {
    for (TickRecord& tick : trace.ticks) {
        if (tick.order >= 0 && size_t(tick.order) < layout.position_of_order.size()) {
            tick.order = layout.position_of_order[tick.order];
        }
        if (layout.channel_source.empty() || tick.channels.empty()) continue;
        std::vector<ChannelTick> channels;
        for (int source : layout.channel_source) {
            channels.push_back(size_t(source) < tick.channels.size() ? tick.channels[source]
                                                                     : ChannelTick{});
        }
        tick.channels = std::move(channels);
    }
}
