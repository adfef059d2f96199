#pragma once
// Laying out hand-made objects on the reference device.
//
// Font 0 is 12 pt Arial: 16 px high, ascent 13, line height 18; letters 8 px wide, capitals
// 10, m and w 12, the space and i l j . , ' ! | : ; 4 px. Font 1 is 24 pt: 32 px high, ascent
// 26, line height 36, everything twice as wide. Pictures come from a table of fixed sizes.

#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

#include "builder/topic_model.h"
#include "layout/layout.h"
#include "layout/object_format.h"
#include "platform/recording_device.h"

namespace tb::layout::testing {

// Pictures by number: their sizes and regions as given.
class FixedPictures : public PictureSource {
 public:
  std::map<uint16_t, PictureInfo> pictures;
  std::optional<PictureInfo> picture(platform::Device&, int, uint16_t, uint16_t number) override {
    auto it = pictures.find(number);
    if (it == pictures.end()) return std::nullopt;
    return it->second;
  }
};

// The frame fields the tests compare: type, rectangle, hotspot number.
struct Box {
  uint8_t type = 0;
  int x = 0, y = 0, width = 0, height = 0;
  uint32_t hotspot = 0;
  bool operator==(const Box&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Box& b);
// The non-marker frames of an item as boxes.
std::vector<Box> Boxes(const LayoutItem& item);
// The types of every frame, markers included.
std::vector<int> Types(const LayoutItem& item);

FontTable TestFonts();

// An object of the builder's model as bytes: header, data and its text.
builder::RawObject AsRaw(const builder::TextObject& text);
// A picture reference (storage kind 0) to picture `number`.
builder::RawObject PictureObject(uint16_t number);

struct TableCell {
  uint16_t column = 0;
  builder::RawObject object;
};
// A table: flags bit 0 absolute widths, bit 1 values in 1/1440 inch; columns {width, gap}.
builder::RawObject TableObject(uint8_t flags, uint16_t minimumWidth, const std::vector<TableColumn>& columns,
                               const std::vector<TableCell>& cells);

// An FC holding one object.
FC MakeFc(const builder::RawObject& object, RecordAddress address = 100);

class Fixture {
 public:
  explicit Fixture(int width);
  LayoutContext& ctx() { return *ctx_; }
  FixedPictures& pictures() { return pictures_; }
  // Lays the object out alone (the context's items freed first); null when it fails.
  const LayoutItem* LayOut(const builder::RawObject& object, bool extraction = false);
  const LayoutItem* LayOut(const builder::TextObject& text, bool extraction = false) {
    return LayOut(AsRaw(text), extraction);
  }

 private:
  platform::RecordingDevice device_;
  FontTable fonts_;
  FixedPictures pictures_;
  std::unique_ptr<LayoutContext> ctx_;
};

}  // namespace tb::layout::testing
