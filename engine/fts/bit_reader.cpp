/*
 * Refills the bit buffer where the inline readers run short, and carries values across the
 * boundary between two pieces of a stream. When a piece is used up, fill hands it back to the
 * cursor, asks the continuation for another and loads from that. The first error sticks and stops
 * further refilling.
 */
#include "fts/bit_reader.h"

#include <algorithm>

#include "fts/search_error.h"

namespace tb::fts {

void BitReader::takePiece() {
  if (cursor_.ok()) {
    auto rest = cursor_.rest();
    at_ = given_ = rest.data();
    end_ = rest.data() + rest.size();
  } else {
    at_ = given_ = end_ = nullptr;
  }
}

void BitReader::returnPiece() {
  if (at_ != given_) cursor_.skip(size_t(at_ - given_));
  given_ = at_;
}

uint32_t BitReader::decodeOutOfLine(Coding coding) { return decode(coding); }

// An eight-byte load would overrun the end of the piece here, so bytes go in singly below the
// unread bits: with count_ 20 and three bytes left, the shifts are 36, 28 and 20.
void BitReader::topUpTail() {
  const size_t take = std::min<size_t>(size_t(end_ - at_), size_t(64 - count_) / 8);
  for (size_t i = 0; i < take; ++i) buf_ |= uint64_t(at_[i]) << (56 - count_ - 8 * int(i));
  count_ += int(take) * 8;
  bytes_ += take;
  at_ += take;
}

bool BitReader::fill(int n) {
  while (count_ < n) {
    if (error_) return false;
    if (at_ == end_) {
      // Only bits still unread come before the next piece, so every byte handed back by
      // alignToByte later belongs to the current piece.
      returnPiece();
      uint16_t rc = next_ ? next_(cursor_) : ERR_BAD_OPERATOR;
      if (rc) {
        fail(rc);
        return false;
      }
      takePiece();
      if (at_ == end_) {
        fail(ERR_BAD_OPERATOR);
        return false;
      }
    }
    topUp();
  }
  return true;
}

void BitReader::alignToByte() {
  // With 19 bits unread, 3 are dropped and two whole bytes go back to the cursor.
  int partial = count_ % 8;
  count_ -= partial;
  size_t whole = size_t(count_ / 8);
  at_ -= whole;
  returnPiece();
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
      // A separate shift, because run + 1 can reach 64, too far for one shift.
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
  // With param 3 and k 2, n is 5 and the value is 32 plus the next five bits; an n above 31 would
  // not fit the result.
  if (error_ || uint64_t(param) + k > 31) {
    fail(ERR_BAD_OPERATOR);
    return 0;
  }
  int n = int(param + k);
  return (uint32_t(1) << n) + bits(n);
}

}  // namespace tb::fts
