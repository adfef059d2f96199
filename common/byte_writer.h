#pragma once
// The encoder beside ByteCursor: little-endian and compressed-integer writers into a growing
// buffer, for the write half of the container and for the title builder.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace tb {

// Little-endian values appended to a buffer someone else owns.
inline void PutU16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
inline void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

class ByteWriter {
 public:
  std::vector<uint8_t>& buffer() { return buf_; }
  const std::vector<uint8_t>& buffer() const { return buf_; }
  std::vector<uint8_t> take() { return std::move(buf_); }
  size_t size() const { return buf_.size(); }

  void u8(uint8_t v) { buf_.push_back(v); }
  void u16(uint16_t v) { PutU16(buf_, v); }
  void u32(uint32_t v) { PutU32(buf_, v); }
  void i16(int16_t v) { u16(uint16_t(v)); }
  void i32(int32_t v) { u32(uint32_t(v)); }
  void bytes(std::span<const uint8_t> b) { buf_.insert(buf_.end(), b.begin(), b.end()); }
  void bytes(std::string_view s) { buf_.insert(buf_.end(), s.begin(), s.end()); }
  void cstring(std::string_view s) {
    bytes(s);
    u8(0);
  }
  void zeros(size_t n) { buf_.insert(buf_.end(), n, 0); }
  // Overwrites at an earlier offset (for sizes and offsets known only later).
  void patchU16(size_t at, uint16_t v) {
    buf_.at(at) = uint8_t(v);
    buf_.at(at + 1) = uint8_t(v >> 8);
  }
  void patchU32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) buf_.at(at + i) = uint8_t(v >> (8 * i));
  }

  // Inverses of ByteCursor's compressed readers; values out of range are the caller's fault.
  void compressedSignedLong(int32_t v) {
    if (v >= -0x4000 && v < 0x4000) u16(uint16_t((v + 0x4000) << 1));
    else u32((uint32_t(v + 0x40000000) << 1) | 1);
  }
  void compressedSignedShort(int16_t v) {
    if (v >= -64 && v < 64) u8(uint8_t((v + 64) << 1));
    else u16(uint16_t(((v + 0x4000) << 1) | 1));
  }
  void compressedUnsignedShort(uint16_t v) {
    if (v < 128) u8(uint8_t(v << 1));
    else u16(uint16_t((v << 1) | 1));
  }
  void compressedUnsignedLong(uint32_t v) {
    if (v < 0x8000) u16(uint16_t(v << 1));
    else u32((v << 1) | 1);
  }
  void varint32(uint32_t v) {
    while (v >= 0x80) {
      u8(uint8_t(v | 0x80));
      v >>= 7;
    }
    u8(uint8_t(v));
  }

 private:
  std::vector<uint8_t> buf_;
};

}  // namespace tb
