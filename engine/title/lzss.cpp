#include "title/lzss.h"

#include "common/byte_cursor.h"
#include "title/topic_errors.h"

namespace tb {

Result<size_t> LzssDecode(std::span<const uint8_t> source, std::span<uint8_t> dest, size_t limit) {
  if (limit > dest.size()) limit = dest.size();
  ByteCursor in(source);
  size_t out = 0;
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
