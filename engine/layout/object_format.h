#pragma once
// The objects of a topic record as layout reads them.
//
// Every object opens with the ObjectHeader (title/topic_format.h): type, size (bytes of the
// object's own data after the header) and count (character positions).
//
//   0x01, 0x20  text object       paragraph info, command stream; its text block follows
//   0x02, 0x21  topic header      no frames
//   0x03, 0x22  picture           u16 storage kind (0: "|bm" + number), u16 picture number
//   0x04, 0x23  table             below
//   0x05, 0x24  embedded window   6 unused bytes, "library,class,data" zero-terminated
//
// Paragraph info (text objects, directly after the header):
//   paragraph id          compressed signed long (unused)
//   flags                 u32: bit 16.. 25 say which fields follow; 26-27 alignment (0 left,
//                         1 right, 2 centred, 3 right); 28 no wrap
//   unit selector         compressed signed long   if bit 16  (bit 0: 1/1440 inch, else 1/144)
//   space before, after   compressed signed short  if bits 17, 18  (vertical)
//   line spacing          compressed signed short  if bit 19  (negative: exactly, else at least)
//   left, right indent    compressed signed short  if bits 20, 21  (horizontal)
//   first-line indent     compressed signed short  if bit 22
//   default tab interval  compressed signed short  if bit 23  (absent: 710 or 72, half an inch)
//   border                3 bytes                  if bit 24  (style byte: bit 0 box, 1 top,
//                                                   2 left, 3 bottom, 4 right, 5-7 line style)
//   tab count             compressed signed short  if bit 25
//   tab stops             compressed unsigned short position; bit 14 set: a compressed
//                         unsigned short type follows (0 left, 1 right, else centred)
//
// Command stream: each NUL of the text block stands for the next command.
//   0x20 VFLD +4   0x21 DTYPE +2   0x22 SEARCH_MARK +6   0x80 FONT +2   0x81 LINE_BREAK
//   0x82 PARA_END  0x83 TAB   0x85 LINE_END_EXTRA +2   0x86 INLINE_OBJECT +object
//   0x87 LEFT_OBJECT +object   0x88 RIGHT_OBJECT +object   0x89 HOTSPOT_END   0x8B NBSP
//   0x8C SOFT_HYPHEN   0xFF END   anything else: a hotspot start, +4 when (byte & 0xD8) == 0xC0,
//   otherwise a u16 length and that many bytes.
//
// Table (after the header): u8 column count, u8 flags (bit 0 absolute widths, bit 1 values in
// 1/1440 inch), u16 minimum width (only without bit 0), per column u16 width and u16 gap (the
// space before it), then cells {u16 column, object} up to u16 0xFFFF.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "common/byte_cursor.h"
#include "title/topic_format.h"

namespace tb::layout {

// Command bytes of the text object command stream (the title builder writes them too).
enum CommandByte : uint8_t {
  CMD_VFLD = 0x20,
  CMD_DTYPE = 0x21,
  CMD_SEARCH_MARK = 0x22,
  CMD_FONT = 0x80,
  CMD_LINE_BREAK = 0x81,
  CMD_PARA_END = 0x82,
  CMD_TAB = 0x83,
  CMD_LINE_END_EXTRA = 0x85,
  CMD_INLINE_OBJECT = 0x86,
  CMD_LEFT_OBJECT = 0x87,
  CMD_RIGHT_OBJECT = 0x88,
  CMD_HOTSPOT_END = 0x89,
  CMD_NBSP = 0x8B,
  CMD_SOFT_HYPHEN = 0x8C,
  CMD_END = 0xFF,
};

enum class ObjectKind { Text, TopicHeader, Picture, Table, Window, Other };
ObjectKind KindOf(uint8_t type);

enum class Alignment { Left, Right, Centred };

struct TabStopInfo {
  int32_t position = 0;  // pixels from the object's left edge, once scaled
  uint16_t type = 0;     // 0 left, 1 right, else centred
};

// Paragraph info; measurements in stored units until scale() turns them into pixels.
struct ParagraphFormat {
  uint32_t flags = 0;
  bool fineUnits = false;  // 1/1440 inch
  int32_t spaceBefore = 0, spaceAfter = 0, lineSpacing = 0;
  int32_t leftIndent = 0, rightIndent = 0, firstIndent = 0, tabInterval = 0;
  bool hasBorder = false;
  uint16_t border = 0;  // the border word: bytes 0-1
  std::vector<TabStopInfo> tabs;

  Alignment alignment() const {
    const uint32_t a = (flags >> 26) & 3;
    return a == 0 ? Alignment::Left : a == 2 ? Alignment::Centred : Alignment::Right;
  }
  bool noWrap() const { return flags & (1u << 28); }
  // Vertical values with dpiY, horizontal ones with dpiX, at `zoom` percent.
  void scale(int dpiX, int dpiY, int zoom);
  // Border widths in pixels of each side (0 when the side has none).
  int borderTop() const { return borderSide(1); }
  int borderLeft() const { return borderSide(2); }
  int borderBottom() const { return borderSide(3); }
  int borderRight() const { return borderSide(4); }

 private:
  int borderSide(int bit) const;
};

// Reads the paragraph info at the cursor; false when the bytes run out.
bool ReadParagraphFormat(ByteCursor& c, ParagraphFormat* out);

// value x pixels-per-inch x zoom / (units-per-inch x 100), truncating toward zero.
int32_t ScaleMeasure(int64_t value, int dpi, int zoom, int unitsPerInch);

struct TableColumn {
  uint16_t width = 0;
  uint16_t gap = 0;
};
struct TableFormat {
  uint8_t flags = 0;
  uint16_t minimumWidth = 0;
  std::vector<TableColumn> columns;
  bool absolute() const { return flags & 1; }
  bool fineUnits() const { return flags & 2; }
};
constexpr uint16_t kTableEnd = 0xFFFF;

// Reads the table's head up to its first cell.
bool ReadTableFormat(ByteCursor& c, TableFormat* out);

// The argument bytes a command takes in the command stream, for those with a fixed or
// length-prefixed argument (not the objects of 0x86-0x88). Nothing when the bytes run out.
std::optional<size_t> CommandArgumentSize(uint8_t command, std::span<const uint8_t> rest);

// The ObjectHeader bytes for a type, size and count (the inverse of ReadObjectHeader).
std::vector<uint8_t> EncodeObjectHeader(uint8_t type, int32_t size, uint16_t count);

// An object at the start of `bytes`: its header and the span of its own data. Nothing when the
// header is damaged or the size runs past `bytes`.
struct ObjectSpan {
  ObjectHeader header;
  size_t headerSize = 0;
  std::span<const uint8_t> data;
  size_t totalSize() const { return headerSize + data.size(); }
};
std::optional<ObjectSpan> ReadObject(std::span<const uint8_t> bytes);

}  // namespace tb::layout
