// The topic catalog reader over arbitrary bytes: open, then records around the start, the
// middle and the end of the range, and one past it.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fts/catalog.h"
#include "fts/search_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto catalog = tb::fts::Catalog::open(tb::fts::MemorySearchFile(std::vector<uint8_t>(data, data + size)));
  if (!catalog.ok()) return 0;
  auto& c = **catalog;
  std::vector<uint8_t> record(c.recordSize());
  const uint32_t first = c.firstRecord(), count = c.recordCount();
  for (uint64_t n : {uint64_t(first), uint64_t(first) + count / 2, uint64_t(first) + count - 1, uint64_t(first) + count,
                     uint64_t(first) + 150, uint64_t(first) + 120})
    if (n <= UINT32_MAX) (void)c.record(uint32_t(n), record);
  return 0;
}
