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

#include <bit>
#include <cstdint>
#include <functional>

#include "common/byte_cursor.h"
#include "fts/fts_error.h"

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

  bool bit() {
    if (count_ == 0 && !fill(1)) return false;
    bool b = buf_ >> 63;
    buf_ <<= 1;
    --count_;
    return b;
  }
  // n <= 32 bits, most significant first.
  uint32_t bits(int n) {
    if (n <= 0) return 0;
    if (count_ < n && !fill(n)) return 0;
    uint32_t v = uint32_t(buf_ >> (64 - n));
    buf_ <<= n;
    count_ -= n;
    return v;
  }
  uint32_t decode(Coding coding) {
    switch (coding.scheme) {
      case 0:
        return ones();
      case 1:
        if (coding.param < 32) return bits(coding.param + 1);
        break;
      case 2:
        if (coding.param > 32) break;
        if (!bit()) return bits(coding.param);
        return prefixTail(coding.param);
      default:
        break;
    }
    fail(ERR_BAD_OPERATOR);
    return 0;
  }

  // Drops the rest of the current byte and hands bytes read ahead back to the cursor, so that
  // the cursor stands at the first byte after the stream.
  void alignToByte();
  uint16_t error() const { return error_; }
  bool failed() const { return error_ != 0; }
  void fail(uint16_t code) {
    if (!error_) error_ = code;
  }
  // Bytes of the stream begun so far (a partly read byte counts).
  uint64_t bytesConsumed() const { return bytes_ - uint64_t(count_ / 8); }

 private:
  // Makes at least n (<= 32) bits available; false, with the error set, when the stream ends.
  bool fill(int n);
  // Counts 1 bits up to the next 0 bit and consumes them and the 0.
  uint32_t ones() {
    int run = std::countl_one(buf_);  // never past count_: the bits below are 0
    if (run < count_) {
      buf_ <<= run;
      buf_ <<= 1;
      count_ -= run + 1;
      return uint32_t(run);
    }
    return onesAcrossFill();
  }
  uint32_t onesAcrossFill();
  // The rest of a scheme-2 value whose first bit was 1.
  uint32_t prefixTail(uint8_t param);

  ByteCursor& cursor_;
  Continuation next_;
  uint64_t buf_ = 0;  // unread bits, left-aligned; the bits below them are 0
  int count_ = 0;
  uint16_t error_ = 0;
  uint64_t bytes_ = 0;  // bytes taken from the cursor
};

}  // namespace tb::fts
