/*
 * Packs values into a growing byte vector, one bit at a time, in the codings BitReader decodes. A
 * caller can compare codings with fits and cost, which write nothing, then encode its values and
 * take the bytes with finish.
 */
#include "fts/bit_writer.h"

#include <bit>

namespace tb::fts {

void BitWriter::bit(bool b) {
  if (bitCount_ % 8 == 0) bytes_.push_back(0);
  if (b) bytes_.back() |= uint8_t(0x80 >> (bitCount_ % 8));
  ++bitCount_;
}

void BitWriter::bits(uint32_t v, int n) {
  for (int i = n - 1; i >= 0; --i) bit((v >> i) & 1);
}

void BitWriter::encode(Coding coding, uint32_t v) {
  switch (coding.scheme) {
    case 0:
      for (uint32_t i = 0; i < v; ++i) bit(true);
      bit(false);
      return;
    case 1:
      bits(v, coding.param + 1);
      return;
    default: {
      if (coding.param >= 32 || v < (uint32_t(1) << coding.param)) {
        bit(false);
        bits(v, coding.param);
        return;
      }
      // For param 3 and value 37, n is 5: the bits are 1, then 11, then 0, then 00101 for the
      // remainder 5, nine in all, as cost computes.
      int n = std::bit_width(v) - 1;
      bit(true);
      for (int k = coding.param; k < n; ++k) bit(true);
      bit(false);
      bits(v - (uint32_t(1) << n), n);
      return;
    }
  }
}

// The padding is already there, since bit appends each byte as 0. Moving the bytes out and zeroing
// the count leaves the writer empty for another stream.
std::vector<uint8_t> BitWriter::finish() {
  bitCount_ = 0;
  return std::move(bytes_);
}

uint64_t BitWriter::cost(Coding coding, uint32_t v) {
  switch (coding.scheme) {
    case 0:
      return uint64_t(v) + 1;
    case 1:
      return uint64_t(coding.param) + 1;
    default: {
      if (coding.param >= 32 || v < (uint32_t(1) << coding.param)) return 1 + uint64_t(coding.param);
      int n = std::bit_width(v) - 1;
      return 2 + uint64_t(n - coding.param) + uint64_t(n);
    }
  }
}

bool BitWriter::fits(Coding coding, uint32_t v) {
  switch (coding.scheme) {
    case 0:
      return v < (1u << 20);  // a unary value this long is never the cheapest choice
    case 1:
      return coding.param >= 31 || v < (uint32_t(1) << (coding.param + 1));
    case 2:
      return coding.param <= 31;
    default:
      return false;
  }
}

}  // namespace tb::fts
