/*
 * Writes a hot-region file: a 46-byte header, then one record of varying length per region,
 * holding shape, layer, number, bounds, text and the extra numbers of the shape.
 */
#include "builder/ply2_writer.h"

#include <algorithm>

#include "common/byte_writer.h"

namespace tb::builder {

std::vector<uint8_t> WriteHotRegionFile(uint32_t width, uint32_t height, uint16_t extraLayers,
                                        std::span<const Ply2Region> regions) {
  // The header comes before the records, so the highest number is found first; it is 0 without
  // regions.
  uint16_t highest = 0;
  for (const auto& r : regions) highest = std::max(highest, r.number);
  std::vector<uint8_t> out{'P', 'L', 'Y', '2'};
  PutU16(out, 2);
  PutU16(out, 0);
  PutU16(out, uint16_t(regions.size()));
  PutU16(out, highest);
  PutU32(out, width);
  PutU32(out, height);
  PutU32(out, 0);
  PutU16(out, extraLayers);
  // 26 bytes are written so far; the gap to 34 is filled with zeros.
  out.resize(34, 0);
  PutU16(out, 0);  // no leading text
  out.resize(46, 0);
  for (const auto& r : regions) {
    PutU16(out, r.shape);
    PutU16(out, uint16_t(r.layer));
    PutU16(out, r.number);
    for (int v : {r.bounds.left, r.bounds.top, r.bounds.right, r.bounds.bottom}) PutU16(out, uint16_t(v));
    PutU16(out, 0);
    PutU16(out, uint16_t(r.text.size()));
    out.insert(out.end(), r.text.begin(), r.text.end());
    // A rectangle adds nothing, as its bounds describe it fully.
    if (r.shape == 1) {
      PutU16(out, uint16_t(r.cx));
      PutU16(out, uint16_t(r.cy));
      PutU16(out, uint16_t(r.radius));
    } else if (r.shape == 2) {
      PutU16(out, uint16_t(r.points.size()));
      for (auto p : r.points) {
        PutU16(out, uint16_t(p.x));
        PutU16(out, uint16_t(p.y));
      }
    }
  }
  return out;
}

}  // namespace tb::builder
