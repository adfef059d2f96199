/*
 * Turns a stored Dib into the top-down Bitmap, one value per pixel, that devices draw. DibToBitmap
 * first rejects sizes, depths and colour tables it cannot decode, then lets a factory allocate the
 * output and fills it row by row. PixelColour later reads a stored value back as a colour,
 * according to the bitmap's kind.
 */
#include "platform/bitmap.h"

#include "common/byte_cursor.h"

namespace tb::platform {

Bitmap Bitmap::makeColour(int width, int height, uint32_t fill) {
  Bitmap b;
  b.width = width;
  b.height = height;
  b.pixels.assign(size_t(std::max(width, 0)) * size_t(std::max(height, 0)), fill);
  return b;
}

Bitmap Bitmap::makeMonochrome(int width, int height, uint32_t fill) {
  Bitmap b = makeColour(width, height, fill ? 1 : 0);
  b.monochrome = true;
  return b;
}

std::optional<Bitmap> DibToBitmap(const Dib& dib) {
  // Negating in 64 bits keeps the smallest int32_t height from overflowing; it then fails the side
  // limit.
  const int64_t h64 = dib.height < 0 ? -int64_t(dib.height) : int64_t(dib.height);
  if (dib.width <= 0 || dib.width > kMaxBitmapSide || h64 <= 0 || h64 > kMaxBitmapSide) return std::nullopt;
  const int32_t h = int32_t(h64);
  const uint16_t bpp = dib.bitCount;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return std::nullopt;
  const size_t row = Dib::rowBytes(dib.width, bpp);
  // With both sides capped, the product is at most 131068 * 32767, which fits even a 32-bit
  // size_t.
  if (row * size_t(h) > dib.bits.size()) return std::nullopt;
  if (bpp <= 8 && dib.colours.empty()) return std::nullopt;

  // Exactly black and white, in either order: drawn in the text and background colours.
  const bool mono = bpp == 1 && dib.colours.size() == 2 &&
                    ((dib.colours[0] == kBlack && dib.colours[1] == kWhite) ||
                     (dib.colours[0] == kWhite && dib.colours[1] == kBlack));
  Bitmap out = mono ? Bitmap::makeMonochrome(dib.width, h) : Bitmap::makeColour(dib.width, h);
  tb::ByteCursor bits(dib.bits);
  for (int32_t y = 0; y < h; ++y) {
    // With height 3, output row 0 comes from stored row 2; with height -3, from stored row 0.
    const int32_t srcRow = dib.height > 0 ? h - 1 - y : y;
    bits.seek(size_t(srcRow) * row);
    const std::span<const uint8_t> p = bits.bytes(row);
    if (!bits.ok()) return std::nullopt;
    for (int32_t x = 0; x < dib.width; ++x) {
      uint32_t value;
      if (bpp == 24 || bpp == 32) {
        const size_t at = size_t(x) * (bpp / 8);
        value = uint32_t(p[at + 2]) << 16 | uint32_t(p[at + 1]) << 8 | p[at];
      } else {
        const size_t bit = size_t(x) * bpp;
        // The leftmost pixel has the highest bits: at 4 bits per pixel, x = 3 starts at bit 12, so
        // byte 1 is shifted by 0 and its low nibble is the index.
        const unsigned index = (p[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
        // Indexes past the table show as black, as on the device.
        value = mono ? (index < dib.colours.size() && dib.colours[index] == kWhite ? 1u : 0u)
                     : index < dib.colours.size() ? dib.colours[index].rgb() : 0;
      }
      out.at(x, y) = value;
    }
  }
  return out;
}

Colour PixelColour(const Bitmap& bitmap, int x, int y, Colour text, Colour background) {
  const uint32_t v = bitmap.at(x, y);
  if (bitmap.monochrome) return v ? background : text;
  return Colour::fromRgb(v);
}

}  // namespace tb::platform
