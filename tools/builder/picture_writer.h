#pragma once
// Picture files ("|bm<n>") for the builder: bitmap images (type 5 or 6) and metafile images
// (type 8), each packed as asked, with hot regions, gathered into one "lp" file. The layout
// of the bytes is described in engine/layout/picture_file.h.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "layout/picture_file.h"
#include "platform/bitmap.h"

namespace tb::builder {

struct PictureRegionSource {
  uint8_t kind = 0xE3;                 // hotspot command byte, or 0x8A for a plain region
  int32_t x = 0, y = 0, width = 0, height = 0;  // image units
  uint32_t target = 0;                 // jumps and popups: the context hash or address
  std::string text;                    // text hotspots: the macro, or the file/window reference
  uint8_t leadByte = 0;                // jumps and popups into other files: the byte before the target
};

// The hot-region block of an image (empty when there are no regions).
std::vector<uint8_t> EncodeHotRegions(std::span<const PictureRegionSource> regions);

// The image's data packed: 0 none, 1 run-length, 2 LZSS.
std::vector<uint8_t> PackImageData(std::span<const uint8_t> data, uint8_t packing);

// A bitmap image of type 5 or 6 from a Dib (bottom row first).
std::vector<uint8_t> EncodeBitmapImage(const platform::Dib& dib, uint8_t type, uint8_t packing,
                                       std::span<const PictureRegionSource> regions = {});
// A metafile image: its bits, mapping mode and stored size.
std::vector<uint8_t> EncodeMetafileImage(std::span<const uint8_t> metafile, uint16_t mapMode, int16_t width,
                                         int16_t height, uint8_t packing,
                                         std::span<const PictureRegionSource> regions = {});
// The picture file holding `images` in order.
std::vector<uint8_t> WritePictureFile(std::span<const std::vector<uint8_t>> images);

// A BMP or PNG file (anything Qt reads) as a Dib: 1, 4 or 8 bits with their colour table
// when the image has one, else 24 bits. Nothing (and `error` set) when it cannot be read, or
// when this build has no Qt.
std::optional<platform::Dib> LoadImageFile(const std::string& path, std::string* error);

}  // namespace tb::builder
