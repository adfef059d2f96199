#pragma once
// What a title's topics are made of, as the builder takes them: topics with a title, a context
// string, browse links and two regions of objects. Text objects are built call by call; every
// command puts its bytes in the command stream and one NUL in the text, so the object's
// character count is the length of its text block, except for nested objects: their command's
// NUL has no position, and their own text and positions follow it.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "layout/object_format.h"

namespace tb::builder {

// Command bytes of the text object command stream, as layout reads them.
using enum layout::CommandByte;

// Hotspot start bytes, one per kind.
enum : uint8_t {
  HOTSPOT_MACRO = 0xC8,
  HOTSPOT_JUMP = 0xE3,
  HOTSPOT_POPUP = 0xE2,
  HOTSPOT_JUMP_ADDRESS = 0xE1,
  HOTSPOT_POPUP_ADDRESS = 0xE0,
  HOTSPOT_JUMP_EXTERNAL = 0xEB,
  HOTSPOT_POPUP_EXTERNAL = 0xEA,
};

// An object stored as given: pictures, tables, embedded windows, or anything a test needs.
struct RawObject {
  uint8_t type = 0x22;
  std::vector<uint8_t> data;  // what follows the object header
  uint16_t count = 0;         // character positions (types above 0x10)
  std::string text;           // part 2
};

struct TabStop {
  uint16_t position = 0;
  std::optional<uint16_t> type;  // 0 left, 1 right, else centred
  bool operator==(const TabStop&) const = default;
};

// Paragraph info shared by the paragraphs of one text object. Optional fields are written
// (and their flag bits set) only when present.
struct ParagraphInfo {
  int32_t id = 0;
  uint32_t flags = 0;  // alignment (bits 26-27), no wrap (bit 28) and bit 0; the rest is derived
  std::optional<int32_t> unitSelector;
  std::optional<int16_t> spaceBefore, spaceAfter, lineSpacing, leftIndent, rightIndent, firstLineIndent, tabInterval;
  std::optional<std::array<uint8_t, 3>> border;
  std::vector<TabStop> tabs;
  bool operator==(const ParagraphInfo&) const = default;
};

class TableObject;

class TextObject {
 public:
  explicit TextObject(ParagraphInfo info = {}) : info_(std::move(info)) {}
  // An empty spacer paragraph (type 0x01: a paragraph end and the end, count 0).
  static TextObject spacer(ParagraphInfo info = {});

  TextObject& font(uint16_t font);
  TextObject& addText(std::string_view cp1252);
  TextObject& lineBreak() { return putCommand({CMD_LINE_BREAK}); }
  TextObject& paraEnd() { return putCommand({CMD_PARA_END}); }
  TextObject& tab() { return putCommand({CMD_TAB}); }
  TextObject& nbsp() { return putCommand({CMD_NBSP}); }
  // The hyphen goes into the text; the command's NUL follows it.
  TextObject& softHyphen();
  TextObject& lineEndExtra(uint16_t pixels);
  TextObject& field(uint32_t field);
  TextObject& dataType(uint16_t type);
  TextObject& searchMark(const std::array<uint8_t, 6>& bytes);
  // A hotspot whose start byte carries a 4-byte value ((byte & 0xD8) == 0xC0) or a text.
  TextObject& hotspot(uint8_t startByte, uint32_t value);
  TextObject& hotspot(uint8_t startByte, std::string_view text);
  TextObject& jump(std::string_view context);
  TextObject& popup(std::string_view context);
  TextObject& hotspotEnd() { return putCommand({CMD_HOTSPOT_END}); }
  // An object placed in the line (0x86) or at a margin (0x87, 0x88): its header and data go
  // into the command stream.
  // The command's NUL stands for the object's one position (a picture without regions, a
  // window); the object's own text is not stored.
  TextObject& embeddedObject(uint8_t command, const RawObject& object);
  // A picture reference (type 0x22, storage kind 0: the title's "|bm<number>") in the line or
  // at a margin. It takes one position and one per hot region of the picture, all standing on
  // the command's NUL.
  TextObject& pictureReference(uint8_t command, uint16_t number, uint16_t regions);
  // The same with the picture file itself after the storage kind (kind 1) instead of a number.
  TextObject& embeddedPicture(uint8_t command, std::span<const uint8_t> file, uint16_t regions);
  // A text object or a table placed in the line or at a margin, bringing its own text: the
  // command's NUL has no position, the object's text follows it in this object's text block,
  // and its positions count among this object's.
  TextObject& nestedObject(uint8_t command, const TextObject& object);
  TextObject& nestedObject(uint8_t command, const TableObject& table);
  TextObject& end() { return putCommand({CMD_END}); }

