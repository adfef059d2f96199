#pragma once
// What a title's topics are made of, as the builder takes them: topics with a title, a context
// string, browse links and two regions of objects. Text objects are built call by call; every
// command puts its bytes in the command stream and one NUL in the text, so the object's
// character count is the length of its text block.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tb::builder {

// Command bytes of the text object command stream.
enum : uint8_t {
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
};

class TextObject {
 public:
  explicit TextObject(ParagraphInfo info = {}) : info_(std::move(info)) {}
  // An empty spacer paragraph (type 0x01: a paragraph end and the end, count 0).
  static TextObject Spacer(ParagraphInfo info = {});

  TextObject& Font(uint16_t font);
  TextObject& Text(std::string_view cp1252);
  TextObject& LineBreak() { return Command({CMD_LINE_BREAK}); }
  TextObject& ParaEnd() { return Command({CMD_PARA_END}); }
  TextObject& Tab() { return Command({CMD_TAB}); }
  TextObject& Nbsp() { return Command({CMD_NBSP}); }
  // The hyphen goes into the text; the command's NUL follows it.
  TextObject& SoftHyphen();
  TextObject& LineEndExtra(uint16_t pixels);
  TextObject& Field(uint32_t field);
  TextObject& DataType(uint16_t type);
  TextObject& SearchMark(const std::array<uint8_t, 6>& bytes);
  // A hotspot whose start byte carries a 4-byte value ((byte & 0xD8) == 0xC0) or a text.
  TextObject& Hotspot(uint8_t startByte, uint32_t value);
  TextObject& Hotspot(uint8_t startByte, std::string_view text);
  TextObject& Jump(std::string_view context);
  TextObject& Popup(std::string_view context);
  TextObject& HotspotEnd() { return Command({CMD_HOTSPOT_END}); }
  // An object placed in the line (0x86) or at a margin (0x87, 0x88): its header and data go
  // into the command stream.
  TextObject& EmbeddedObject(uint8_t command, const RawObject& object);
  TextObject& End() { return Command({CMD_END}); }

  uint8_t type() const { return spacer_ ? 0x01 : 0x20; }
  // Paragraph info and command stream: the object's data after its header.
  std::vector<uint8_t> Data() const;
  const std::string& text() const { return text_; }

 private:
  TextObject& Command(std::initializer_list<uint8_t> bytes);
  ParagraphInfo info_;
  std::vector<uint8_t> commands_;
  std::string text_;
  bool spacer_ = false;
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

// Object header bytes for a type, data size and count.
std::vector<uint8_t> EncodeObjectHeader(uint8_t type, int32_t size, uint16_t count);

}  // namespace tb::builder
