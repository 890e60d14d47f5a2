// Builds file bytes in a test, so each case states the bytes it depends on.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

class ByteWriter {
  public:
    ByteWriter& u8(uint8_t v);
    ByteWriter& u16le(uint16_t v);
    ByteWriter& u16be(uint16_t v);
    ByteWriter& u32le(uint32_t v);
    ByteWriter& u32be(uint32_t v);
    ByteWriter& bytes(std::initializer_list<uint8_t> values);
    ByteWriter& bytes(const std::vector<uint8_t>& values);
    // The text's bytes, no terminator.
    ByteWriter& text(std::string_view text);
    // A fixed-width field: the text, then `fill` up to `width` (cut if longer).
    ByteWriter& name(std::string_view text, std::size_t width, uint8_t fill = 0);
    ByteWriter& fill(std::size_t count, uint8_t value = 0);
    // Pads with `value` until the size is `offset`.
    ByteWriter& pad_to(std::size_t offset, uint8_t value = 0);
    // Overwrites bytes already written.
    ByteWriter& put_u8_at(std::size_t offset, uint8_t v);
    ByteWriter& put_u16le_at(std::size_t offset, uint16_t v);
    ByteWriter& put_u32le_at(std::size_t offset, uint32_t v);

    [[nodiscard]] std::size_t size() const { return data_.size(); }
    [[nodiscard]] const std::vector<uint8_t>& data() const { return data_; }
    [[nodiscard]] std::vector<uint8_t> take() { return std::move(data_); }

  private:
    std::vector<uint8_t> data_;
};
