/*
 * Turns the bytes of a picture file into one image ready to draw on a given device. DecodePicture
 * runs the steps in order: split the file into images, score their headers against the device,
 * work out the display size, unpack and decode the chosen image, then read its hot regions. The
 * functions share no state. Split images are views into the caller's bytes, while a DecodedPicture
 * owns what it holds. Regions stay in image units until displayRegions scales them.
 */
#include "layout/picture_file.h"

#include <algorithm>

#include "common/byte_cursor.h"
#include "platform/mapping.h"
#include "title/lzss.h"

namespace tb::layout {

// The spans point into `file`, so its bytes must outlive them. Offsets count from the start of the
// file: with a count of 2, offsets 12 and 40 and a file of 100 bytes, the images are bytes 12 to
// 39 and 40 to 99.
std::optional<std::vector<std::span<const uint8_t>>> SplitPictureFile(std::span<const uint8_t> file) {
  ByteCursor c(file);
  const uint8_t m0 = c.u8(), m1 = c.u8();
  if (!c.ok() || m0 != 'l' || (m1 != 'p' && m1 != 'P')) return std::nullopt;
  const uint16_t count = c.u16();
  // The table must fit in the file before a vector is sized from its count.
  if (!c.ok() || count == 0 || !c.has(size_t(count) * 4)) return std::nullopt;
  std::vector<uint32_t> offsets(count);
  for (auto& o : offsets) o = c.u32();
  std::vector<std::span<const uint8_t>> images;
  images.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const size_t start = offsets[i];
    const size_t end = i + 1 < count ? offsets[i + 1] : file.size();
    // Offsets may not decrease; two equal ones give an empty image, which ReadImageHeader then
    // turns down. The test also keeps subspan within the file.
    if (start > end || end > file.size()) return std::nullopt;
    images.push_back(file.subspan(start, end - start));
  }
  return images;
}

std::optional<ImageHeader> ReadImageHeader(std::span<const uint8_t> image) {
  ByteCursor c(image);
  ImageHeader h;
  h.type = c.u8();
  h.packing = c.u8();
  if (!c.ok()) return std::nullopt;
  if (h.bitmap()) {
    h.xResolution = c.compressedUnsignedLong();
    h.yResolution = c.compressedUnsignedLong();
    h.planes = c.compressedUnsignedShort();
    h.bitsPerPixel = c.compressedUnsignedShort();
    // The stored value can use all 32 bits, and the clamp keeps it from turning negative in the
    // signed field.
    h.width = int32_t(std::min<uint32_t>(c.compressedUnsignedLong(), INT32_MAX));
    h.height = int32_t(std::min<uint32_t>(c.compressedUnsignedLong(), INT32_MAX));
    h.coloursUsed = c.compressedUnsignedLong();
    h.coloursImportant = c.compressedUnsignedLong();
    h.packedSize = c.compressedUnsignedLong();
    h.hotSize = c.compressedUnsignedLong();
    h.dataOffset = c.u32();
    h.hotOffset = c.u32();
    // Each colour takes 4 bytes, so a count larger than the image can hold fails here, before
    // reserve allocates for it.
    if (!c.ok() || !c.has(size_t(h.coloursUsed) * 4)) return std::nullopt;
    h.colours.reserve(h.coloursUsed);
    for (uint32_t i = 0; i < h.coloursUsed; ++i) {
      // Entries are stored blue, green, red, then a fourth byte that is dropped.
      const uint8_t b = c.u8(), g = c.u8(), r = c.u8();
      c.u8();
      h.colours.push_back({r, g, b});
    }
  } else if (h.type == kPictureMetafile) {
    h.mapMode = c.compressedUnsignedShort();
    h.width = c.i16();
    h.height = c.i16();
    h.unpackedSize = c.compressedUnsignedLong();
    h.packedSize = c.compressedUnsignedLong();
    h.hotSize = c.compressedUnsignedLong();
    h.dataOffset = c.u32();
    h.hotOffset = c.u32();
  }
  if (!c.ok()) return std::nullopt;
  return h;
}

