/*
 * Encodes pictures to bytes. The two image encoders first pack the data and build the hot-region
 * block, because the header that precedes both has to state their sizes; Finish then closes the
 * header with the offsets and appends colour table, data and regions. Offsets inside an image
 * count from the start of that image, while WritePictureFile, which strings finished images
 * together, writes offsets from the start of the file.
 */
#include "builder/picture_writer.h"

#include <algorithm>

#include "builder/lzss_encoder.h"
#include "common/byte_writer.h"

namespace tb::builder {

namespace {

// Compressed values: the short form keeps bit 0 clear, the long form sets it.
void PutCompressedLong(std::vector<uint8_t>& out, uint32_t v) {
  // Doubling leaves bit 0 free as the mark: 96 becomes 192 in two bytes, 40000 becomes 80001 in
  // four. Values must stay below 0x80000000, or doubling loses the top bit.
  if (v < 0x8000) PutU16(out, uint16_t(v * 2));
  else PutU32(out, v * 2 + 1);
}
void PutCompressedShort(std::vector<uint8_t>& out, uint16_t v) {
  if (v < 0x80) out.push_back(uint8_t(v * 2));
  else PutU16(out, uint16_t(v * 2 + 1));
}

// A count byte of 3 to 127 repeats the next byte; 128 + n announces n plain bytes. So 5 5 5 5 7 8
// packs to 4 5 130 7 8. Both counts stop at 127 to keep the two ranges apart within one byte.
std::vector<uint8_t> RunLengthPack(std::span<const uint8_t> data) {
  std::vector<uint8_t> out;
  size_t i = 0;
  while (i < data.size()) {
    size_t run = 1;
    while (i + run < data.size() && run < 127 && data[i + run] == data[i]) ++run;
    if (run >= 3) {
      out.push_back(uint8_t(run));
      out.push_back(data[i]);
      i += run;
      continue;
    }
    // Literals up to the next run of three.
    size_t n = 0;
    // This takes at least one byte, as a run of three at i was handled above, so the outer loop
    // moves on.
    while (i + n < data.size() && n < 127) {
      if (i + n + 2 < data.size() && data[i + n] == data[i + n + 1] && data[i + n] == data[i + n + 2]) break;
      ++n;
    }
    out.push_back(uint8_t(128 + n));
    out.insert(out.end(), data.begin() + ptrdiff_t(i), data.begin() + ptrdiff_t(i + n));
    i += n;
  }
  return out;
}

// Header fields after the type-specific part, then the packed data and hot regions.
std::vector<uint8_t> Finish(std::vector<uint8_t> head, std::span<const uint8_t> packed,
                            std::span<const uint8_t> hot, std::span<const uint8_t> colourTable) {
  // The two offsets come last in the header, then the colour table.
  const uint32_t dataOffset = uint32_t(head.size() + 8 + colourTable.size());
  // The 8 in dataOffset stands for the two offsets themselves. With 20 header bytes and a
  // 1024-byte table the data is at 1052, and after 5000 packed bytes the regions are at 6052; 0
  // means there are none.
  const uint32_t hotOffset = hot.empty() ? 0 : uint32_t(dataOffset + packed.size());
  PutU32(head, dataOffset);
  PutU32(head, hotOffset);
  head.insert(head.end(), colourTable.begin(), colourTable.end());
  head.insert(head.end(), packed.begin(), packed.end());
  head.insert(head.end(), hot.begin(), hot.end());
  return head;
}

}  // namespace

// Records have a fixed 15 bytes, so the texts, which vary in length, collect in a separate area
// behind them. The size of that area is written ahead of the records, so both are built before
// either is appended.
std::vector<uint8_t> EncodeHotRegions(std::span<const PictureRegionSource> regions) {
  if (regions.empty()) return {};
  std::vector<uint8_t> text;
  std::vector<uint8_t> out;
  out.push_back(1);
  PutU16(out, uint16_t(regions.size()));
  std::vector<uint8_t> records;
  for (const auto& r : regions) {
    records.push_back(r.kind);
    records.push_back(0);
    records.push_back(0);
    PutU16(records, uint16_t(r.x));
    PutU16(records, uint16_t(r.y));
    PutU16(records, uint16_t(r.width));
    PutU16(records, uint16_t(r.height));
    if (layout::IsTextRegion(r.kind)) {
      // The offset is taken before the text is appended: after a first macro "abc" with its
      // closing zero, the next text is at 4.
      PutU32(records, uint32_t(text.size()));
      const bool external = r.kind == 0xEA || r.kind == 0xEB || r.kind == 0xEE || r.kind == 0xEF;
      if (external) {
        // Jumps and popups into other files: a byte, the target, then the reference.
        text.push_back(r.leadByte);
        PutU32(text, r.target);
      }
      text.insert(text.end(), r.text.begin(), r.text.end());
      text.push_back(0);
    } else {
      PutU32(records, r.target);
    }
  }
  PutU32(out, uint32_t(text.size()));
  out.insert(out.end(), records.begin(), records.end());
  out.insert(out.end(), text.begin(), text.end());
  return out;
}

std::vector<uint8_t> PackImageData(std::span<const uint8_t> data, uint8_t packing) {
  switch (packing) {
    case layout::kPackingRunLength:
      return RunLengthPack(data);
    case layout::kPackingLzss:
      return LzssEncode(data);
    default:
      return {data.begin(), data.end()};
  }
}

std::vector<uint8_t> EncodeBitmapImage(const platform::Dib& dib, uint8_t type, uint8_t packing,
                                       std::span<const PictureRegionSource> regions) {
  const auto packed = PackImageData(dib.bits, packing);
  const auto hot = EncodeHotRegions(regions);
  std::vector<uint8_t> table;
  for (const auto& c : dib.colours) {
    table.push_back(c.b);
    table.push_back(c.g);
    table.push_back(c.r);
    table.push_back(0);
  }
  std::vector<uint8_t> h;
  h.push_back(type);
  h.push_back(packing);
  PutCompressedLong(h, 96);
  PutCompressedLong(h, 96);
  PutCompressedShort(h, 1);
  PutCompressedShort(h, dib.bitCount);
  PutCompressedLong(h, uint32_t(dib.width));
  PutCompressedLong(h, uint32_t(std::abs(dib.height)));
  PutCompressedLong(h, uint32_t(dib.colours.size()));
  PutCompressedLong(h, uint32_t(dib.colours.size()));
  PutCompressedLong(h, uint32_t(packed.size()));
  PutCompressedLong(h, uint32_t(hot.size()));
  return Finish(std::move(h), packed, hot, table);
}

std::vector<uint8_t> EncodeMetafileImage(std::span<const uint8_t> metafile, uint16_t mapMode, int16_t width,
                                         int16_t height, uint8_t packing,
                                         std::span<const PictureRegionSource> regions) {
  const auto packed = PackImageData(metafile, packing);
  const auto hot = EncodeHotRegions(regions);
  std::vector<uint8_t> h;
  h.push_back(layout::kPictureMetafile);
  h.push_back(packing);
  PutCompressedShort(h, mapMode);
  PutU16(h, uint16_t(width));
  PutU16(h, uint16_t(height));
  PutCompressedLong(h, uint32_t(metafile.size()));
  PutCompressedLong(h, uint32_t(packed.size()));
  PutCompressedLong(h, uint32_t(hot.size()));
  return Finish(std::move(h), packed, hot, {});
}

std::vector<uint8_t> WritePictureFile(std::span<const std::vector<uint8_t>> images) {
  std::vector<uint8_t> out{'l', 'p'};
  PutU16(out, uint16_t(images.size()));
  // The first image starts after the 4 bytes of mark and count and the offset table: images of 100
  // and 50 bytes get offsets 12 and 112.
  uint32_t at = uint32_t(4 + 4 * images.size());
  for (const auto& image : images) {
    PutU32(out, at);
    at += uint32_t(image.size());
  }
  for (const auto& image : images) out.insert(out.end(), image.begin(), image.end());
  return out;
}

}  // namespace tb::builder
