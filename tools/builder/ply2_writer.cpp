#include "builder/ply2_writer.h"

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

std::vector<uint8_t> WriteHotRegionFile(uint32_t width, uint32_t height, uint16_t extraLayers,
                                        std::span<const Ply2Region> regions) {
  uint16_t highest = 0;
  for (const auto& r : regions) highest = std::max(highest, r.number);
  std::vector<uint8_t> out{'P', 'L', 'Y', '2'};
  Put16(out, 2);
  Put16(out, 0);
  Put16(out, uint16_t(regions.size()));
  Put16(out, highest);
  Put32(out, width);
  Put32(out, height);
  Put32(out, 0);
  Put16(out, extraLayers);
  out.resize(34, 0);
  Put16(out, 0);  // no leading text
  out.resize(46, 0);
  for (const auto& r : regions) {
    Put16(out, r.shape);
    Put16(out, uint16_t(r.layer));
    Put16(out, r.number);
    for (int v : {r.bounds.left, r.bounds.top, r.bounds.right, r.bounds.bottom}) Put16(out, uint16_t(v));
    Put16(out, 0);
    Put16(out, uint16_t(r.text.size()));
    out.insert(out.end(), r.text.begin(), r.text.end());
    if (r.shape == 1) {
      Put16(out, uint16_t(r.cx));
      Put16(out, uint16_t(r.cy));
      Put16(out, uint16_t(r.radius));
    } else if (r.shape == 2) {
      Put16(out, uint16_t(r.points.size()));
      for (auto p : r.points) {
        Put16(out, uint16_t(p.x));
        Put16(out, uint16_t(p.y));
      }
    }
  }
  return out;
}

}  // namespace tb::builder
