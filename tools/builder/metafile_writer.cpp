#include "builder/metafile_writer.h"

#include <algorithm>

namespace tb::builder {

namespace {
void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, uint16_t(v));
  Put16(out, uint16_t(v >> 16));
}
}  // namespace

MetafileWriter& MetafileWriter::record(uint16_t function, std::span<const uint16_t> words) {
  const uint32_t size = uint32_t(3 + words.size());
  largest_ = std::max(largest_, size);
  Put32(records_, size);
  Put16(records_, function);
  for (uint16_t w : words) Put16(records_, w);
  return *this;
}

MetafileWriter& MetafileWriter::record(uint16_t function, std::initializer_list<int> words) {
  std::vector<uint16_t> w;
  for (int v : words) w.push_back(uint16_t(v));
  return record(function, w);
}

MetafileWriter& MetafileWriter::textOut(int x, int y, std::string_view text) {
  std::vector<uint16_t> w{uint16_t(text.size())};
  for (size_t i = 0; i < text.size(); i += 2)
    w.push_back(uint16_t(uint8_t(text[i]) | (i + 1 < text.size() ? uint8_t(text[i + 1]) << 8 : 0)));
  w.push_back(uint16_t(y));
  w.push_back(uint16_t(x));
  return record(0x0521, w);
}

std::vector<uint8_t> MetafileWriter::bytes() const {
  std::vector<uint8_t> out;
  const uint32_t words = uint32_t(9 + records_.size() / 2 + 3);
  Put16(out, 1);
  Put16(out, 9);
  Put16(out, 0x300);
  Put32(out, words);
  Put16(out, objects_);
  Put32(out, largest_);
  Put16(out, 0);
  out.insert(out.end(), records_.begin(), records_.end());
  Put32(out, 3);
  Put16(out, 0);
  return out;
}

}  // namespace tb::builder
