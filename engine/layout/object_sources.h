#pragma once
// Where layout gets the sizes of pictures and embedded windows. The picture module resolves a
// picture reference to its display size and hot regions; the display object makes (or reuses)
// embedded windows and asks them their size. Layout only places what they answer.
//
// Until those modules provide their own, the placeholder sources below give every picture and
// every window a fixed size and no regions, so topics with them lay out and stay addressable.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/device.h"
#include "title/topic_format.h"

namespace tb::layout {

struct PictureRegion {
  uint8_t kind = 0;  // 0x8A: a plain region, not hot
  int32_t x = 0, y = 0, width = 0, height = 0;  // display pixels, relative to the picture
};

struct PictureInfo {
  uint32_t handle = 0;  // the resolver's own; 0 is allowed
  int32_t width = 0, height = 0;
  std::vector<PictureRegion> regions;
};

// Fixed sizes: the size a picture or window gets before its module is in place.
constexpr int32_t kPlaceholderPictureSide = 100;
constexpr int32_t kPlaceholderWindowWidth = 100;
constexpr int32_t kPlaceholderWindowHeight = 50;

// What a hot region of a picture leads to: its target value, and the text of macros and of
// jumps and popups into other files.
struct PictureRegionTarget {
  uint32_t target = 0;
  std::string text;  // Windows-1252
  uint8_t leadByte = 0;  // jumps and popups into other files: the byte their data starts with
};

class PictureSource {
 public:
  virtual ~PictureSource() = default;
  // The picture of a reference (storage kind, number) at `zoom` percent on `device`; nothing
  // when it cannot be had.
  virtual std::optional<PictureInfo> picture(platform::Device& device, int zoom, uint16_t storageKind,
                                             uint16_t number) = 0;
  // The picture of a reference object from its storage kind and the bytes after the kind: for
  // kind 0 the 2-byte picture number, for any other kind the picture file itself. By default
  // the first two bytes go to Picture as the number.
  virtual std::optional<PictureInfo> pictureOf(platform::Device& device, int zoom, uint16_t storageKind,
                                               std::span<const uint8_t> rest) {
    const uint16_t number = rest.size() >= 2 ? uint16_t(rest[0] | rest[1] << 8) : 0;
    return picture(device, zoom, storageKind, number);
  }
  // Draws the picture of a handle `picture` gave, its top-left corner at `at`, in the display's
  // text and background colours (two-colour bitmaps take them); `inverted` inverts it after.
  // By default: the placeholder box, framed in the text colour.
  virtual void draw(platform::Device& device, uint32_t, platform::Point at, bool inverted, platform::Colour text,
                    platform::Colour background) {
    platform::DeviceStateSaver saved(device);
    const platform::Rect box{at.x, at.y, at.x + kPlaceholderPictureSide, at.y + kPlaceholderPictureSide};
    device.selectPen(platform::Pen{platform::PenStyle::Solid, 1, text});
    device.selectBrush(platform::Brush{platform::BrushStyle::Solid, background});
    device.rectangle(box);
    if (inverted) device.invertRect(box);
  }
  // Region `index` of a picture handle; nothing when the source cannot tell.
  virtual std::optional<PictureRegionTarget> regionTarget(uint32_t, size_t) { return std::nullopt; }
};

struct WindowInfo {
  uint32_t handle = 0;
  int32_t width = 0, height = 0;
};

class WindowSource {
 public:
  virtual ~WindowSource() = default;
  // The window an embedded-window object asks for; `fc` and `objectOffset` identify the object
  // so that a window made before for the same object is reused.
  virtual WindowInfo window(platform::Device& device, RecordAddress fc, uint32_t objectOffset,
                            std::string_view library, std::string_view windowClass, std::string_view data) = 0;
  // The layout item holding window `handle` was freed (a new topic, a new layout, the window
  // scrolled out of the laid-out items, or the display going away).
  virtual void removed(uint32_t) {}
};


class PlaceholderPictureSource : public PictureSource {
 public:
  std::optional<PictureInfo> picture(platform::Device&, int, uint16_t, uint16_t) override {
    return PictureInfo{0, kPlaceholderPictureSide, kPlaceholderPictureSide, {}};
  }
};

class PlaceholderWindowSource : public WindowSource {
 public:
  WindowInfo window(platform::Device&, RecordAddress, uint32_t, std::string_view, std::string_view,
                    std::string_view) override {
    return {0, kPlaceholderWindowWidth, kPlaceholderWindowHeight};
  }
};

}  // namespace tb::layout
