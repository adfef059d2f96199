/*
 * Encodes paragraphs, tables and pictures into the byte form of topic objects. A TextObject grows
 * two streams side by side, command bytes and text, in which a NUL marks the place of each
 * command; data() puts the paragraph settings in front of the commands. A TableObject collects
 * cells that are already encoded, along with their text and position counts. Either kind can be
 * nested in a TextObject, and positionAdjust_ then makes up for text whose length differs from the
 * positions it stands for.
 */
#include "builder/topic_model.h"

#include <algorithm>

#include "common/byte_writer.h"
#include "title/context_hash.h"

namespace tb::builder {

// The layout depends on the type: 0x02 has a plain 32-bit size and no count, 0x21 a plain size and
// a 16-bit count, and the others a compressed size. Of those, only types above 0x10 store the
// count; for lower ones `count` is ignored.
std::vector<uint8_t> EncodeObjectHeader(uint8_t type, int32_t size, uint16_t count) {
  ByteWriter w;
  w.u8(type);
  if (type == 0x02) {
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

// Comes out complete, with the paragraph end and end commands already in it.
TextObject TextObject::spacer(ParagraphInfo info) {
  TextObject t(std::move(info));
  t.spacer_ = true;
  t.paraEnd().end();
  return t;
}

// Adds one NUL to the text for each command, whatever the length of its bytes. Commands and NULs
// pair up by order alone, so anything that adds a command has to start here.
TextObject& TextObject::putCommand(std::initializer_list<uint8_t> bytes) {
  commands_.insert(commands_.end(), bytes.begin(), bytes.end());
  text_.push_back('\0');
  return *this;
}

// Operands are stored low byte first: font 0x0102 is written as 02 01.
TextObject& TextObject::font(uint16_t font) { return putCommand({CMD_FONT, uint8_t(font), uint8_t(font >> 8)}); }

// The text must not contain a NUL, which would be taken for the place of a command.
TextObject& TextObject::addText(std::string_view cp1252) {
  text_ += cp1252;
  return *this;
}

TextObject& TextObject::softHyphen() {
  text_.push_back('-');
  return putCommand({CMD_SOFT_HYPHEN});
}

TextObject& TextObject::lineEndExtra(uint16_t pixels) {
  return putCommand({CMD_LINE_END_EXTRA, uint8_t(pixels), uint8_t(pixels >> 8)});
}

TextObject& TextObject::field(uint32_t f) {
  return putCommand({CMD_VFLD, uint8_t(f), uint8_t(f >> 8), uint8_t(f >> 16), uint8_t(f >> 24)});
}

TextObject& TextObject::dataType(uint16_t t) { return putCommand({CMD_DTYPE, uint8_t(t), uint8_t(t >> 8)}); }

TextObject& TextObject::searchMark(const std::array<uint8_t, 6>& b) {
  return putCommand({CMD_SEARCH_MARK, b[0], b[1], b[2], b[3], b[4], b[5]});
}

TextObject& TextObject::hotspot(uint8_t startByte, uint32_t v) {
  return putCommand({startByte, uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
}

// The text goes into the command bytes behind a 16-bit length, without a terminator, and not into
// the visible text. It must therefore be no longer than 65535 bytes.
TextObject& TextObject::hotspot(uint8_t startByte, std::string_view text) {
  putCommand({startByte, uint8_t(text.size()), uint8_t(text.size() >> 8)});
  commands_.insert(commands_.end(), text.begin(), text.end());
  return *this;
}

// Only the 32-bit hash of the context name is stored, so the name itself cannot be read back from
// the topic.
TextObject& TextObject::jump(std::string_view context) { return hotspot(HOTSPOT_JUMP, ContextHash(context)); }
TextObject& TextObject::popup(std::string_view context) { return hotspot(HOTSPOT_POPUP, ContextHash(context)); }

// Stores the object's header and data behind the command byte. The object's own text is not taken
// over; use nestedObject for content that brings text.
TextObject& TextObject::embeddedObject(uint8_t command, const RawObject& object) {
  putCommand({command});
  auto header = EncodeObjectHeader(object.type, int32_t(object.data.size()), object.count);
  commands_.insert(commands_.end(), header.begin(), header.end());
  commands_.insert(commands_.end(), object.data.begin(), object.data.end());
  return *this;
}

RawObject PictureReferenceObject(uint16_t number, uint16_t regions) {
  RawObject o;
  o.type = 0x22;
  // The first 16-bit word is 0 for a reference and 1 for an embedded file. The picture number
  // follows low byte first, so number 300 gives the bytes 00 00 2C 01.
  o.data = {0, 0, uint8_t(number), uint8_t(number >> 8)};
  // The picture takes one position and each region another.
  o.count = uint16_t(1 + regions);
  return o;
}

RawObject EmbeddedPictureObject(std::span<const uint8_t> file, uint16_t regions) {
  RawObject o;
  o.type = 0x22;
  // Sized at once and filled: GCC 12 at -O3 takes a two-byte list grown by insert for an
  // out-of-bounds copy.
  o.data.assign(2 + file.size(), 0);
  o.data[0] = 1;
  std::copy(file.begin(), file.end(), o.data.begin() + 2);
  o.count = uint16_t(1 + regions);
  return o;
}

TextObject& TextObject::embeddedPicture(uint8_t command, std::span<const uint8_t> file, uint16_t regions) {
  embeddedObject(command, EmbeddedPictureObject(file, regions));
  positionAdjust_ += regions;
  return *this;
}

TextObject& TextObject::pictureReference(uint8_t command, uint16_t number, uint16_t regions) {
  embeddedObject(command, PictureReferenceObject(number, regions));
  positionAdjust_ += regions;  // the NUL stands for the picture and every region
  return *this;
}

void TextObject::nest(uint8_t command, uint8_t type, const std::vector<uint8_t>& data, uint16_t count,
                      const std::string& text) {
  putCommand({command});
  auto header = EncodeObjectHeader(type, int32_t(data.size()), count);
  commands_.insert(commands_.end(), header.begin(), header.end());
  commands_.insert(commands_.end(), data.begin(), data.end());
  text_ += text;
  // Makes the nested object count for exactly `count` positions. With count 5 and 7 bytes of text,
  // text_ has grown by 8 and the adjustment is 5 - 7 - 1 = -3, which leaves 5.
  positionAdjust_ += int32_t(count) - int32_t(text.size()) - 1;  // the command's NUL has no position
}

TextObject& TextObject::nestedObject(uint8_t command, const TextObject& object) {
  nest(command, object.type(), object.data(), object.count(), object.text());
  return *this;
}

TextObject& TextObject::nestedObject(uint8_t command, const TableObject& table) {
  nest(command, 0x23, table.data(), uint16_t(table.count()), table.text());
  return *this;
}

TableObject::TableObject(std::vector<TableColumn> columns, bool absolute, bool twips, uint16_t minWidth)
    : columns_(std::move(columns)), absolute_(absolute), twips_(twips), minWidth_(minWidth) {}

// Cells are stored one after another as a column number and a complete object, in the order of the
// calls. Text and positions are summed up alongside for the table as a whole.
void TableObject::addCell(uint16_t column, const std::vector<uint8_t>& object, const std::string& text,
                          uint32_t positions) {
  ByteWriter w;
  w.u16(column);
  w.bytes(object);
  cells_.insert(cells_.end(), w.buffer().begin(), w.buffer().end());
  text_ += text;
  count_ += positions;
}

TableObject& TableObject::cell(uint16_t column, const TextObject& content) {
  const auto data = content.data();
  auto object = EncodeObjectHeader(content.type(), int32_t(data.size()), content.count());
  object.insert(object.end(), data.begin(), data.end());
  addCell(column, object, content.text(), content.count());
  return *this;
}

TableObject& TableObject::cell(uint16_t column, const RawObject& content) {
  auto object = EncodeObjectHeader(content.type, int32_t(content.data.size()), content.count);
  object.insert(object.end(), content.data.begin(), content.data.end());
  addCell(column, object, content.text, content.count);
  return *this;
}

std::vector<uint8_t> TableObject::data() const {
  ByteWriter w;
  w.u8(uint8_t(columns_.size()));
  w.u8(uint8_t((absolute_ ? 1 : 0) | (twips_ ? 2 : 0)));
  // The minimum width is present only when bit 0 of the flags is clear, so flag and field have to
  // change together.
  if (!absolute_) w.u16(minWidth_);
  for (const TableColumn& c : columns_) {
    w.u16(c.width);
    w.u16(c.gap);
  }
  w.bytes(cells_);
  // This value stands where the next cell's column number would be and ends the list, so no cell
  // may use column 65535.
  w.u16(0xFFFF);
  return w.take();
}

RawObject TableObject::object(uint8_t type) const {
  // Types up to 0x10 have no count in their header, so theirs is set to 0.
  return RawObject{type, data(), type > 0x10 ? uint16_t(count_) : uint16_t(0), text_};
}

std::vector<uint8_t> TextObject::data() const {
  ByteWriter w;
  const ParagraphInfo& p = info_;
  // Bits 16 to 25 tell which optional fields follow. They are cleared here and set again from the
  // fields actually present, so bits given in p.flags cannot contradict the data. With only
  // spaceBefore and tabs set, they come to 0x02020000.
  uint32_t flags = p.flags & ~0x03FF0000u;
  auto bit = [&](bool present, int n) {
    if (present) flags |= 1u << n;
  };
  bit(p.unitSelector.has_value(), 16);
  bit(p.spaceBefore.has_value(), 17);
  bit(p.spaceAfter.has_value(), 18);
  bit(p.lineSpacing.has_value(), 19);
  bit(p.leftIndent.has_value(), 20);
  bit(p.rightIndent.has_value(), 21);
  bit(p.firstLineIndent.has_value(), 22);
  bit(p.tabInterval.has_value(), 23);
  bit(p.border.has_value(), 24);
  bit(!p.tabs.empty(), 25);
  w.compressedSignedLong(p.id);
  w.u32(flags);
  if (p.unitSelector) w.compressedSignedLong(*p.unitSelector);
  // The fields carry no tags, so they must be written in the order of their bits, 17 to 23; the
  // unit selector (16) comes before them, border (24) and tabs (25) after.
  for (const auto& v : {p.spaceBefore, p.spaceAfter, p.lineSpacing, p.leftIndent, p.rightIndent, p.firstLineIndent,
                        p.tabInterval})
    if (v) w.compressedSignedShort(*v);
  if (p.border) w.bytes(std::span<const uint8_t>(p.border->data(), 3));
  if (!p.tabs.empty()) {
    w.compressedSignedShort(int16_t(p.tabs.size()));
    for (const auto& t : p.tabs) {
      // Bit 0x4000 announces that a type follows, so the position itself must stay below 0x4000.
      // Position 720 (0x2D0) with a type is written as 0x42D0 and then the type.
      w.compressedUnsignedShort(uint16_t(t.position | (t.type ? 0x4000 : 0)));
      if (t.type) w.compressedUnsignedShort(*t.type);
    }
  }
  w.bytes(commands_);
  return w.take();
}

}  // namespace tb::builder
