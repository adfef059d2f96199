#pragma once
// Bitmaps a device can draw.
//
// Bitmap: a device bitmap, top row first. A monochrome one holds one value (0 or 1) per pixel
// and is drawn in the device's colours: 0 in the text colour, 1 in the background colour.
// A colour one holds 0xRRGGBB per pixel.
//
// Dib: a device-independent bitmap as titles store it:
//   width, height   pixels; height > 0: rows bottom-up, height < 0: rows top-down
//   bitCount        1, 4, 8, 24 or 32 bits per pixel
//   colours         colour table for bitCount <= 8 (index -> colour)
//   bits            rows of ((bitCount * width + 31) / 32) * 4 bytes
// DibToBitmap checks every size before it reads; a two-colour black-and-white Dib becomes a
// monochrome Bitmap so that it takes the device's text and background colours.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/geometry.h"

namespace tb::platform {

struct Bitmap {
  int width = 0;
  int height = 0;
  bool monochrome = false;
  std::vector<uint32_t> pixels;  // width * height values, row by row from the top

  static Bitmap makeColour(int width, int height, uint32_t fill = 0xFFFFFF);
  static Bitmap makeMonochrome(int width, int height, uint32_t fill = 1);
  bool valid() const { return width > 0 && height > 0 && pixels.size() == size_t(width) * size_t(height); }
  uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
  uint32_t& at(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

struct Palette {
  std::vector<platform::Colour> entries;
};

struct Dib {
  int32_t width = 0;
  int32_t height = 0;
  uint16_t bitCount = 0;
  std::vector<platform::Colour> colours;
  std::vector<uint8_t> bits;

  static size_t rowBytes(int32_t width, uint16_t bitCount) {
    return (size_t(bitCount) * size_t(width) + 31) / 32 * 4;
  }
};

// Largest side we accept from a title; a picture beyond it is damaged, not real.
constexpr int kMaxBitmapSide = 32767;

// Nothing when the Dib's sizes, bit count or colour table do not fit its bits.
std::optional<Bitmap> DibToBitmap(const Dib& dib);
// The colour one pixel of `bitmap` shows with the given text and background colours.
platform::Colour PixelColour(const Bitmap& bitmap, int x, int y, platform::Colour text, platform::Colour background);

}  // namespace tb::platform
