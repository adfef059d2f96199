/*
 * Finds title-named files inside one folder, and builds and searches stores of image regions. A
 * store is filled through `add`, which owns each region and files pointers to it by number, in the
 * layer-1 list, or in the tree of its layer. `insert` and `hitTest` must compute the same split
 * lines and alternate directions alike, or a search would walk past the node that holds a region.
 * The three builders below turn a macro, a decoded picture or a "PLY2" file into such a store, and
 * `copyFrom` merges one into another.
 */
#include "layout/image_regions.h"

#include <algorithm>
#include <system_error>

#include "common/byte_cursor.h"
#include "layout/picture_file.h"
#include "platform/paths.h"

namespace tb::layout {

namespace stdfs = std::filesystem;

// The name is first checked as text, so that absolute names, drives and ".." never reach the file
// system. What it resolves to is then compared with the folder in canonical form, because a link
// can lead elsewhere without the name showing it.
std::optional<stdfs::path> TitleSetFile(const stdfs::path& titleDir, std::string_view name) {
  const std::string normal = platform::NormaliseSeparators(name);
  const stdfs::path relative(normal);
  if (normal.empty() || relative.is_absolute() || relative.has_root_name() || relative.has_root_directory())
    return std::nullopt;
  if (normal.size() >= 2 && normal[1] == ':') return std::nullopt;  // a drive
  for (const auto& part : relative)
    if (part == "..") return std::nullopt;
  auto found = platform::ResolvePath(normal, titleDir);
  if (!found) return std::nullopt;
  std::error_code ec;
  // Links are followed, and what they lead to must still lie inside the folder.
  const stdfs::path real = stdfs::canonical(*found, ec);
  if (ec) return std::nullopt;
  const stdfs::path root = stdfs::canonical(titleDir, ec);
  if (ec) return std::nullopt;
  // Paths are compared by component, not by character: with the root /t/set, /t/set/a.bmp runs
  // through the whole root and stops at a.bmp, while /t/set2/a.bmp already differs at the second
  // name. If nothing remains of the real path it is the folder itself, which is refused.
  auto [rootEnd, realAt] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
  if (rootEnd != root.end() || realAt == real.end()) return std::nullopt;
  if (!stdfs::is_regular_file(real, ec)) return std::nullopt;
  return real;
}

bool RegionContains(const ImageRegion& r, platform::Point p) {
  if (!r.bounds.contains(p)) return false;
  switch (r.shape) {
    case RegionShape::Circle: {
      const int64_t dx = p.x - r.cx, dy = p.y - r.cy;
      return dx * dx + dy * dy <= int64_t(r.radius) * r.radius;
    }
    // Even-odd rule: the point is inside when an odd number of edges cross its row to the right of
    // it. The last point is joined to the first, and a polygon without points contains nothing.
    case RegionShape::Polygon: {
      bool inside = false;
      const size_t n = r.points.size();
      for (size_t i = 0; i < n; ++i) {
        platform::Point a = r.points[i], b = r.points[(i + 1) % n];
        if (a.y == b.y) continue;
        if (a.y > b.y) std::swap(a, b);
        // The upper end of an edge counts and the lower does not, so a corner shared by two edges
        // running on downwards is counted once. Horizontal edges were skipped above, which also
        // keeps the division below from dividing by zero. On the edge (0,0) to (10,20), row 5
        // gives x = 5 * 10 / 20 = 2, so a point at x = 1 crosses it and one at x = 2 does not.
        if (p.y < a.y || p.y >= b.y) continue;
        const int64_t x = a.x + int64_t(p.y - a.y) * (b.x - a.x) / (b.y - a.y);
        if (x > p.x) inside = !inside;
      }
      return inside;
    }
    default:
      return true;
  }
}

RegionStore::RegionStore(int width, int height, int layers, int indexSize)
    : width_(std::max(width, 1)), height_(std::max(height, 1)), layers_(std::max(layers, 1)) {
  // Layer n lives in `trees_[n - 2]`, since layer 1 has no tree. Unfilled index entries stay null,
  // which `numbered` returns as no region.
  index_.assign(size_t(std::max(indexSize, 0)), nullptr);
  trees_.resize(size_t(layers_ > 1 ? layers_ - 1 : 0));
}

// A region goes down only while it lies wholly on one side of the middle line. Over 0 to 99 the
// line is 0 + 100 / 2 = 50: bounds 10 to 49 go low, 51 to 80 go high, and 10 to 50 stay here
// because an edge equal to the line counts as touching it. `hitTest` relies on this when it stops
// on a split line.
void RegionStore::insert(Node& node, const ImageRegion* r, int x0, int x1, int y0, int y1, bool vertical, int depth) {
  const int a = vertical ? x0 : y0, c = vertical ? x1 : y1;
  const int m = a + (c - a + 1) / 2;
  const int lo = vertical ? r->bounds.left : r->bounds.top;
  const int hi = vertical ? r->bounds.right : r->bounds.bottom;
  // Deep enough that each half is a line: keep it here.
  if ((lo <= m && m <= hi) || depth >= 64 || a >= c) {
    node.regions.insert(node.regions.begin(), r);
    return;
  }
  auto& child = hi < m ? node.low : node.high;
  if (!child) child = std::make_unique<Node>();
  if (vertical) {
    if (hi < m) insert(*child, r, x0, m - 1, y0, y1, false, depth + 1);
    else insert(*child, r, m, x1, y0, y1, false, depth + 1);
  } else {
    if (hi < m) insert(*child, r, x0, x1, y0, m - 1, true, depth + 1);
    else insert(*child, r, x0, x1, m, y1, true, depth + 1);
  }
}

bool RegionStore::add(ImageRegion region) {
  if (region.layer <= 0 || region.layer > layers_ || region.bounds.left >= width_ || region.bounds.right <= 0)
    return false;
  // Each region has its own allocation, so the pointers kept in the index, the list and the trees
  // stay valid when `all_` grows.
  all_.push_back(std::make_unique<ImageRegion>(std::move(region)));
  const ImageRegion* r = all_.back().get();
  // A later region with the same number takes over the index entry, while the earlier one can
  // still be hit by a point. Numbers past the index are stored but cannot be looked up.
  if (r->number < index_.size()) index_[r->number] = r;
  if (r->layer == 1) {
    layerOne_.push_back(r);
    return true;
  }
  ++hotCount_;
  focusRange_ = std::max(focusRange_, int(r->number) + 1);
  const size_t tree = size_t(r->layer - 2);
  if (auto at = std::lower_bound(used_.begin(), used_.end(), tree); at == used_.end() || *at != tree)
    used_.insert(at, tree);
  insert(trees_[tree], r, 0, width_ - 1, 0, height_ - 1, true, 0);
  return true;
}

const ImageRegion* RegionStore::hitTest(platform::Point p) const {
  for (const size_t tree : used_) {  // a file may declare thousands of layers and fill a few
    const Node* node = &trees_[tree];
    int x0 = 0, x1 = width_ - 1, y0 = 0, y1 = height_ - 1;
    bool vertical = true;
    while (node) {
      // Regions that touch a split line are tested before those further down, whatever order they
      // were added in. Only within one node does the last added win.
      for (const ImageRegion* r : node->regions)
        if (RegionContains(*r, p)) return r;
      const int a = vertical ? x0 : y0, c = vertical ? x1 : y1;
      const int m = a + (c - a + 1) / 2;
      const int v = vertical ? p.x : p.y;
      // No child can contain a point on the line, because `insert` keeps every region touching it
      // in this node. The search goes on with the next layer.
      if (v == m) break;  // on the split line
      const bool low = v < m;
      if (vertical) (low ? x1 : x0) = low ? m - 1 : m;
      else (low ? y1 : y0) = low ? m - 1 : m;
      node = (low ? node->low : node->high).get();
      vertical = !vertical;
    }
  }
  return nullptr;
}

const ImageRegion* RegionStore::numbered(int n) const {
  return n >= 0 && size_t(n) < index_.size() ? index_[size_t(n)] : nullptr;
}

const ImageRegion* RegionStore::layerOne(size_t n) const { return n < layerOne_.size() ? layerOne_[n] : nullptr; }

void RegionStore::copyFrom(const RegionStore& other) {
  for (const auto& r : other.all_) {
    ImageRegion copy = *r;
    copy.bounds = copy.bounds.intersected({0, 0, width_, height_});
    add(std::move(copy));
  }
}

RegionStore HotMacroStore(std::string_view macro) {
  // The index has no room, so `numbered` finds nothing here: the region answers to points but not
  // to a number.
  RegionStore store(32000, 32000, 2, 0);
  ImageRegion r;
  r.layer = 2;
  r.bounds = {0, 0, 32000, 32000};
  r.kind = 0;
  r.text = std::string(macro);
  store.add(std::move(r));
  return store;
}

RegionStore PictureRegionStore(const DecodedPicture& picture, platform::Size shown) {
  const auto& regions = picture.hot.regions;
  RegionStore store(shown.width, shown.height, 2, int(regions.size()));
  const bool metafile = !picture.header.bitmap();
  for (size_t i = 0; i < regions.size(); ++i) {
    const HotRegion& h = regions[i];
    ImageRegion r;
    r.number = uint16_t(i);
    r.bounds = {h.x, h.y, h.x + h.width, h.y + h.height};
    // Example: an image 200 units wide shown 300 wide moves a left edge of 50 to 50 * 300 / 200 =
    // 75. Bitmap regions keep their own coordinates.
    if (metafile && picture.header.width != 0 && picture.header.height != 0) {
      const int64_t w = picture.header.width, ht = picture.header.height;
      r.bounds = {int(r.bounds.left * shown.width / w), int(r.bounds.top * shown.height / ht),
                  int(r.bounds.right * shown.width / w), int(r.bounds.bottom * shown.height / ht)};
    }
    if (h.kind == kRegionNotHot) {
      r.layer = 1;
      r.kind = 3;
      store.add(std::move(r));
      continue;
    }
    r.layer = 2;
    switch (h.kind) {
      case 0xC8: case 0xCC: r.kind = 0; break;
      case 0xE3: case 0xE7: r.kind = 1; break;
      case 0xE2: case 0xE6: r.kind = 2; break;
      case 0xEB: case 0xEF: r.kind = 6; break;
      case 0xEA: case 0xEE: r.kind = 7; break;
      default: r.kind = 3; break;
    }
    if (r.kind == 0) {
      r.text = std::string(RegionText(picture.hot, h));
    } else if (r.kind == 6 || r.kind == 7) {
      // The region's byte, its target and its text.
      const uint32_t target = RegionTarget(picture.hot, h);
      // Kinds 6 and 7 carry one byte, then the target low byte first, then the text. The other
      // non-macro kinds hold just the four target bytes, which `ImageWindow::hitTest` puts
      // together again for kinds 1 and 2.
      r.text.push_back(char(RegionLeadByte(picture.hot, h)));
      for (int b = 0; b < 4; ++b) r.text.push_back(char(target >> (8 * b)));
      r.text += RegionText(picture.hot, h);
    } else {
      const uint32_t target = RegionTarget(picture.hot, h);
      for (int b = 0; b < 4; ++b) r.text.push_back(char(target >> (8 * b)));
    }
    store.add(std::move(r));
  }
  return store;
}

std::optional<RegionStore> ReadHotRegionFile(std::span<const uint8_t> file) {
  if (file.size() < 46 || file.size() - 46 >= 65535) return std::nullopt;
  ByteCursor c(file);
  const auto magic = c.bytes(4);
  const uint16_t version = c.u16();
  if (!c.ok() || std::string_view(reinterpret_cast<const char*>(magic.data()), 4) != "PLY2" || version != 2)
    return std::nullopt;
  c.seek(8);
  const uint16_t count = c.u16();
  const uint16_t highest = c.u16();
  const uint32_t width = c.u32(), height = c.u32();
  c.seek(24);
  const uint16_t layers = c.u16();
  c.seek(34);
  const uint16_t leading = c.u16();
  c.seek(46);
  c.skip(leading);
  if (!c.ok()) return std::nullopt;
  RegionStore store(int(std::min<uint32_t>(width, INT32_MAX)), int(std::min<uint32_t>(height, INT32_MAX)),
                    int(layers) + 2, int(highest) + 1);
  for (uint16_t i = 0; i < count; ++i) {
    // A record that does not fit wholly ends reading and is dropped.
    ImageRegion r;
    const uint16_t shape = c.u16();
    const int16_t layer = c.i16();
    r.number = c.u16();
    r.bounds.left = c.i16();
    r.bounds.top = c.i16();
    r.bounds.right = c.i16();
    r.bounds.bottom = c.i16();
    c.skip(c.u16());
    const auto text = c.bytes(c.u16());
    r.text.assign(reinterpret_cast<const char*>(text.data()), text.size());
    r.shape = shape == 1 ? RegionShape::Circle : shape == 2 ? RegionShape::Polygon : RegionShape::Rectangle;
    // Layer 1 of the file becomes layer 3, and layers of 0 or less become layer 1. Nothing from
    // the file lands in layer 2, so hot regions merged in by `copyFrom` from a layer-2 store are
    // found before the file's own. This is why the store is made with two layers more than the
    // file declares.
    r.layer = layer <= 0 ? 1 : layer + 2;
    if (r.shape == RegionShape::Circle) {
      r.cx = c.i16();
      r.cy = c.i16();
      r.radius = c.i16();
    } else if (r.shape == RegionShape::Polygon) {
      const uint16_t n = c.u16();
      // Each point takes four bytes; checking for all of them first avoids looping over a count
      // the file cannot fill.
      if (!c.has(size_t(n) * 4)) break;
      for (uint16_t k = 0; k < n; ++k) {
        const int x = c.i16(), y = c.i16();
        r.points.push_back({std::max(x, 0), std::max(y, 0)});
      }
    }
    if (!c.ok()) break;
    store.add(std::move(r));
  }
  return store;
}

}  // namespace tb::layout
