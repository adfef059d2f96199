#include "fts/bit_reader.h"

#include <algorithm>

#include "fts/search_error.h"

namespace tb::fts {

void BitReader::topUpTail() {
  auto rest = cursor_.rest();
  size_t take = std::min<size_t>(rest.size(), size_t(64 - count_) / 8);
  for (size_t i = 0; i < take; ++i) buf_ |= uint64_t(rest[i]) << (56 - count_ - 8 * int(i));
  count_ += int(take) * 8;
  bytes_ += take;
  cursor_.skip(take);
}

bool BitReader::fill(int n) {
  while (count_ < n) {
    if (error_) return false;
    if (cursor_.atEnd() || !cursor_.ok()) {
      // Only bits still unread come before the next piece, so every byte handed back by
      // alignToByte later belongs to the current piece.
      uint16_t rc = next_ ? next_(cursor_) : ERR_BAD_OPERATOR;
      if (rc) {
        fail(rc);
        return false;
      }
      if (cursor_.atEnd() || !cursor_.ok()) {
        fail(ERR_BAD_OPERATOR);
        return false;
      }
    }
    topUp();
  }
  return true;
}

void BitReader::alignToByte() {
  int partial = count_ % 8;
  count_ -= partial;
  size_t whole = size_t(count_ / 8);
  if (whole) cursor_.seek(cursor_.position() - whole);
  bytes_ -= whole;
  buf_ = 0;
  count_ = 0;
}

uint32_t BitReader::onesAcrossFill() {
  uint64_t total = 0;
  for (;;) {
    if (count_ == 0 && !fill(1)) return 0;
    int run = std::countl_one(buf_);
    if (run < count_) {
      buf_ <<= run;
      buf_ <<= 1;
      count_ -= run + 1;
      return uint32_t(total + uint64_t(run));
    }
    total += uint64_t(run);
    buf_ = 0;
    count_ = 0;
    if (total >= UINT32_MAX) {
      fail(ERR_BAD_OPERATOR);
      return 0;
    }
  }
}

uint32_t BitReader::prefixTail(uint8_t param) {
  uint32_t k = ones();
  if (error_ || uint64_t(param) + k > 31) {
    fail(ERR_BAD_OPERATOR);
    return 0;
  }
  int n = int(param + k);
  return (uint32_t(1) << n) + bits(n);
}

}  // namespace tb::fts
