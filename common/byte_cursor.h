#pragma once
// The one bounds-checked reader every binary decoder goes through.
//
// A cursor over a byte span with little-endian and compressed-integer readers. Running out is
// sticky: a read that would pass the end reads nothing, returns 0 (or an empty view), and marks
// the cursor exhausted; later reads fail too, so a decoder may read a group of fields and test
// ok() once. Lengths are always compared as `len > remaining()`. Checks stay on in release builds.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace tb {

class ByteCursor {
 public:
  ByteCursor() = default;
  explicit ByteCursor(std::span<const uint8_t> data) : data_(data) {}
  ByteCursor(const uint8_t* p, size_t n) : data_(p, n) {}

  bool ok() const { return !exhausted_; }
  bool exhausted() const { return exhausted_; }
  size_t size() const { return data_.size(); }
  size_t position() const { return pos_; }
  size_t remaining() const { return data_.size() - pos_; }
  bool atEnd() const { return pos_ == data_.size(); }
  std::span<const uint8_t> data() const { return data_; }
  std::span<const uint8_t> rest() const { return data_.subspan(pos_); }

  // True when n more bytes can be read; does not mark the cursor.
  bool has(size_t n) const { return n <= remaining(); }

  // Marks the cursor exhausted unless n bytes remain; returns whether they do.
  bool need(size_t n) {
    if (exhausted_ || n > remaining()) {
      exhausted_ = true;
      return false;
    }
    return true;
  }

  bool seek(size_t pos) {
    if (pos > data_.size()) {
      exhausted_ = true;
      return false;
    }
    pos_ = pos;
    return true;
  }
  bool skip(size_t n) {
    if (!need(n)) return false;
    pos_ += n;
    return true;
  }

  uint8_t u8() {
    if (!need(1)) return 0;
    return data_[pos_++];
  }
  uint16_t u16() {
    if (!need(2)) return 0;
    uint16_t v = uint16_t(data_[pos_] | (data_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
  }
  uint32_t u32() {
    if (!need(4)) return 0;
    uint32_t v = uint32_t(data_[pos_]) | uint32_t(data_[pos_ + 1]) << 8 | uint32_t(data_[pos_ + 2]) << 16 |
                 uint32_t(data_[pos_ + 3]) << 24;
    pos_ += 4;
    return v;
  }
  int8_t i8() { return int8_t(u8()); }
  int16_t i16() { return int16_t(u16()); }
  int32_t i32() { return int32_t(u32()); }

  // n raw bytes as a view into the underlying data (empty on shortage).
  std::span<const uint8_t> bytes(size_t n) {
    if (!need(n)) return {};
    auto s = data_.subspan(pos_, n);
    pos_ += n;
    return s;
  }
  bool copy(void* out, size_t n) {
    auto s = bytes(n);
    if (s.size() != n) return false;
    if (n) std::memcpy(out, s.data(), n);
    return true;
  }

  // A zero-terminated string; the terminator is consumed but not returned. Missing terminator
  // exhausts the cursor.
  std::string_view cstring() {
    if (exhausted_) return {};
    auto rest = data_.subspan(pos_);
    const void* nul = std::memchr(rest.data(), 0, rest.size());
    if (!nul) {
      exhausted_ = true;
      return {};
    }
    size_t len = size_t(static_cast<const uint8_t*>(nul) - rest.data());
    std::string_view s(reinterpret_cast<const char*>(rest.data()), len);
    pos_ += len + 1;
    return s;
  }

  // Compressed integers of topic objects (bit 0 of the first byte selects the width).
  // Signed long: 2 bytes (word/2 - 0x4000) when bit 0 is clear, else 4 bytes (dword/2 - 0x40000000).
  int32_t compressedSignedLong() {
    if (!need(1)) return 0;
    if ((data_[pos_] & 1) == 0) return int32_t(u16() >> 1) - 0x4000;
    return int32_t(u32() >> 1) - 0x40000000;
  }
  // Signed short: 1 byte (byte/2 - 64) when bit 0 is clear, else 2 bytes (word/2 - 0x4000).
  int16_t compressedSignedShort() {
    if (!need(1)) return 0;
    if ((data_[pos_] & 1) == 0) return int16_t(int(u8() >> 1) - 64);
    return int16_t(int(u16() >> 1) - 0x4000);
  }
  // Unsigned short: 1 byte (byte/2) when bit 0 is clear, else 2 bytes (word/2).
  uint16_t compressedUnsignedShort() {
    if (!need(1)) return 0;
    if ((data_[pos_] & 1) == 0) return uint16_t(u8() >> 1);
    return uint16_t(u16() >> 1);
  }
  // Unsigned long (picture headers): 2 bytes (word/2) when bit 0 is clear, else 4 bytes (dword/2).
  uint32_t compressedUnsignedLong() {
    if (!need(1)) return 0;
    if ((data_[pos_] & 1) == 0) return uint32_t(u16() >> 1);
    return u32() >> 1;
  }
  // 7 bits per byte, least significant group first, bit 7 set on all but the last byte.
  // More than 5 bytes, or a value past 32 bits, exhausts the cursor ("value too large" is the
  // caller's to report: check `ok()` and `overflowed()`).
  uint32_t varint32() {
    uint32_t v = 0;
    for (int shift = 0; shift < 35; shift += 7) {
      if (!need(1)) return 0;
      uint8_t b = data_[pos_++];
      if (shift == 28 && (b & 0x70)) {
        overflowed_ = exhausted_ = true;
        return 0;
      }
      v |= uint32_t(b & 0x7F) << shift;
      if (!(b & 0x80)) return v;
    }
    overflowed_ = exhausted_ = true;
    return 0;
  }
  bool overflowed() const { return overflowed_; }

 private:
  std::span<const uint8_t> data_;
  size_t pos_ = 0;
  bool exhausted_ = false;
  bool overflowed_ = false;
};

}  // namespace tb
