/*
 * Provides the allocation and text helpers with which a loader fills the working module. Table
 * sizes are checked against the 16-bit block limit before memory is requested. The functions for
 * patterns, tracks and instruments take their counts from the working module, so a loader has to
 * set those counts before it calls them. Text fields come back as owned, zero-terminated strings.
 */
#include <cstdlib>
#include <cstring>

#include "modlib/loader.h"

namespace {

// Resizes a record table after checking it against the 16-bit block limit.
template <class Table>
bool allocate_table(Table& table, uint32_t count, uint32_t width) {
    if (!table_fits(count, width)) return false;
    return allocated([&] {
        // Clearing first makes resize write every record anew; otherwise records from an earlier
        // use would keep their old values.
        table.clear();
        table.resize(count);
    });
}

bool is_trimmed_away(uint8_t byte) {
    return byte <= 32 || byte == 255;
}

}  // namespace

// Dividing the limit avoids a product that could wrap: a count of 0x80000000 with width 2 would
// multiply to 0 in 32 bits and seem to fit. The width must not be 0.
bool table_fits(uint32_t count, uint32_t width) {
    return (count != 0 && count <= MAX_BLOCK / width) || fail_with(ERROR_ALLOCATING_STRUCTURE);
}

std::unique_ptr<uint8_t[]> allocate_block(uint32_t count, uint32_t width) {
    // Entries of no width hold nothing, which is refused like no entries.
    if (!table_fits(width == 0 ? 0 : count, width == 0 ? 1 : width)) return nullptr;
    return allocate_array<uint8_t>(count * width);
}

// The extra byte is for the terminator. Nothing is initialised here, so the caller has to write
// both the text and its final 0.
Text allocate_text(uint32_t length) {
    Text text(static_cast<char*>(std::malloc(length + 1u)));
    if (text == nullptr) set_error(ERROR_ALLOCATING_STRUCTURE);
    return text;
}

bool alloc_patterns() {
    Module& m = working_module();
    const uint32_t entries = static_cast<uint32_t>(m.pattern_count) * m.channel_count;
    if (!allocate_table(m.patterns, entries, PATTERN_ENTRY_WIDTH)) return false;
    if (!allocate_table(m.pattern_rows, m.pattern_count, PATTERN_ENTRY_WIDTH)) return false;
    // Each entry starts as its own index and each pattern with 64 rows, so a loader has to store
    // only what differs.
    for (uint32_t i = 0; i < entries; ++i) m.patterns[i] = static_cast<uint16_t>(i);
    for (uint16_t& rows : m.pattern_rows) rows = 64;
    return true;
}

bool alloc_tracks() {
    Module& m = working_module();
    return allocate_table(m.tracks, m.track_count, TRACK_REFERENCE_WIDTH);
}

bool alloc_instruments() {
    Module& m = working_module();
    return allocate_table(m.instruments, m.instrument_count, INSTRUMENT_WIDTH);
}

bool alloc_samples(Instrument& instrument) {
    // An instrument without samples is valid, but table_fits would refuse a count of 0.
    if (instrument.sample_count == 0) return true;
    if (!table_fits(instrument.sample_count, SAMPLE_WIDTH)) return false;
    return allocated([&] { instrument.samples.assign(instrument.sample_count, default_sample()); });
}

bool read_comment(uint16_t length) {
    if (length == 0) return true;
    // The text and its terminator form one block of the 16-bit machine.
    if (!table_fits(length + 1u, 1)) return false;
    Text comment = allocate_text(length);
    if (comment == nullptr) return false;
    // A file that ends early leaves zeros, which become spaces below like any control byte.
    (void)module_reader().bytes(comment.get(), length);
    for (uint16_t i = 0; i < length; ++i) {
        const auto byte = static_cast<uint8_t>(comment[i]);
        if (byte < 32 || byte > 127) comment[i] = ' ';
    }
    comment[length] = 0;
    working_module().comment = std::move(comment);
    return true;
}

// Only the end is trimmed; control bytes further in become spaces. The six bytes 'A', 9, 'B', 32,
// 0, 255 shrink to three and give "A B". Null means either that nothing was left or that the
// allocation failed.
Text trimmed_copy(const uint8_t* bytes, uint32_t count) {
    while (count > 0 && is_trimmed_away(bytes[count - 1])) --count;
    if (count == 0) return nullptr;
    Text copy = allocate_text(count);
    if (copy == nullptr) return nullptr;
    for (uint32_t i = 0; i < count; ++i)
        copy[i] = static_cast<char>(bytes[i] < 32 ? ' ' : bytes[i]);
    copy[count] = 0;
    return copy;
}

Text copy_text(const char* text) {
    const auto length = static_cast<uint32_t>(std::strlen(text));
    Text copy = allocate_text(length);
    if (copy != nullptr) std::memcpy(copy.get(), text, length + 1u);
    return copy;
}

Text read_trimmed(ByteReader& in, uint32_t width) {
    uint8_t field[256] = {};
    const uint32_t stored = width < sizeof field ? width : sizeof field;
    (void)in.bytes(field, stored);
    // Skipping the rest leaves the reader behind the whole field: of a width of 300, 256 bytes are
    // kept and 44 passed over.
    if (width > stored) (void)in.skip(width - stored);
    return trimmed_copy(field, stored);
}