  uint8_t type() const { return spacer_ ? 0x01 : 0x20; }
  // Paragraph info and command stream: the object's data after its header.
  std::vector<uint8_t> data() const;
  const std::string& text() const { return text_; }
  // Character positions: the header's count (for type 0x20).
  uint16_t count() const { return uint16_t(int32_t(text_.size()) + positionAdjust_); }

 private:
  TextObject& putCommand(std::initializer_list<uint8_t> bytes);
  void nest(uint8_t command, uint8_t type, const std::vector<uint8_t>& data, uint16_t count, const std::string& text);
  ParagraphInfo info_;
  std::vector<uint8_t> commands_;
  std::string text_;
  int32_t positionAdjust_ = 0;  // positions minus text bytes, from nested objects
  bool spacer_ = false;
};

// Table object (type 0x23 with a count, 0x04 without), after its header:
//   column count   1 byte
//   flags          1 byte: bit 0 absolute widths, bit 1 values in 1/1440 inch (else 1/144)
//   minimum width  2 bytes, only without bit 0
//   columns        per column: 2-byte width, 2-byte gap (the space before the column)
//   cells          per cell: 2-byte column index, then a complete object (header and data)
//   end            2 bytes 0xFFFF
// Relative widths and gaps are fractions of 32767 of the table width (at least the minimum
// width). The cells' texts follow one another in the record's text block, in cell order; the
// table's count is the sum of the cells' positions.
struct TableColumn {
  uint16_t width = 0;
  uint16_t gap = 0;  // before the column
};

class TableObject {
 public:
  TableObject(std::vector<TableColumn> columns, bool absolute, bool twips = false, uint16_t minWidth = 0);

  TableObject& cell(uint16_t column, const TextObject& content);
  // A cell of any other object; `content.count` gives its positions, even where its header
  // stores none.
  TableObject& cell(uint16_t column, const RawObject& content);

  std::vector<uint8_t> data() const;
  const std::string& text() const { return text_; }
  uint32_t count() const { return count_; }
  // The table as a record or cell object: type 0x23 stores the count, 0x04 none.
  RawObject object(uint8_t type = 0x23) const;

 private:
  void addCell(uint16_t column, const std::vector<uint8_t>& object, const std::string& text, uint32_t positions);
  std::vector<TableColumn> columns_;
  bool absolute_;
  bool twips_;
  uint16_t minWidth_;
  std::vector<uint8_t> cells_;
  std::string text_;
  uint32_t count_ = 0;
};

using TopicObject = std::variant<TextObject, RawObject>;

struct TopicSource {
  std::string title;    // Windows-1252
  std::string context;  // may be empty
  int browsePrevious = -1;  // topic index, -1 for none
  int browseNext = -1;
  std::vector<TopicObject> nonScrolling;  // optional region
  std::vector<TopicObject> scrolling;
};

// A picture reference object of its own (type 0x22, storage kind 0): 1 + regions positions.
RawObject PictureReferenceObject(uint16_t number, uint16_t regions);
// One that carries its picture file after the storage kind (kind 1).
RawObject EmbeddedPictureObject(std::span<const uint8_t> file, uint16_t regions);

// Object header bytes for a type, data size and count.
std::vector<uint8_t> EncodeObjectHeader(uint8_t type, int32_t size, uint16_t count);

}  // namespace tb::builder
