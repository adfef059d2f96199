/*
 * Serialises a font table in one of three layouts, which differ in header length, slot sizes and
 * field order. All section offsets are computed from the counts first, and the sections then
 * follow one another in that same order: faces, descriptors, styles, character maps. The offsets
 * hold only while each helper writes exactly the slot size assumed for its layout, so a changed
 * field means a changed size constant.
 */
#include "builder/font_writer.h"

#include <algorithm>

#include "common/byte_writer.h"

namespace tb::builder {
namespace {

// Fills exactly `size` bytes: longer text is cut at size - 1 so that a closing NUL remains. `size`
// must be at least 1, or the subtraction wraps.
void FixedText(ByteWriter& w, const std::string& text, size_t size) {
  const size_t n = std::min(text.size(), size - 1);
  w.bytes(std::string_view(text).substr(0, n));
  w.zeros(size - n);
}

void Colour(ByteWriter& w, platform::Colour c) {
  w.u8(c.r);
  w.u8(c.g);
  w.u8(c.b);
}

// Five 4-byte numbers and eight single bytes, 28 bytes in all; the two 42-byte descriptors both
// embed it.
void LogFontPart(ByteWriter& w, const FontDescriptor& d) {
  w.i32(d.height);
  w.i32(d.width);
  w.i32(d.escapement);
  w.i32(d.orientation);
  w.i32(d.weight);
  for (uint8_t b : {d.italic, d.underline, d.strikeOut, d.charSet, d.outPrecision, d.clipPrecision, d.quality,
                    d.pitchAndFamily})
    w.u8(b);
}

void CurrentDescriptor(ByteWriter& w, const FontDescriptor& d) {
  w.u16(d.faceIndex);
  w.i16(d.letterSpacing);
  w.u16(d.styleNumber);
  Colour(w, d.textColour);
  Colour(w, d.backgroundColour);
  LogFontPart(w, d);
  w.u8(d.effects);
  w.u8(uint8_t(d.raise));
}

void IntermediateDescriptor(ByteWriter& w, const FontDescriptor& d) {
  w.u8(d.effects);
  w.u16(d.faceIndex);
  Colour(w, d.textColour);
  Colour(w, d.backgroundColour);
  w.u8(uint8_t(d.raise));
  w.i16(d.letterSpacing);
  w.u16(d.styleNumber);
  LogFontPart(w, d);
}

void OldestDescriptor(ByteWriter& w, const FontDescriptor& d) {
  // Only weights from 700 up survive, as the bold bit; bold and italic together give 3.
  w.u8(uint8_t((d.weight >= 700 ? 1 : 0) | (d.italic ? 2 : 0) | (d.underline ? 4 : 0) | (d.strikeOut ? 8 : 0)));
  // A negative height is stored as twice its size, up to 255: -12 becomes 24. A positive height
  // clamps to 0.
  w.u8(uint8_t(std::clamp(-d.height * 2, 0, 255)));
  w.u8(d.pitchAndFamily ? 1 : 0);
  w.u16(d.faceIndex);
  Colour(w, d.textColour);
  Colour(w, d.backgroundColour);
}

}  // namespace

std::vector<uint8_t> WriteFontTable(const FontTableSource& src, uint16_t layout) {
  ByteWriter w;
  const bool oldest = layout == kFontLayoutOldest;
  const bool current = layout == kFontLayoutCurrent;
  // A layout value that is neither of the two constants selects the intermediate form.
  const size_t header = oldest ? 8 : current ? 40 : 12;
  const size_t faceSize = oldest ? 20 : 32;
  const size_t descriptorSize = oldest ? 11 : 42;
  // Numbers 4, descriptor 42, flags 1, face override 33 and zeros 65 make 145; the current layout
  // adds a zero byte after the flags.
  const size_t styleSize = current ? 146 : 145;
  const size_t faceOffset = header;
  const size_t descriptorOffset = faceOffset + src.faces.size() * faceSize;
  const size_t styleOffset = descriptorOffset + src.descriptors.size() * descriptorSize;
  const size_t mapOffset = styleOffset + (oldest ? 0 : src.styles.size() * styleSize);

  w.u16(uint16_t(src.faces.size()));
  w.u16(uint16_t(src.descriptors.size()));
  w.u16(uint16_t(faceOffset));
  w.u16(uint16_t(descriptorOffset));
  if (!oldest) {
    w.u16(uint16_t(src.styles.size()));
    w.u16(uint16_t(styleOffset));
  }
  if (current) {
    w.u16(uint16_t(src.charMaps.size()));
    w.u16(uint16_t(mapOffset));
    // Sixteen bytes are written by now, so this adds 24 to reach the face offset of 40.
    w.zeros(header - w.size());
  }

  for (const auto& f : src.faces) FixedText(w, f, faceSize);
  for (const auto& d : src.descriptors) {
    if (oldest) OldestDescriptor(w, d);
    else if (current) CurrentDescriptor(w, d);
    else IntermediateDescriptor(w, d);
  }
  // Styles and character maps have no place in this layout and are dropped.
  if (oldest) return w.take();
  for (const auto& s : src.styles) {
    w.u16(s.number);
    w.u16(s.basedOn);
    if (current) {
      CurrentDescriptor(w, s.descriptor);
      w.u8(s.flags);
      w.u8(0);
    } else {
      w.u8(s.flags);
      IntermediateDescriptor(w, s.descriptor);
    }
    FixedText(w, s.faceOverride, 33);
    w.zeros(65);
  }
  if (current)
    for (const auto& m : src.charMaps) FixedText(w, m.subfile + "," + std::to_string(m.number), 32);
  return w.take();
}

}  // namespace tb::builder
