#pragma once
// Hot regions of the image window ("MVIMAGE"): "PLY2" hot-region files, the region store
// (layer 1 a plain list, every higher layer a tree that halves the region space alternately
// by a vertical and a horizontal line) and its hit tests for rectangles, circles and polygons.
// Also where the window's title-named files may come from.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/geometry.h"

namespace tb::layout {

// A file a title names for its image window, inside the title set's folder `titleDir`: a
// relative name, no "..", resolved without regard to case, no link leading out of the folder,
// and a regular file. Nothing otherwise, as for a missing file.
std::optional<std::filesystem::path> TitleSetFile(const std::filesystem::path& titleDir, std::string_view name);

enum class RegionShape : uint8_t { Rectangle = 0, Circle = 1, Polygon = 2 };

struct ImageRegion {
  RegionShape shape = RegionShape::Rectangle;
  int layer = 1;
  uint16_t number = 0;
  platform::Rect bounds;  // left <= x < right, top <= y < bottom
  int kind = 125;         // 125 for regions of a hot-region file
  std::string text;
  int cx = 0, cy = 0, radius = 0;        // circles
  std::vector<platform::Point> points;   // polygons
};

class RegionStore {
 public:
  RegionStore(int width, int height, int layers, int indexSize);

  // False (and nothing stored) for a layer of 0 or past the store's layers, a left edge at or
  // past the width, or a right edge at 0 or less.
  bool add(ImageRegion region);
  // Adds every region of `other` (in the order it added them) with its rectangle cut to this
  // store's region space.
  void copyFrom(const RegionStore& other);
  // The region under a point: layers from 2 upwards, the first found wins; layer 1 never answers.
  const ImageRegion* hitTest(platform::Point p) const;
  // Region `n` of the index, when there is one.
  const ImageRegion* numbered(int n) const;
  // The n-th layer-1 region (from 0), for highlights.
  const ImageRegion* layerOne(size_t n) const;
  // Regions outside layer 1, and the focus range (highest number outside layer 1, plus one).
  int hotCount() const { return hotCount_; }
  int focusRange() const { return focusRange_; }
  int width() const { return width_; }
  int height() const { return height_; }
  int layers() const { return layers_; }

 private:
  struct Node {
    std::vector<const ImageRegion*> regions;  // the last added first
    std::unique_ptr<Node> low, high;
  };
  void insert(Node& node, const ImageRegion* r, int x0, int x1, int y0, int y1, bool vertical, int depth);

  int width_, height_, layers_;
  std::vector<std::unique_ptr<ImageRegion>> all_;
  std::vector<const ImageRegion*> index_;
  std::vector<const ImageRegion*> layerOne_;
  std::vector<Node> trees_;  // layers 2 and up
  std::vector<size_t> used_;  // indices of trees_ holding regions, ascending
  int hotCount_ = 0, focusRange_ = 0;
};

// Whether `p` lies in the region's shape (its bounds first).
bool RegionContains(const ImageRegion& region, platform::Point p);

// The one region of "HOTMACRO": layer 2 over 32000 x 32000, kind 0 (macro) with `macro` as text.
RegionStore HotMacroStore(std::string_view macro);

// The hot regions of a picture as the image window keeps them, over the `shown` size: 0x8A
// regions in layer 1 without data, the others in layer 2 with the kind callers know (0 macro,
// 1 jump, 2 popup, 6 and 7 into other files, 3 other) and their data. Metafile rectangles are
// scaled from the image's units to the shown size.
RegionStore PictureRegionStore(const struct DecodedPicture& picture, platform::Size shown);

// A "PLY2" hot-region file as a store; nothing when the file's size, magic or version is wrong.
std::optional<RegionStore> ReadHotRegionFile(std::span<const uint8_t> file);

}  // namespace tb::layout
