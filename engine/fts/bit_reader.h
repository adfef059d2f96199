#pragma once
// Bit streams of the full-text index and the three value codings.
//
// Bits are read from the most significant bit of each byte downwards; multi-bit fields are
// most significant bit first. A coding is a 16-bit value: low byte scheme, high byte parameter b.
//
// | scheme | value                                                                      |
// |--------|----------------------------------------------------------------------------|
// | 0      | unary: the number of 1 bits before the first 0 bit                          |
// | 1      | fixed: the next b + 1 bits                                                  |
// | 2      | prefix: 0 then b bits; or 1, k more 1 bits, a 0, n = b + k, 2^n + next n bits |
//
// The bytes come through a ByteCursor; when it runs out the reader asks its continuation for
// the next piece (an index stream goes on at offset 2 of the next leaf page). Errors are sticky.

#include <cstdint>
#include <functional>

#include "common/byte_cursor.h"

namespace tb::fts {

struct Coding {
  uint8_t scheme = 0;
  uint8_t param = 0;
  static Coding FromRaw(uint16_t raw) { return {uint8_t(raw & 0xFF), uint8_t(raw >> 8)}; }
  uint16_t raw() const { return uint16_t(scheme | (param << 8)); }
  bool operator==(const Coding&) const = default;
};

class BitReader {
 public:
  // Called when the cursor is used up; repoints it at the next piece of the stream or fails
  // with an error code (0 is not allowed as a failure).
  using Continuation = std::function<uint16_t(ByteCursor& cursor)>;

  BitReader(ByteCursor& cursor, Continuation next) : cursor_(cursor), next_(std::move(next)) {}

  bool bit();
  // n <= 32 bits, most significant first.
  uint32_t bits(int n);
  uint32_t decode(Coding coding);

  // Drops the rest of the current byte: the next read starts at a byte boundary.
  void alignToByte() { bitsLeft_ = 0; }
  uint16_t error() const { return error_; }
  bool failed() const { return error_ != 0; }
  void fail(uint16_t code) {
    if (!error_) error_ = code;
  }
  uint64_t bytesConsumed() const { return bytes_; }

 private:
  bool loadByte();

  ByteCursor& cursor_;
  Continuation next_;
  uint8_t current_ = 0;
  int bitsLeft_ = 0;
  uint16_t error_ = 0;
  uint64_t bytes_ = 0;
};

}  // namespace tb::fts