// Resolution and colour depth add up. At 96 dpi a bitmap of the device's own format scores 0, one
// with fewer colours 25 and one with more 75, so a metafile at 50 beats only the last. At any
// other resolution bitmaps start at 100 or 200 and a metafile wins.
int ImageScore(const ImageHeader& h, const platform::DeviceCaps& d) {
  if (h.type == kPictureMetafile) return 50;
  int score = d.dpiX == 96 && d.dpiY == 96 ? 0 : d.dpiX == d.dpiY ? 100 : 200;
  const int64_t mine = int64_t(h.planes) * h.bitsPerPixel, device = int64_t(d.planes) * d.bitsPerPixel;
  if (h.planes == d.planes && h.bitsPerPixel == d.bitsPerPixel) {
    // the same
  } else if (mine < device) {
    score += 25;
  } else {
    // More colours, or as many laid out in other planes and bits.
    score += 75;
  }
  return score;
}

std::optional<size_t> ChooseImage(std::span<const std::span<const uint8_t>> images, const platform::DeviceCaps& d) {
  if (images.size() == 1) {
    auto h = ReadImageHeader(images[0]);
    if (h && h->picture()) return 0;
    return std::nullopt;
  }
  std::optional<size_t> best;
  int bestScore = 0;
  for (size_t i = 0; i < images.size(); ++i) {
    auto h = ReadImageHeader(images[i]);
    if (!h || !h->picture()) continue;
    const int s = ImageScore(*h, d);
    // The strict comparison lets the earlier image win a tie.
    if (!best || s < bestScore) {
      best = i;
      bestScore = s;
    }
  }
  return best;
}

platform::Size DisplaySize(const ImageHeader& h, const platform::DeviceCaps& d) {
  if (h.bitmap()) {
    const int r = d.dpiX;
    if (r <= 0) return {h.width, h.height};
    // Bitmaps grow by whole factors only, taken from the horizontal resolution for both axes: 192
    // dpi doubles them, 144 dpi leaves them as they are. Below 96 dpi they shrink the same way, 48
    // dpi halving them, but never under one pixel.
    if (r / 96 >= 1) {
      const int64_t f = r / 96;
      return {int32_t(std::min<int64_t>(h.width * f, INT32_MAX)), int32_t(std::min<int64_t>(h.height * f, INT32_MAX))};
    }
    const int32_t f = std::max(1, 96 / r);
    return {std::max(1, h.width / f), std::max(1, h.height / f)};
  }
  if (h.mapMode == 7 || h.mapMode == 8) {
    if (h.width <= 0 || h.height <= 0) return {100, 100};
    // These modes count 2540 units to the inch, so a width of 5080 at 96 dpi gives 192 pixels. The
    // 64-bit product cannot overflow before the division.
    return {int32_t(int64_t(h.width) * d.dpiX / 2540), int32_t(int64_t(h.height) * d.dpiY / 2540)};
  }
  platform::Mapping m(d.dpiX, d.dpiY);
  m.setMode(int(h.mapMode));
  // Stored extents are signed, and a size must not be negative.
  return {std::abs(m.widthToDevice(h.width)), std::abs(m.heightToDevice(h.height))};
}

namespace {

// Control byte c: c >= 128 copies the next c - 128 bytes, else the next byte is repeated c
// times. Output past `out` is dropped.
void RunLengthUnpack(std::span<const uint8_t> packed, std::span<uint8_t> out) {
  // For example 03 41 82 42 43 unpacks to 41 41 41 42 43: a repeat of three, then two bytes
  // copied. `at` never passes out.size(), so the subtractions below cannot wrap.
  ByteCursor c(packed);
  size_t at = 0;
  while (!c.atEnd()) {
    const uint8_t control = c.u8();
    if (control >= 128) {
      // A run cut off by the end of the data copies the bytes that are left.
      auto run = c.bytes(std::min<size_t>(control - 128, c.remaining()));
      const size_t n = std::min(run.size(), out.size() - at);
      std::copy_n(run.begin(), n, out.begin() + ptrdiff_t(at));
      at += n;
    } else {
      if (c.atEnd()) break;
      const uint8_t b = c.u8();
      const size_t n = std::min<size_t>(control, out.size() - at);
      std::fill_n(out.begin() + ptrdiff_t(at), n, b);
      at += n;
    }
  }
}

}  // namespace

