#include "uni/uni_writer.h"

#include <algorithm>
#include <cstring>

#include "modlib/byte_order.h"
#include "uni/uni_format.h"

namespace {

constexpr std::size_t MAX_TEXT = 0xFFFF;

bool put_bytes(std::FILE* out, const void* bytes, std::size_t count) {
    return count == 0 || std::fwrite(bytes, 1, count, out) == count;
}

bool put_u16(std::FILE* out, uint16_t value) {
    uint8_t bytes[2];
    store_le16(bytes, value);
    return put_bytes(out, bytes, 2);
}

// Pattern tables run to thousands of entries: they are encoded a block at a time.
bool put_u16_table(std::FILE* out, const std::vector<uint16_t>& table) {
    constexpr std::size_t BLOCK = 256;
    uint8_t bytes[2 * BLOCK];
    for (std::size_t first = 0; first < table.size(); first += BLOCK) {
        const std::size_t count = std::min(BLOCK, table.size() - first);
        for (std::size_t i = 0; i < count; ++i) store_le16(bytes + 2 * i, table[first + i]);
        if (!put_bytes(out, bytes, 2 * count)) return false;
    }
    return true;
}

bool write_module_head(std::FILE* out, const Module& module) {
    uint8_t head[MODULE_HEAD_SIZE];
    module_head_write(module, head);
    return put_bytes(out, UNI_SIGNATURE, UNI_SIGNATURE_SIZE) && put_bytes(out, head, sizeof head);
}

bool write_sample(std::FILE* out, const SampleInfo& sample) {
    uint8_t head[SAMPLE_HEAD_SIZE];
    sample_head_write(sample, head);
    return put_bytes(out, head, sizeof head) && write_text(out, sample.name);
}

bool write_instrument(std::FILE* out, const Instrument& instrument) {
    uint8_t head[INSTRUMENT_HEAD_SIZE];
    instrument_head_write(instrument, head);
    if (!put_bytes(out, head, sizeof head) || !write_text(out, instrument.name.get())) return false;
    for (const SampleInfo& sample : instrument.samples) {
        if (!write_sample(out, sample)) return false;
    }
    return true;
}

}  // namespace

bool write_text(std::FILE* out, const char* text) {
    // No loader makes a longer text; cutting keeps the stored length true to the bytes.
    const std::size_t length = text == nullptr ? 0 : std::min(std::strlen(text), MAX_TEXT);
    return put_u16(out, static_cast<uint16_t>(length)) && put_bytes(out, text, length);
}

bool write_track(std::FILE* out, const Track& track) {
    if (track.empty()) {
        std::fputs("NULL track", stdout);
        return put_u16(out, 0);
    }
    return put_u16(out, static_cast<uint16_t>(track.size())) &&
           put_bytes(out, track.data(), track.size());
}

bool write_uni(std::FILE* out, const Module& module) {
    if (!write_module_head(out, module) || !write_text(out, module.song_name.get()) ||
        !write_text(out, module.format_name.get()) || !write_text(out, module.comment.get())) {
        return false;
    }
    for (const Instrument& instrument : module.instruments) {
        if (!write_instrument(out, instrument)) return false;
    }
    if (!put_u16_table(out, module.pattern_rows) || !put_u16_table(out, module.patterns))
        return false;
    for (const Track& track : module.tracks) {
        if (!write_track(out, track)) return false;
    }
    return true;
}
