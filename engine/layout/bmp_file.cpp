/*
 * Turns the bytes of a bitmap file into a platform::Dib. DecodeBmpFile reads the headers, rejects
 * sizes and depths outside its limits, loads the palette, then copies plain pixel rows or hands
 * run-length data to ExpandRunLength. That helper draws into dib.bits, so the dimensions and a
 * zeroed buffer must be in place before it is called.
 */
#include "layout/bmp_file.h"

#include "common/byte_cursor.h"
#include "layout/picture_file.h"

namespace tb::layout {

namespace {

// Run-length codings: (count, value) pairs; count 0 escapes to end of line (0), end of bitmap
// (1), a move (2, dx, dy) or a run of literal pixels (3 and up, padded to a word).
bool ExpandRunLength(ByteCursor& c, platform::Dib& dib, bool fourBits) {
  const size_t row = platform::Dib::rowBytes(dib.width, dib.bitCount);
  int x = 0, y = 0;  // y counts rows from the bottom, as stored
  auto put = [&](unsigned v) {
    if (x >= dib.width || y >= dib.height) return;
    uint8_t* r = dib.bits.data() + size_t(y) * row;
    // Two pixels share a byte, the even x in the high half: x = 3 sets the low half of byte 1. The
    // OR relies on the bits starting at zero and on positions never moving backwards.
    if (fourBits) r[x / 2] |= uint8_t((v & 0x0F) << (x % 2 ? 0 : 4));
    else r[x] = uint8_t(v);
    ++x;
  };
  while (c.has(2)) {
    const uint8_t n = c.u8(), v = c.u8();
    if (n > 0) {
      // A 4-bit run alternates the two halves of v: n = 5 with v = 0x3A gives 3, A, 3, A, 3.
      for (unsigned i = 0; i < n && x < dib.width; ++i) put(fourBits ? (i % 2 ? v : v >> 4) : v);
      continue;
    }
    if (v == 0) {
      x = 0;
      if (++y >= dib.height) return true;
    } else if (v == 1) {
      return true;
    } else if (v == 2) {
      x += c.u8();
      y += c.u8();
      if (!c.ok()) return false;
      if (y >= dib.height) return true;
    } else {
      // Five 4-bit literals take 3 bytes, so one padding byte is skipped after them.
      const size_t bytes = fourBits ? (size_t(v) + 1) / 2 : v;
      const auto lit = c.bytes(bytes);
      if (!c.ok()) return false;
      for (unsigned i = 0; i < v; ++i) put(fourBits ? (i % 2 ? lit[i / 2] : lit[i / 2] >> 4) : lit[i]);
      if (bytes % 2) c.skip(1);
    }
  }
  return true;  // data ending early leaves the rest at colour 0
}

}  // namespace

std::optional<platform::Dib> DecodeBmpFile(std::span<const uint8_t> file) {
  ByteCursor c(file);
  if (c.u8() != 'B' || c.u8() != 'M') return std::nullopt;
  c.skip(8);
  const uint32_t bitsOffset = c.u32();
  const uint32_t headerSize = c.u32();
  platform::Dib dib;
  dib.width = c.i32();
  dib.height = c.i32();
  c.u16();
  dib.bitCount = c.u16();
  const uint32_t compression = c.u32();
  const uint32_t imageSize = c.u32();
  c.skip(8);
  uint32_t used = c.u32();
  c.u32();
  if (!c.ok() || headerSize < 40 || !c.seek(14 + size_t(headerSize))) return std::nullopt;
  const int64_t h = dib.height < 0 ? -int64_t(dib.height) : dib.height;
  if (dib.width <= 0 || dib.width > platform::kMaxBitmapSide || h <= 0 || h > platform::kMaxBitmapSide) return std::nullopt;
  // Counts four bytes per pixel, the widest depth accepted below, so the limit holds whatever the
  // bit count.
  if (size_t(dib.width) * size_t(h) * 4 > kMaxPictureBytes) return std::nullopt;
  const uint16_t bpp = dib.bitCount;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return std::nullopt;
  if (bpp <= 8) {
    if (used == 0 || used > (1u << bpp)) used = 1u << bpp;
    if (!c.has(size_t(used) * 4)) return std::nullopt;
    for (uint32_t i = 0; i < used; ++i) {
      const uint8_t b = c.u8(), g = c.u8(), r = c.u8();
      c.u8();
      dib.colours.push_back({r, g, b});
    }
  }
  if (!c.seek(bitsOffset)) return std::nullopt;
  const size_t size = platform::Dib::rowBytes(dib.width, bpp) * size_t(h);
  if (compression == 0) {
    // Short pixel data is accepted; the missing tail stays zero.
    auto bits = c.bytes(std::min(size, c.remaining()));
    dib.bits.assign(size, 0);
    std::copy(bits.begin(), bits.end(), dib.bits.begin());
    return dib;
  }
  const bool rle8 = compression == 1 && bpp == 8, rle4 = compression == 2 && bpp == 4;
  if ((!rle8 && !rle4) || dib.height < 0) return std::nullopt;
  // An image size of zero, or one beyond the data left, means everything up to the end of the
  // file.
  ByteCursor data(c.bytes(imageSize && imageSize <= c.remaining() ? imageSize : c.remaining()));
  dib.bits.assign(size, 0);
  if (!ExpandRunLength(data, dib, rle4)) return std::nullopt;
  return dib;
}

}  // namespace tb::layout
