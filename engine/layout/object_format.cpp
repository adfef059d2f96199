/*
 * Decodes the stored form of topic objects and writes their headers. ReadObject splits an object
 * into header and data; layout picks a reader by KindOf, and the paragraph and table readers then
 * take their fields from a cursor in stored order. Paragraph measurements stay in stored units
 * until ParagraphFormat::scale converts them through ScaleMeasure.
 */
#include "layout/object_format.h"

#include "common/byte_writer.h"

namespace tb::layout {

ObjectKind KindOf(uint8_t type) {
  switch (type) {
    case 0x01: case 0x20: return ObjectKind::Text;
    case 0x02: case 0x21: return ObjectKind::TopicHeader;
    case 0x03: case 0x22: return ObjectKind::Picture;
    case 0x04: case 0x23: return ObjectKind::Table;
    case 0x05: case 0x24: return ObjectKind::Window;
    default: return ObjectKind::Other;
  }
}

// The product is formed in 64 bits before dividing: 720 at 96 dpi, 100 percent and 1440 units
// gives 48. Zero units per inch gives 0.
int32_t ScaleMeasure(int64_t value, int dpi, int zoom, int unitsPerInch) {
  const int64_t den = int64_t(unitsPerInch) * 100;
  return den == 0 ? 0 : int32_t(value * dpi * zoom / den);
}

// Fields whose flag bit is clear keep what *out held, and tabs are appended, so pass a fresh
// ParagraphFormat. The unit selector must be read before the tab interval, whose default depends
// on it.
bool ReadParagraphFormat(ByteCursor& c, ParagraphFormat* out) {
  ParagraphFormat& p = *out;
  c.compressedSignedLong();  // paragraph id
  p.flags = c.u32();
  auto has = [&](int bit) { return (p.flags >> bit) & 1; };
  if (has(16)) p.fineUnits = c.compressedSignedLong() & 1;
  if (has(17)) p.spaceBefore = c.compressedSignedShort();
  if (has(18)) p.spaceAfter = c.compressedSignedShort();
  if (has(19)) p.lineSpacing = c.compressedSignedShort();
  if (has(20)) p.leftIndent = c.compressedSignedShort();
  if (has(21)) p.rightIndent = c.compressedSignedShort();
  if (has(22)) p.firstIndent = c.compressedSignedShort();
  // Half an inch in either unit (710, not 720, in the fine one).
  p.tabInterval = has(23) ? c.compressedSignedShort() : (p.fineUnits ? 710 : 72);
  if (has(24)) {
    p.hasBorder = true;
    p.border = c.u16();
    c.u8();
  }
  int count = has(25) ? c.compressedSignedShort() : 0;
  for (int i = 0; i < count && c.ok(); ++i) {
    TabStopInfo t;
    uint16_t position = c.compressedUnsignedShort();
    // 0x42D0 has bit 14 set: a type follows, and the position left is 0x02D0, or 720.
    if (position & 0x4000) {
      t.type = c.compressedUnsignedShort();
      position &= ~0x4000;
    }
    t.position = position;
    if (c.ok()) p.tabs.push_back(t);
  }
  return c.ok();
}

// Call once only, since the results overwrite the stored values and a second call would scale
// pixels.
void ParagraphFormat::scale(int dpiX, int dpiY, int zoom) {
  const int upi = fineUnits ? 1440 : 144;
  auto v = [&](int32_t& f) { f = ScaleMeasure(f, dpiY, zoom, upi); };
  auto h = [&](int32_t& f) { f = ScaleMeasure(f, dpiX, zoom, upi); };
  v(spaceBefore);
  v(spaceAfter);
  v(lineSpacing);
  h(leftIndent);
  h(rightIndent);
  h(firstIndent);
  h(tabInterval);
  for (auto& t : tabs) h(t.position);
}

// Bit 0 gives all four sides a border. Style 0x42 has only the top bit and line style 2, so the
// top is 7 wide and the others 0.
int ParagraphFormat::borderSide(int bit) const {
  if (!hasBorder) return 0;
  const uint8_t style = uint8_t(border);
  if (!(style & 1) && !((style >> bit) & 1)) return 0;
  switch (style >> 5) {
    case 1: case 3: return 6;
    case 2: return 7;
    case 5: case 6: case 7: return style >> 5;
    default: return 5;
  }
}

bool ReadTableFormat(ByteCursor& c, TableFormat* out) {
  const uint8_t columns = c.u8();
  out->flags = c.u8();
  if (!out->absolute()) out->minimumWidth = c.u16();
  out->columns.clear();
  for (int i = 0; i < columns && c.ok(); ++i) {
    TableColumn col;
    col.width = c.u16();
    col.gap = c.u16();
    out->columns.push_back(col);
  }
  return c.ok();
}

// The command byte itself isn't counted. A length prefix of 5 gives 7, as its own two bytes are
// included.
std::optional<size_t> CommandArgumentSize(uint8_t command, std::span<const uint8_t> rest) {
  size_t n = 0;
  switch (command) {
    case CMD_VFLD: n = 4; break;
    case CMD_DTYPE: case CMD_FONT: case CMD_LINE_END_EXTRA: n = 2; break;
    case CMD_SEARCH_MARK: n = 6; break;
    case CMD_LINE_BREAK: case CMD_PARA_END: case CMD_TAB: case CMD_HOTSPOT_END: case CMD_NBSP:
    case CMD_SOFT_HYPHEN: case CMD_END: case CMD_INLINE_OBJECT: case CMD_LEFT_OBJECT: case CMD_RIGHT_OBJECT:
      n = 0;
      break;
    default:
      if ((command & 0xD8) == 0xC0) {
        n = 4;
      } else {
        if (rest.size() < 2) return std::nullopt;
        n = 2 + size_t(rest[0] | rest[1] << 8);
      }
  }
  if (n > rest.size()) return std::nullopt;
  return n;
}

std::vector<uint8_t> EncodeObjectHeader(uint8_t type, int32_t size, uint16_t count) {
  ByteWriter w;
  w.u8(type);
  if (type == TOPIC_TYPE_HEADER) {
    w.i32(size);
  } else if (type == 0x21) {
    w.i32(size);
    w.u16(count);
  } else {
    w.compressedSignedLong(size);
    if (type > 0x10) w.compressedUnsignedShort(count);
  }
  return w.take();
}

// The data is a view into bytes, which must outlive the result. Negative sizes are refused before
// the cast to size_t, where they would turn huge.
std::optional<ObjectSpan> ReadObject(std::span<const uint8_t> bytes) {
  ByteCursor c(bytes);
  ObjectSpan o;
  if (!ReadObjectHeader(c, &o.header) || o.header.size < 0) return std::nullopt;
  o.headerSize = c.position();
  if (size_t(o.header.size) > c.remaining()) return std::nullopt;
  o.data = c.rest().first(size_t(o.header.size));
  return o;
}

}  // namespace tb::layout
