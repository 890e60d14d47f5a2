/*
 * Serialises a loaded module into the UNI layout, up to the point where the sample data begins.
 * put_uni walks the module and hands each piece to a UniOut, and the chain of helpers stops at the
 * first failed write. The file holds no offsets, so the order of pieces must stay the one uni_load
 * reads. Each public function gathers in a UniOut of its own and has to flush it before returning,
 * because nothing does so on destruction.
 */
#include "uni/uni_writer.h"

#include <algorithm>
#include <cstring>

#include "modlib/byte_order.h"
#include "uni/uni_format.h"

namespace {

constexpr std::size_t MAX_TEXT = 0xFFFF;

// The head of a UNI file is thousands of small pieces: they are gathered into blocks, so
// the stream is called once a block instead of once a piece. A failed write shows at the
// latest when the pieces are flushed.
class UniOut {
  public:
    explicit UniOut(std::FILE* out) : out_(out) {}

    [[nodiscard]] bool put(const void* bytes, std::size_t count) {
        // used_ never exceeds the buffer, so the subtraction cannot wrap. With 4000 bytes held, 96
        // more still fit, while 97 force a flush first.
        if (count > sizeof buffer_ - used_ && !flush()) return false;
        // A piece larger than the whole buffer goes straight to the stream; the flush above has
        // already run for it, so the order holds.
        if (count > sizeof buffer_) return std::fwrite(bytes, 1, count, out_) == count;
        // A null text arrives as a null pointer with count 0, which memcpy must not be given.
        if (count > 0) std::memcpy(buffer_ + used_, bytes, count);
        used_ += count;
        return true;
    }
    [[nodiscard]] bool put_u16(uint16_t value) {
        uint8_t bytes[2];
        store_le16(bytes, value);
        return put(bytes, sizeof bytes);
    }
    [[nodiscard]] bool flush() {
        const bool written = used_ == 0 || std::fwrite(buffer_, 1, used_, out_) == used_;
        // The block is dropped even when its write failed, so the failure is reported once and
        // callers must stop at the first false.
        used_ = 0;
        return written;
    }

  private:
    std::FILE* out_;
    std::size_t used_ = 0;
    uint8_t buffer_[4096];
};

bool put_u16_table(UniOut& out, const std::vector<uint16_t>& table) {
    // No count is stored; the loader reads as many values as its own table already holds.
    for (const uint16_t value : table) {
        if (!out.put_u16(value)) return false;
    }
    return true;
}

bool put_text(UniOut& out, const char* text) {
    // No loader makes a longer text; cutting keeps the stored length true to the bytes.
    const std::size_t length = text == nullptr ? 0 : std::min(std::strlen(text), MAX_TEXT);
    // Uncut, a text of 65540 bytes would be stored with length 4.
    return out.put_u16(static_cast<uint16_t>(length)) && out.put(text, length);
}

bool put_track(UniOut& out, const Track& track) {
    if (track.empty()) {
        std::fputs("NULL track", stdout);
        // The empty entry keeps its place, so the track numbers in the pattern table still match.
        return out.put_u16(0);
    }
    return out.put_u16(static_cast<uint16_t>(track.size())) && out.put(track.data(), track.size());
}

bool put_module_head(UniOut& out, const Module& module) {
    uint8_t head[MODULE_HEAD_SIZE];
    module_head_write(module, head);
    return out.put(UNI_SIGNATURE, UNI_SIGNATURE_SIZE) && out.put(head, sizeof head);
}

bool put_sample(UniOut& out, const SampleInfo& sample) {
    uint8_t head[SAMPLE_HEAD_SIZE];
    sample_head_write(sample, head);
    return out.put(head, sizeof head) && put_text(out, sample.name);
}

bool put_instrument(UniOut& out, const Instrument& instrument) {
    uint8_t head[INSTRUMENT_HEAD_SIZE];
    instrument_head_write(instrument, head);
    if (!out.put(head, sizeof head) || !put_text(out, instrument.name.get())) return false;
    for (const SampleInfo& sample : instrument.samples) {
        if (!put_sample(out, sample)) return false;
    }
    return true;
}

bool put_uni(UniOut& out, const Module& module) {
    if (!put_module_head(out, module) || !put_text(out, module.song_name.get()) ||
        !put_text(out, module.format_name.get()) || !put_text(out, module.comment.get())) {
        return false;
    }
    for (const Instrument& instrument : module.instruments) {
        if (!put_instrument(out, instrument)) return false;
    }
    if (!put_u16_table(out, module.pattern_rows) || !put_u16_table(out, module.patterns))
        return false;
    for (const Track& track : module.tracks) {
        if (!put_track(out, track)) return false;
    }
    return true;
}

}  // namespace

bool write_text(std::FILE* out, const char* text) {
    UniOut gathered(out);
    return put_text(gathered, text) && gathered.flush();
}

bool write_track(std::FILE* out, const Track& track) {
    UniOut gathered(out);
    return put_track(gathered, track) && gathered.flush();
}

bool write_uni(std::FILE* out, const Module& module) {
    UniOut gathered(out);
    return put_uni(gathered, module) && gathered.flush();
}
