#pragma once
// The encoder beside BitReader: bits most significant first, the three value codings, and
// their costs (so a writer can pick the cheapest coding).

#include <cstdint>
#include <vector>

#include "fts/bit_reader.h"

namespace tb::fts {

class BitWriter {
 public:
  void bit(bool b);
  void bits(uint32_t v, int n);
  // Values a coding cannot hold are the caller's fault (see Fits).
  void encode(Coding coding, uint32_t v);
  // Pads the last byte with 0 bits.
  std::vector<uint8_t> finish();
  uint64_t bitCount() const { return bitCount_; }

  static uint64_t cost(Coding coding, uint32_t v);
  static bool fits(Coding coding, uint32_t v);

 private:
  std::vector<uint8_t> bytes_;
  uint64_t bitCount_ = 0;
};

}  // namespace tb::fts
