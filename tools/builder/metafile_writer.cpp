/*
 * Builds a metafile in memory. The record calls append to one buffer and track the largest record,
 * and bytes() puts a header before that buffer and an end record after it without changing either,
 * so it can be called repeatedly.
 */
#include "builder/metafile_writer.h"

#include <algorithm>

#include "common/byte_writer.h"

namespace tb::builder {

MetafileWriter& MetafileWriter::record(uint16_t function, std::span<const uint16_t> words) {
  // Sizes count 16-bit words: two for the size itself, one for the function, then the parameters.
  const uint32_t size = uint32_t(3 + words.size());
  largest_ = std::max(largest_, size);
  PutU32(records_, size);
  PutU16(records_, function);
  for (uint16_t w : words) PutU16(records_, w);
  return *this;
}

MetafileWriter& MetafileWriter::record(uint16_t function, std::initializer_list<int> words) {
  std::vector<uint16_t> w;
  for (int v : words) w.push_back(uint16_t(v));
  return record(function, w);
}

MetafileWriter& MetafileWriter::textOut(int x, int y, std::string_view text) {
  std::vector<uint16_t> w{uint16_t(text.size())};
  // Two characters per word, first one in the low byte, odd lengths padded with zero: "abc" gives
  // 3, 0x6261, 0x0063.
  for (size_t i = 0; i < text.size(); i += 2)
    w.push_back(uint16_t(uint8_t(text[i]) | (i + 1 < text.size() ? uint8_t(text[i + 1]) << 8 : 0)));
  w.push_back(uint16_t(y));
  w.push_back(uint16_t(x));
  return record(0x0521, w);
}

std::vector<uint8_t> MetafileWriter::bytes() const {
  std::vector<uint8_t> out;
  const uint32_t words = uint32_t(9 + records_.size() / 2 + 3);
  PutU16(out, 1);
  PutU16(out, 9);
  PutU16(out, 0x300);
  PutU32(out, words);
  PutU16(out, objects_);
  PutU32(out, largest_);
  PutU16(out, 0);
  out.insert(out.end(), records_.begin(), records_.end());
  PutU32(out, 3);
  PutU16(out, 0);
  return out;
}

}  // namespace tb::builder
