#pragma once
// A small writer of metafile bits (the format played by engine/layout/metafile_player.h), for
// vector pictures in titles and for tests: records are appended with their parameter words.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

namespace tb::builder {

class MetafileWriter {
 public:
  explicit MetafileWriter(uint16_t objects = 0) : objects_(objects) {}
  // One record: `function` and its parameter words as stored (last argument first).
  MetafileWriter& record(uint16_t function, std::initializer_list<int> words);
  MetafileWriter& record(uint16_t function, std::span<const uint16_t> words);
  // A text record: TEXTOUT with its string, y and x.
  MetafileWriter& textOut(int x, int y, std::string_view text);
  // The header, the records and the end record.
  std::vector<uint8_t> bytes() const;

 private:
  uint16_t objects_;
  uint32_t largest_ = 3;
  std::vector<uint8_t> records_;
};

}  // namespace tb::builder
