#include "fts/bit_reader.h"

#include "fts/search_error.h"

namespace tb::fts {

bool BitReader::loadByte() {
  if (error_) return false;
  if (cursor_.atEnd() || !cursor_.ok()) {
    uint16_t rc = next_ ? next_(cursor_) : ERR_BAD_OPERATOR;
    if (rc) {
      fail(rc);
      return false;
    }
  }
  current_ = cursor_.u8();
  if (!cursor_.ok()) {
    fail(ERR_BAD_OPERATOR);
    return false;
  }
  bitsLeft_ = 8;
  ++bytes_;
  return true;
}

bool BitReader::bit() {
  if (bitsLeft_ == 0 && !loadByte()) return false;
  --bitsLeft_;
  return (current_ >> bitsLeft_) & 1;
}

uint32_t BitReader::bits(int n) {
  uint32_t v = 0;
  for (int i = 0; i < n && !error_; ++i) v = (v << 1) | uint32_t(bit());
  return error_ ? 0 : v;
}

uint32_t BitReader::decode(Coding coding) {
  switch (coding.scheme) {
    case 0: {
      uint32_t count = 0;
      while (bit()) {
        if (count == UINT32_MAX) fail(ERR_BAD_OPERATOR);
        if (error_) return 0;
        ++count;
      }
      return error_ ? 0 : count;
    }
    case 1:
      if (coding.param + 1 > 32) break;
      return bits(coding.param + 1);
    case 2: {
      if (coding.param > 32) break;
      if (!bit()) return bits(coding.param);
      int n = coding.param;
      while (bit()) {
        if (++n > 31) break;
      }
      if (n > 31 || error_) break;
      return (uint32_t(1) << n) + bits(n);
    }
    default:
      break;
  }
  fail(ERR_BAD_OPERATOR);
  return 0;
}

}  // namespace tb::fts
