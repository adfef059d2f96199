#pragma once
// Picture files ("|bm<n>" in a title): a list of images of one picture, each a bitmap
// (type 5 device bitmap, type 6 device-independent bitmap) or a metafile (type 8), with an
// optional block of hot regions. The device picks the image that suits it best.
//
// File: "lp" or "lP", a 16-bit image count, then one 32-bit offset per image; an image runs
// to the next image's offset (the last to the end of the file). Header values are compressed
// (ByteCursor::compressedUnsigned*). Everything here reads through ByteCursor and caps what
// it allocates, so a damaged file yields nothing rather than a crash or a huge buffer.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bitmap.h"
#include "platform/device.h"
#include "platform/geometry.h"

namespace tb::layout {

enum PictureImageType : uint8_t {
  kPictureDeviceBitmap = 5,
  kPictureDib = 6,
  kPictureMetafile = 8,
};

enum PicturePacking : uint8_t {
  kPackingNone = 0,
  kPackingRunLength = 1,
  kPackingLzss = 2,  // any other value is read as none
};

// Kind byte of a region that is not hot.
constexpr uint8_t kRegionNotHot = 0x8A;

// Largest unpacked image we make from a title (pixel bits or metafile bits).
constexpr size_t kMaxPictureBytes = size_t(64) << 20;

struct ImageHeader {
  uint8_t type = 0;
  uint8_t packing = 0;
  // Bitmaps.
  uint32_t xResolution = 0, yResolution = 0;  // read, not used: bitmaps are 96 ppi
  uint16_t planes = 0, bitsPerPixel = 0;
  uint32_t coloursUsed = 0, coloursImportant = 0;
  std::vector<platform::Colour> colours;
  // Metafiles.
  uint16_t mapMode = 0;
  uint32_t unpackedSize = 0;
  // Both: width and height (bitmaps in pixels; metafiles as stored, signed 16-bit).
  int32_t width = 0, height = 0;
  uint32_t packedSize = 0, hotSize = 0;
  uint32_t dataOffset = 0, hotOffset = 0;

  bool bitmap() const { return type == kPictureDeviceBitmap || type == kPictureDib; }
  bool picture() const { return bitmap() || type == kPictureMetafile; }
};

struct HotRegion {
  uint8_t kind = 0;
  int32_t x = 0, y = 0, width = 0, height = 0;  // image units
  uint32_t value = 0;  // text hotspots: offset of the text in the text data; else the target
};

struct HotRegions {
  std::vector<HotRegion> regions;
  std::vector<uint8_t> text;  // the text data the text hotspots point into
};

// Text hotspots ((kind AND 0xD8) = 0xC8) carry text data, the rest a 4-byte target.
inline bool IsTextRegion(uint8_t kind) { return (kind & 0xD8) == 0xC8; }

// Jumps and popups into other files: their text data is a byte, a 4-byte target, then the text.
inline bool IsExternalRegion(uint8_t kind) { return kind == 0xEA || kind == 0xEB || kind == 0xEE || kind == 0xEF; }

// The text of a text region (after the byte and target of external ones); empty when it lies
// outside the text data or has no terminator.
std::string_view RegionText(const struct HotRegions& hot, const HotRegion& region);
// The target of a region: its value, or for external regions the target in its text data.
uint32_t RegionTarget(const struct HotRegions& hot, const HotRegion& region);
// The byte that leads an external region's text data; 0 for other regions or data out of range.
uint8_t RegionLeadByte(const struct HotRegions& hot, const HotRegion& region);

// The images of a picture file; nothing when the magic or the offset table is damaged.
std::optional<std::vector<std::span<const uint8_t>>> SplitPictureFile(std::span<const uint8_t> file);

// Nothing when the header does not fit the image. Types other than 5, 6 and 8 read their type
// and packing only.
std::optional<ImageHeader> ReadImageHeader(std::span<const uint8_t> image);

// Lower suits the device better; metafiles score 50.
int ImageScore(const ImageHeader& header, const platform::DeviceCaps& device);

// The index of the image the device shows; nothing when none is a picture.
std::optional<size_t> ChooseImage(std::span<const std::span<const uint8_t>> images, const platform::DeviceCaps& device);

// The size the image is shown at on the device.
platform::Size DisplaySize(const ImageHeader& header, const platform::DeviceCaps& device);

// The image's data unpacked into `size` bytes (short data leaves zeros); nothing when the
// packed data does not lie inside the image or `size` is beyond kMaxPictureBytes.
std::optional<std::vector<uint8_t>> UnpackImageData(const ImageHeader& header, std::span<const uint8_t> image,
                                                    size_t size);

// A bitmap image as a device-independent bitmap (bottom row first); nothing when damaged.
std::optional<platform::Dib> DecodeBitmapImage(const ImageHeader& header, std::span<const uint8_t> image);

// The image's hot regions; none when it has no hot-region data or the data is damaged.
HotRegions ReadHotRegions(const ImageHeader& header, std::span<const uint8_t> image);

// A region's rectangle at the display size (multiplied first, truncated).
HotRegion ScaleRegion(const HotRegion& region, int32_t imageWidth, int32_t imageHeight, platform::Size display);

// One picture file decoded for one device.
struct DecodedPicture {
  size_t image = 0;  // index of the chosen image
  ImageHeader header;
  platform::Size display;
  std::optional<platform::Dib> dib;        // bitmaps
  std::optional<platform::Bitmap> bitmap;  // bitmaps, as the device draws them
  std::vector<uint8_t> metafile;           // metafiles: their bits
  HotRegions hot;                          // image units

  // The regions at the display size.
  std::vector<HotRegion> displayRegions() const;
};

// Nothing when no image can be chosen or the chosen one cannot be decoded.
std::optional<DecodedPicture> DecodePicture(std::span<const uint8_t> file, const platform::DeviceCaps& device);

}  // namespace tb::layout
