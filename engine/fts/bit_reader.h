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
#include <cstring>
#include <functional>

#include "common/byte_cursor.h"
#include "fts/fts_error.h"

namespace tb::fts {

struct Coding {
  uint8_t scheme = 0;
  uint8_t param = 0;
  static Coding fromRaw(uint16_t raw) { return {uint8_t(raw & 0xFF), uint8_t(raw >> 8)}; }
  uint16_t raw() const { return uint16_t(scheme | (param << 8)); }
  bool operator==(const Coding&) const = default;
};

class BitReader {
 public:
  // Called when the cursor is used up; repoints it at the next piece of the stream or fails
  // with an error code (0 is not allowed as a failure).
  using Continuation = std::function<uint16_t(ByteCursor& cursor)>;

  BitReader(ByteCursor& cursor, Continuation next) : cursor_(cursor), next_(std::move(next)) { takePiece(); }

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
  // Forced inline: an index read calls this for every value of every occurrence, and a call
  // per value costs as much as the decoding itself.
  [[gnu::always_inline]] uint32_t decode(Coding coding) {
    if (count_ < 32) topUp();
    switch (coding.scheme) {
      case 0:
        return ones();
      case 1:
        if (coding.param < 32) return bits(coding.param + 1);
        break;
      case 2:
        if (coding.param > 32) break;
        // When the whole value is in the buffer it is taken in one step (the bits below
        // count_ are 0, so a run of 1 bits never seems to reach past them).
        if (!(buf_ >> 63)) {
          if (1 + int(coding.param) <= count_) {
            uint32_t v = coding.param ? uint32_t((buf_ << 1) >> (64 - coding.param)) : 0;
            consume(1 + coding.param);
            return v;
          }
        } else if (int k = std::countl_one(buf_ << 1), n = coding.param + k; n <= 31 && 2 + k + n <= count_) {
          uint32_t v = (uint32_t(1) << n) + (n ? uint32_t((buf_ << (k + 2)) >> (64 - n)) : 0);
          consume(2 + k + n);
          return v;
        }
        if (!bit()) return bits(coding.param);
        return prefixTail(coding.param);
      default:
        break;
    }
    fail(ERR_BAD_OPERATOR);
    return 0;
  }

  // decode, called rather than inlined: for the rare values a tight loop leaves to the reader.
  uint32_t decodeOutOfLine(Coding coding);

