/*
 * Appends values to one growing byte vector and returns the writer from each call, so fields can
 * be chained in file order. Wider integers are split by shifts and passed down to u8, which keeps
 * the byte order independent of the host. The put calls write at a given offset instead of at the
 * end.
 */
#include "helpers/byte_writer.h"

ByteWriter& ByteWriter::u8(uint8_t v) {
    data_.push_back(v);
    return *this;
}

ByteWriter& ByteWriter::u16le(uint16_t v) {
    return u8(static_cast<uint8_t>(v)).u8(static_cast<uint8_t>(v >> 8));
}
ByteWriter& ByteWriter::u16be(uint16_t v) {
    return u8(static_cast<uint8_t>(v >> 8)).u8(static_cast<uint8_t>(v));
}

ByteWriter& ByteWriter::u32le(uint32_t v) {
    return u16le(static_cast<uint16_t>(v)).u16le(static_cast<uint16_t>(v >> 16));
}

ByteWriter& ByteWriter::u32be(uint32_t v) {
    return u16be(static_cast<uint16_t>(v >> 16)).u16be(static_cast<uint16_t>(v));
}

ByteWriter& ByteWriter::bytes(std::initializer_list<uint8_t> values) {
    data_.insert(data_.end(), values.begin(), values.end());
    return *this;
}

ByteWriter& ByteWriter::bytes(const std::vector<uint8_t>& values) {
    data_.insert(data_.end(), values.begin(), values.end());
    return *this;
}

ByteWriter& ByteWriter::text(std::string_view text) {
    for (char c : text) u8(static_cast<uint8_t>(c));
    return *this;
}

// name("ABC", 8) writes three letters and five fill bytes; a text of 8 or more fills the field
// with no terminator.
ByteWriter& ByteWriter::name(std::string_view text, std::size_t width, uint8_t fill_value) {
    const std::size_t used = text.size() < width ? text.size() : width;
    this->text(text.substr(0, used));
    return fill(width - used, fill_value);
}

ByteWriter& ByteWriter::fill(std::size_t count, uint8_t value) {
    data_.insert(data_.end(), count, value);
    return *this;
}

// Never shrinks: data already at or past `offset` is left alone.
ByteWriter& ByteWriter::pad_to(std::size_t offset, uint8_t value) {
    if (data_.size() < offset) fill(offset - data_.size(), value);
    return *this;
}

// Pads first, so an offset past the end grows the data with zeros: on an empty writer,
// put_u16le_at(2, 0x1234) gives 00 00 34 12.
ByteWriter& ByteWriter::put_u8_at(std::size_t offset, uint8_t v) {
    pad_to(offset + 1);
    data_[offset] = v;
    return *this;
}

ByteWriter& ByteWriter::put_u16le_at(std::size_t offset, uint16_t v) {
    put_u8_at(offset, static_cast<uint8_t>(v));
    return put_u8_at(offset + 1, static_cast<uint8_t>(v >> 8));
}

ByteWriter& ByteWriter::put_u32le_at(std::size_t offset, uint32_t v) {
    put_u16le_at(offset, static_cast<uint16_t>(v));
    return put_u16le_at(offset + 2, static_cast<uint16_t>(v >> 16));
}
