#pragma once
// "PLY2" hot-region files for the image window (the format read by
// engine/layout/image_regions.h).

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/geometry.h"

namespace tb::builder {

struct Ply2Region {
  uint16_t shape = 0;  // 1 circle, 2 polygon, other rectangle
  int16_t layer = 1;   // <= 0: layer 1 (never hit); v > 0: layer v + 2
  uint16_t number = 0;
  platform::Rect bounds;
  std::string text;
  int16_t cx = 0, cy = 0, radius = 0;
  std::vector<platform::Point> points;
};

std::vector<uint8_t> WriteHotRegionFile(uint32_t width, uint32_t height, uint16_t extraLayers,
                                        std::span<const Ply2Region> regions);

}  // namespace tb::builder