  // The reader's hot state as a value, for a tight loop that keeps it in registers: decode with
  // Take or SkipPrefix on the copy and hand it back with setHot before anything else reads from
  // the reader (stores of decoded values would otherwise make every value reload the state).
  struct Hot {
    uint64_t buf;
    int count;
    const uint8_t* at;
    const uint8_t* end;
  };
  Hot hot() const { return {buf_, count_, at_, end_}; }
  void setHot(const Hot& h) {
    bytes_ += uint64_t(h.at - at_);
    buf_ = h.buf;
    count_ = h.count;
    at_ = h.at;
  }
  // Brings the hot state to at least 32 bits from the piece; false when fewer than 8 bytes
  // are left in it, where the reader's own refill takes over.
  [[gnu::always_inline]] static bool Refill(Hot& h) { return RefillTo(h, 32); }
  // Brings the hot state to at least `need` (<= 57) bits; false as for Refill.
  [[gnu::always_inline]] static bool RefillTo(Hot& h, int need) {
    if (h.count >= need) return true;
    if (h.end - h.at < 8) return false;
    const int take = AddWholeBytes(h.buf, h.count, h.at);  // 4..8 whole bytes
    h.count += take * 8;
    h.at += take;
    return true;
  }
  // A value taken whole from the hot state: a unary run or fixed field that fits in its bits,
  // or a prefix-coded value (parameter up to 24); false, with the state untouched, when the
  // value may reach past the bytes at hand (or the coding is not one of these), where the
  // reader's own decode takes over.
  [[gnu::always_inline]] static bool Take(Hot& h, Coding coding, uint32_t* v) {
    if (coding.scheme == 2) return TakePrefix(h, coding, v);
    if (coding.scheme > 1 || !Refill(h)) return false;
    if (coding.scheme == 0) {
      const int run = std::countl_one(h.buf);  // never past count: the bits below are 0
      if (run >= h.count) return false;
      *v = uint32_t(run);
      h.buf = run + 1 >= 64 ? 0 : h.buf << (run + 1);
      h.count -= run + 1;
      return true;
    }
    const int width = coding.param + 1;
    if (width > 32 || width > h.count) return false;
    *v = uint32_t(h.buf >> (64 - width));
    h.buf <<= width;
    h.count -= width;
    return true;
  }
  // A coding whose values TakePrefixed and SkipPrefixed handle: prefix-coded, parameter up to 24.
  static bool Prefixed(Coding coding) { return coding.scheme == 2 && coding.param <= 24; }
  // A prefix-coded value (scheme 2, parameter up to 24) taken whole from the hot state; false,
  // with the state untouched, for any other coding and when the value may reach past the bytes
  // at hand.
  [[gnu::always_inline]] static bool TakePrefix(Hot& h, Coding coding, uint32_t* v) {
    return Prefixed(coding) && TakePrefixed(h, coding.param, v);
  }
  // TakePrefix for a coding the caller has found Prefixed.
  [[gnu::always_inline]] static bool TakePrefixed(Hot& h, int param, uint32_t* v) {
    if (!Refill(h)) return false;
    if (!(h.buf >> 63)) {  // 0 then param bits; count >= 32 holds them
      *v = uint32_t(h.buf >> (63 - param));  // the leading 0 adds nothing
      h.buf <<= 1 + param;
      h.count -= 1 + param;
      return true;
    }
    const int k = std::countl_one(h.buf << 1), n = param + k;
    if (n > 31 || 2 + k + n > h.count) return false;
    const uint64_t rest = h.buf << (k + 1);  // the closing 0, then n bits
    *v = (uint32_t(1) << n) | uint32_t(rest >> (63 - n));
    h.buf = rest << (1 + n);  // two shifts: the whole may be 64
    h.count -= 2 + k + n;
    return true;
  }
  // Passes over a prefix-coded value as TakePrefixed would take it, for a coding the caller has
  // found Prefixed (so that a loop does not check it for every value). Inlined, the value's
  // working out is dropped: its length follows from its first bit and run of 1 bits alone.
  [[gnu::always_inline]] static bool SkipPrefixed(Hot& h, int param) {
    uint32_t unused;
    return TakePrefixed(h, param, &unused);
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
  // Takes what fits from the current piece, never moving on to the next one. The piece is the
  // cursor's unread span, read through at_ .. end_ (checked on every load) and handed back
  // to the cursor when the reader moves to the next piece or aligns: the cursor's own checked
  // reads cost as much as the decoding on this path.
  [[gnu::always_inline]] void topUp() {
    if (count_ > 56 || error_) return;
    if (end_ - at_ < 8) return topUpTail();
    const int take = AddWholeBytes(buf_, count_, at_);  // 1..8 whole bytes
    count_ += take * 8;
    bytes_ += uint64_t(take);
    at_ += take;
  }
  // Puts below the `count` bits of `buf` the whole bytes from `at` that fit (8 bytes must be
  // readable there) and returns how many it took.
  [[gnu::always_inline]] static int AddWholeBytes(uint64_t& buf, int count, const uint8_t* at) {
    uint64_t word;
    std::memcpy(&word, at, 8);
    if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
    const unsigned take = unsigned(64 - count) / 8, width = take * 8;  // count <= 56: width >= 8
    buf |= (word >> (64 - width)) << (64 - unsigned(count) - width);
    return int(take);
  }
  void topUpTail();
  // Starts reading the cursor's unread bytes; hands the bytes read so far back to it.
  void takePiece();
  void returnPiece();
  void consume(int n) {  // n <= count_ < 64 or n == 64 == count_
    buf_ = n >= 64 ? 0 : buf_ << n;
    count_ -= n;
  }
  // Counts 1 bits up to the next 0 bit and consumes them and the 0.
  [[gnu::always_inline]] uint32_t ones() {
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
  const uint8_t* at_ = nullptr;     // next unread byte of the piece
  const uint8_t* end_ = nullptr;    // end of the piece
  const uint8_t* given_ = nullptr;  // where the cursor stands
  uint64_t buf_ = 0;  // unread bits, left-aligned; the bits below them are 0
  int count_ = 0;
  uint16_t error_ = 0;
  uint64_t bytes_ = 0;  // bytes taken from the cursor
};

}  // namespace tb::fts
