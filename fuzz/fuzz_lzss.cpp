// LzssDecode over arbitrary bytes, into a block-sized buffer.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "title/lzss.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::vector<uint8_t> out(12 + 16384 + 100);
  (void)tb::LzssDecode(std::span<const uint8_t>(data, size), out, 16384);
  return 0;
}