std::optional<std::vector<uint8_t>> UnpackImageData(const ImageHeader& h, std::span<const uint8_t> image, size_t size) {
  // Tested before any buffer is made, since `size` comes from header values.
  if (size > kMaxPictureBytes) return std::nullopt;
  ByteCursor c(image);
  if (!c.seek(h.dataOffset)) return std::nullopt;
  const auto packed = c.bytes(h.packedSize);
  if (!c.ok()) return std::nullopt;
  std::vector<uint8_t> out;
  switch (h.packing) {
    case kPackingRunLength:
      out.assign(size, 0);
      RunLengthUnpack(packed, out);
      break;
    case kPackingLzss: {
      // The decoder gets kLzssMaxMatch bytes of room beyond `size`; the resize below cuts the
      // buffer back to what the caller asked for.
      out.assign(size + kLzssMaxMatch, 0);
      auto n = LzssDecode(packed, out, size);
      if (!n) return std::nullopt;
      out.resize(size);
      break;
    }
    default:
      out.assign(size, 0);
      std::copy_n(packed.begin(), std::min(size, packed.size()), out.begin());
      break;
  }
  return out;
}

std::optional<platform::Dib> DecodeBitmapImage(const ImageHeader& h, std::span<const uint8_t> image) {
  // Bounding both sides first keeps the size arithmetic below small.
  if (!h.bitmap() || h.width <= 0 || h.height <= 0 || h.width > platform::kMaxBitmapSide ||
      h.height > platform::kMaxBitmapSide)
    return std::nullopt;
  const uint16_t bpp = h.bitsPerPixel;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return std::nullopt;
  const size_t rows = platform::Dib::rowBytes(h.width, bpp) * size_t(h.height);
  // The device bitmap is as large again in pixels: keep both within bounds.
  if (size_t(h.width) * size_t(h.height) * 4 > kMaxPictureBytes) return std::nullopt;
  auto bits = UnpackImageData(h, image, rows);
  if (!bits) return std::nullopt;
  platform::Dib dib;
  dib.width = h.width;
  dib.height = h.height;
  dib.bitCount = bpp;
  dib.colours = h.colours;
  // A two-colour device bitmap without a table draws in the text and background colours.
  if (bpp == 1 && (h.type == kPictureDeviceBitmap || dib.colours.empty()))
    dib.colours = {platform::kBlack, platform::kWhite};
  dib.bits = std::move(*bits);
  return dib;
}

HotRegions ReadHotRegions(const ImageHeader& h, std::span<const uint8_t> image) {
  HotRegions out;
  if (h.hotSize == 0) return out;
  ByteCursor all(image);
  if (!all.seek(h.hotOffset)) return out;
  // A second cursor over the block alone keeps the reads below from running into other image data.
  ByteCursor c(all.bytes(h.hotSize));
  if (!all.ok()) return out;
  c.u8();
  const uint16_t count = c.u16();
  const uint32_t textSize = c.u32();
  // A region record is 15 bytes: kind, 2 skipped bytes, four 16-bit coordinates and a 32-bit
  // value. If the records do not all fit, none is returned.
  if (!c.ok() || !c.has(size_t(count) * 15)) return out;
  out.regions.reserve(count);
  for (uint16_t i = 0; i < count; ++i) {
    HotRegion r;
    r.kind = c.u8();
    c.skip(2);
    r.x = c.u16();
    r.y = c.u16();
    r.width = c.u16();
    r.height = c.u16();
    r.value = c.u32();
    out.regions.push_back(r);
  }
  // The text data follows the records directly; a stated size beyond the block is cut to what is
  // there.
  auto text = c.bytes(std::min<size_t>(textSize, c.remaining()));
  out.text.assign(text.begin(), text.end());
  return out;
}

