// "PLY2" hot-region files: reading, then hit tests over the region space.

#include <cstddef>
#include <cstdint>
#include <span>

#include "layout/image_regions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto store = tb::layout::ReadHotRegionFile(std::span<const uint8_t>(data, size));
  if (!store) return 0;
  for (int y = -1; y < 70; y += 7)
    for (int x = -1; x < 70; x += 7) (void)store->hitTest({x, y});
  (void)store->numbered(1);
  (void)store->layerOne(0);
  return 0;
}
