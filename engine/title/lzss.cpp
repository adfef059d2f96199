#include "title/lzss.h"

#include <bit>
#include <cstring>

#include "common/byte_cursor.h"
#include "title/topic_errors.h"

namespace tb {

namespace {

// A whole flag group (flag byte, eight items of at most two bytes) is read without per-item
// checks while this much source remains: the group's 17 bytes plus 8, as runs of literals are
// moved 8 bytes at a time.
constexpr size_t kGroupSourceMax = 1 + 8 * 2 + 8;
// ...and while this much output room remains below the limit: eight references of kLzssMaxMatch
// bytes, the last of which is copied in 8-byte pieces up to 6 bytes beyond its end.
constexpr size_t kGroupOutputMax = 8 * kLzssMaxMatch + 8;

inline void Copy8(uint8_t* to, const uint8_t* from) { std::memcpy(to, from, 8); }
inline void Copy16(uint8_t* to, const uint8_t* from) { std::memcpy(to, from, 16); }

// Decodes whole flag groups while both bounds above hold; every read and write of a group is
// inside `src` and below `limit` by those bounds. Stops at a group boundary and returns the
// source bytes used; `*outPos` is advanced. Returns SIZE_MAX for a reference before the output.
size_t DecodeGroups(std::span<const uint8_t> src, uint8_t* dest, size_t limit, size_t* outPos) {
  const uint8_t* const start = src.data();
  const uint8_t* ip = start;
  size_t out = *outPos;
  if (src.size() < kGroupSourceMax || limit < kGroupOutputMax) return 0;
  const uint8_t* const ipLast = start + (src.size() - kGroupSourceMax);  // last group start with room
  const size_t outLast = limit - kGroupOutputMax;
  if (ip > ipLast || out > outLast) return 0;
  // Bit 8 marks the end of a group; the next group is taken on only while both bounds hold.
  unsigned flags = unsigned(*ip++) | 0x100;
  for (;;) {
    // The literals before the next reference (up to eight) move as one 8-byte piece.
    const int literals = std::countr_zero(flags);
    Copy8(dest + out, ip);
    ip += literals;
    out += size_t(literals);
    flags >>= literals;
    if (flags == 1) {
      if (ip > ipLast || out > outLast) break;
      flags = unsigned(*ip++) | 0x100;
      continue;
    }
    flags >>= 1;
    const unsigned w = unsigned(ip[0]) | unsigned(ip[1]) << 8;
    ip += 2;
    const size_t length = (w >> 12) + 3;
    const size_t distance = (w & 0xFFF) + 1;
    if (distance > out) {
      *outPos = out;
      return SIZE_MAX;
    }
    uint8_t* to = dest + out;
    const uint8_t* from = to - distance;
    if (distance >= 16) {
      // Each piece reads only bytes written before it.
      Copy16(to, from);
      Copy8(to + 16, from + 16);
    } else if (distance >= 8) {
      Copy8(to, from);
      Copy8(to + 8, from + 8);
      Copy8(to + 16, from + 16);
    } else {
      for (size_t i = 0; i < length; ++i) to[i] = from[i];
    }
    out += length;
  }
  *outPos = out;
  return size_t(ip - start);
}

}  // namespace

Result<size_t> LzssDecode(std::span<const uint8_t> source, std::span<uint8_t> dest, size_t limit) {
  if (limit > dest.size()) limit = dest.size();
  ByteCursor in(source);
  size_t out = 0;
  const size_t used = DecodeGroups(in.rest(), dest.data(), limit, &out);
  if (used == SIZE_MAX) return Corrupt(TITLE_ERR_READ_FAILED, "lzss: reference before the start of the output");
  in.skip(used);

  // The rest, one checked item at a time, from a group boundary.
  unsigned flags = 0;
  int bitsLeft = 0;
  while (!in.atEnd() && out < limit) {
    if (bitsLeft == 0) {
      flags = in.u8();
      bitsLeft = 8;
      if (in.atEnd()) break;
    }
    if ((flags & 1) == 0) {
      dest[out++] = in.u8();
    } else {
      const uint16_t w = in.u16();
      if (!in.ok()) break;  // a reference cut off by the end of the source ends the stream
      const size_t length = (w >> 12) + 3;
      const size_t distance = (w & 0xFFF) + 1;
      if (distance > out) return Corrupt(TITLE_ERR_READ_FAILED, "lzss: reference before the start of the output");
      for (size_t i = 0; i < length && out < dest.size(); ++i, ++out) dest[out] = dest[out - distance];
    }
    flags >>= 1;
    --bitsLeft;
  }
  return out;
}

}  // namespace tb
