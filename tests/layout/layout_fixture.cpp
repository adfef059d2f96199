/*
 * Builds text, picture and table objects as bytes, lays them out on a recording device and reduces
 * the frames to values that tests can compare. An object starts as a RawObject, MakeFc wraps it as
 * an FC, and Fixture::LayOut hands that to LayOutFC. Boxes and Types then read the finished item.
 */
#include "layout_fixture.h"

#include "common/byte_writer.h"

namespace tb::layout::testing {

std::ostream& operator<<(std::ostream& os, const Box& b) {
  return os << "{type " << int(b.type) << ", " << b.x << "," << b.y << " " << b.width << "x" << b.height
            << ", hotspot " << b.hotspot << "}";
}

std::vector<Box> Boxes(const LayoutItem& item) {
  std::vector<Box> out;
  for (const Frame& f : item.frames)
    if (!f.marker()) out.push_back({f.type, f.x, f.y, f.width, f.height, f.hotspot});
  return out;
}

std::vector<int> Types(const LayoutItem& item) {
  std::vector<int> out;
  for (const Frame& f : item.frames) out.push_back(f.type);
  return out;
}

FontTable TestFonts() {
  FontTable t;
  t.faces = {"Arial,0"};
  t.faceNames = {"Arial"};
  t.faceMaps = {0};
  FontDescriptor small;
  small.height = 12;
  small.weight = 400;
  FontDescriptor large = small;
  large.height = 24;
  t.descriptors = {small, large};
  return t;
}

builder::RawObject AsRaw(const builder::TextObject& text) {
  // The count is the text's byte length, one position per byte, so it must fit 16 bits.
  return {text.type(), text.data(), uint16_t(text.text().size()), text.text()};
}

builder::RawObject PictureObject(uint16_t number) {
  ByteWriter w;
  w.u16(0);
  w.u16(number);
  return {0x22, w.take(), 1, {}};
}

builder::RawObject TableObject(uint8_t flags, uint16_t minimumWidth, const std::vector<TableColumn>& columns,
                               const std::vector<TableCell>& cells) {
  ByteWriter w;
  w.u8(uint8_t(columns.size()));
  w.u8(flags);
  // Absolute tables have no minimum width field, so the argument is ignored when bit 0 is set.
  if (!(flags & 1)) w.u16(minimumWidth);
  for (const auto& c : columns) {
    w.u16(c.width);
    w.u16(c.gap);
  }
  builder::RawObject table{0x23, {}, 0, {}};
  for (const auto& cell : cells) {
    w.u16(cell.column);
    w.bytes(builder::EncodeObjectHeader(cell.object.type, int32_t(cell.object.data.size()), cell.object.count));
    w.bytes(cell.object.data);
    // Cell texts are joined in cell order, apart from the data. Two cells of five positions give a
    // count of 10, and the second cell's text starts at offset 5.
    table.text += cell.object.text;
    table.count = uint16_t(table.count + cell.object.count);
  }
  w.u16(kTableEnd);
  table.data = w.take();
  return table;
}

FC MakeFc(const builder::RawObject& object, RecordAddress address) {
  FC fc;
  fc.address = address;
  fc.bytes = builder::EncodeObjectHeader(object.type, int32_t(object.data.size()), object.count);
  fc.bytes.insert(fc.bytes.end(), object.data.begin(), object.data.end());
  // Taken between the two inserts, so it is the offset where the text begins.
  fc.part2Offset = uint32_t(fc.bytes.size());
  fc.bytes.insert(fc.bytes.end(), object.text.begin(), object.text.end());
  fc.textSize = uint32_t(object.text.size());
  fc.object = {object.type, int32_t(object.data.size()), object.count};
  return fc;
}

Fixture::Fixture(int width) : fonts_(TestFonts()) {
  LayoutSettings s;
  s.width = width;
  // The context is the last member declared, so it is destroyed before the device, fonts and
  // pictures it was given.
  ctx_ = std::make_unique<LayoutContext>(device_, &fonts_, s);
  ctx_->setPictureSource(&pictures_);
}

const LayoutItem* Fixture::LayOut(const builder::RawObject& object, bool extraction) {
  ctx_->FreeAllLayoutItems();
  const int index = LayOutFC(*ctx_, MakeFc(object), false, extraction);
  return index < 0 ? nullptr : ctx_->item(index);
}

}  // namespace tb::layout::testing
