#include "tuneplay/dos/file_cursor.h"

#include "modlib/byte_order.h"

namespace {

// Pieces of a far read: whole paragraphs below 64 KiB, so each piece starts a segment afresh.
constexpr uint16_t FAR_PIECE = 0xFFF0;

}  // namespace

FileCursor::FileCursor(int16_t file) : file_(file) {
    const int32_t size = file_seek(file, 0, SeekFrom::end);
    ok_ = size >= 0 && file_seek(file, 0, SeekFrom::start) == 0;
    size_ = ok_ ? static_cast<uint32_t>(size) : 0;
}

bool FileCursor::fail() {
    ok_ = false;
    return false;
}

// Reserves `count` bytes at the cursor, or fails when the file ends first.
bool FileCursor::take(uint32_t count) {
    if (!ok_ || count > remaining()) return fail();
    position_ += count;
    return true;
}

bool FileCursor::bytes(void* to, uint16_t count) {
    if (!take(count)) return false;
    return file_read(file_, to, count) == count || fail();
}

bool FileCursor::far_bytes(FarPtr to, uint32_t count) {
    if (!take(count)) return false;
    for (uint32_t done = 0; done < count;) {
        const uint32_t left = count - done;
        const uint16_t piece = left < FAR_PIECE ? static_cast<uint16_t>(left) : FAR_PIECE;
        if (file_read_far(file_, far_add(to, done), piece) != piece) return fail();
        done += piece;
    }
    return true;
}

bool FileCursor::u16le(uint16_t& value) {
    uint8_t pair[2];
    if (!bytes(pair, sizeof pair)) return false;
    value = stored_le16(pair);
    return true;
}

// Puts the file where the cursor stands.
bool FileCursor::follow() {
    const auto at = static_cast<int32_t>(position_);
    return file_seek(file_, at, SeekFrom::start) == at || fail();
}

bool FileCursor::skip(uint32_t count) {
    return take(count) && follow();
}

bool FileCursor::seek(uint32_t position) {
    if (!ok_ || position > size_) return fail();
    position_ = position;
    return follow();
}