// The view points into `hot.text`, so it is valid only as long as `hot` is unchanged.
std::string_view RegionText(const HotRegions& hot, const HotRegion& r) {
  if (!IsTextRegion(r.kind)) return {};
  ByteCursor c(hot.text);
  if (!c.seek(r.value)) return {};
  // Steps over the lead byte and the 4-byte target.
  if (IsExternalRegion(r.kind)) c.skip(5);
  return c.cstring();
}

uint32_t RegionTarget(const HotRegions& hot, const HotRegion& r) {
  if (!IsTextRegion(r.kind)) return r.value;
  // The external kinds all pass IsTextRegion too, so this second test separates them from plain
  // text regions, which have no target.
  if (!IsExternalRegion(r.kind)) return 0;
  ByteCursor c(hot.text);
  c.seek(r.value);
  c.skip(1);
  return c.u32();
}

uint8_t RegionLeadByte(const HotRegions& hot, const HotRegion& r) {
  if (!IsExternalRegion(r.kind)) return 0;
  ByteCursor c(hot.text);
  c.seek(r.value);
  const uint8_t b = c.u8();
  return c.ok() ? b : 0;
}

// Multiplying in 64 bits before dividing loses the least: x 33 in an image 100 wide shown 50 wide
// becomes 16. A zero image side leaves that axis unscaled.
HotRegion ScaleRegion(const HotRegion& r, int32_t imageWidth, int32_t imageHeight, platform::Size display) {
  HotRegion s = r;
  if (imageWidth != 0) {
    s.x = int32_t(int64_t(r.x) * display.width / imageWidth);
    s.width = int32_t(int64_t(r.width) * display.width / imageWidth);
  }
  if (imageHeight != 0) {
    s.y = int32_t(int64_t(r.y) * display.height / imageHeight);
    s.height = int32_t(int64_t(r.height) * display.height / imageHeight);
  }
  return s;
}

// Keeps the order of `hot.regions`, so an index into the result also finds the region's target.
std::vector<HotRegion> DecodedPicture::displayRegions() const {
  std::vector<HotRegion> out;
  out.reserve(hot.regions.size());
  for (const auto& r : hot.regions) out.push_back(ScaleRegion(r, header.width, header.height, display));
  return out;
}

// Nothing in the result refers to `file`, which may be freed afterwards. If the chosen image
// cannot be decoded, the next best is not tried; damaged hot regions only leave the picture
// without them.
std::optional<DecodedPicture> DecodePicture(std::span<const uint8_t> file, const platform::DeviceCaps& device) {
  auto images = SplitPictureFile(file);
  if (!images) return std::nullopt;
  auto chosen = ChooseImage(*images, device);
  if (!chosen) return std::nullopt;
  const auto image = (*images)[*chosen];
  auto header = ReadImageHeader(image);
  if (!header) return std::nullopt;
  DecodedPicture p;
  p.image = *chosen;
  p.header = std::move(*header);
  p.display = DisplaySize(p.header, device);
  if (p.header.bitmap()) {
    p.dib = DecodeBitmapImage(p.header, image);
    if (!p.dib) return std::nullopt;
    p.bitmap = platform::DibToBitmap(*p.dib);
    if (!p.bitmap) return std::nullopt;
  } else {
    // ChooseImage accepts only bitmaps and metafiles, so this is a metafile.
    auto bits = UnpackImageData(p.header, image, p.header.unpackedSize);
    if (!bits) return std::nullopt;
    p.metafile = std::move(*bits);
  }
  p.hot = ReadHotRegions(p.header, image);
  return p;
}

}  // namespace tb::layout
