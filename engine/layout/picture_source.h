#pragma once
// Pictures of a title for layout and painting: "|bm<n>" read from the title's baggage, the
// image chosen and decoded for the device, kept in a 5-entry cache per display object.
//
// A picture that cannot be had (missing, damaged, a negative number, a storage kind we are not
// given the bytes of) still gets a frame: the placeholder size and no regions, so the topic's
// text stays in place.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "layout/object_sources.h"
#include "layout/picture_file.h"
#include "tomebox/title.h"

namespace tb::layout {

// "|bm<n>" through the baggage, then "bm<n>" when that is not found.
std::optional<std::vector<uint8_t>> ReadPictureFile(Title* title, int32_t number);

// The frame data of a decoded picture: its display size and regions at that size.
PictureInfo PictureInfoOf(const DecodedPicture& picture, uint32_t handle);
PictureInfo PlaceholderPicture();

// Draws a picture with its top-left corner at `at` in the display object's colours (two-colour
// bitmaps take them); null draws the placeholder box. `inverted` inverts its rectangle after.
void DrawPicture(platform::Device& device, const DecodedPicture* picture, platform::Point at, bool inverted,
                 platform::Colour text, platform::Colour background);

class PictureCache {
 public:
  static constexpr size_t kEntries = 5;

  // The picture `number` decoded for `device`; null when it cannot be loaded.
  std::shared_ptr<const DecodedPicture> get(Title* title, int32_t number, const platform::DeviceCaps& device);
  // What the cache holds for `number`, without reading; null when nothing.
  std::shared_ptr<const DecodedPicture> find(int32_t number) const;

 private:
  struct Entry {
    bool used = false;
    int32_t number = 0;
    uint16_t stamp = 0;
    platform::DeviceCaps caps;
    std::shared_ptr<const DecodedPicture> picture;
  };
  uint16_t nextStamp();

  std::array<Entry, kEntries> entries_{};
  uint16_t counter_ = 1;
};

class TitlePictureSource : public PictureSource {
 public:
  explicit TitlePictureSource(Title* title) : title_(title) {}
  std::optional<PictureInfo> picture(platform::Device& device, int zoom, uint16_t storageKind,
                                     uint16_t number) override;
  // Kind 0 as Picture; any other kind decodes the picture file that follows the kind in the
  // reference itself. Such pictures are kept by their bytes (the last kEmbeddedKept of them).
  std::optional<PictureInfo> pictureOf(platform::Device& device, int zoom, uint16_t storageKind,
                                       std::span<const uint8_t> rest) override;
  static constexpr size_t kEmbeddedKept = 16;
  // The decoded picture behind a frame's handle (picture number + 1, or an embedded picture's
  // own); null for placeholders.
  std::shared_ptr<const DecodedPicture> decoded(uint32_t handle) const;
  // Draws the picture of a frame's handle. Bitmaps are rendered once on the background colour
  // where the device can be read back, and that copy is drawn while the colour stays.
  void draw(platform::Device& device, uint32_t handle, platform::Point at, bool inverted, platform::Colour text,
            platform::Colour background) override;
  std::optional<PictureRegionTarget> regionTarget(uint32_t handle, size_t index) override;

 private:
  struct Rendered {
    uint32_t handle = 0;
    std::shared_ptr<const DecodedPicture> picture;  // what the copy was made from
    platform::Colour background;
    platform::Bitmap copy;
  };
  // The picture of a handle: from the cache, or read again for the device it was placed for
  // when the cache has let it go since.
  std::shared_ptr<const DecodedPicture> placed(uint32_t handle);

  Title* title_;
  PictureCache cache_;
  std::map<uint32_t, platform::DeviceCaps> placedFor_;  // handle -> the device it was laid out for
  struct Embedded {
    uint64_t hash = 0;
    size_t size = 0;
    platform::DeviceCaps caps;
    uint32_t handle = 0;
    std::shared_ptr<const DecodedPicture> picture;
  };
  std::vector<Embedded> embedded_;  // most recently used last
  uint32_t nextEmbedded_ = 0;
  std::vector<Rendered> rendered_;  // at most PictureCache::kEntries
};

}  // namespace tb::layout
