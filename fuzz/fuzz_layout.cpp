// Layout of arbitrary object bytes: LayOutFC must never crash, never loop, and keep its memory
// bounded by the input, whatever the object and text hold.
//
// Input: byte 0 flags (bit 0 extraction, bit 1 a layout shape, bit 2 an inserted picture),
// byte 1 the width in 4-pixel steps, byte 2 the zoom in 10 % steps, bytes 3-4 where part 1
// ends; the rest is the FC: part 1 (the object), then the text block. Pictures get sizes and
// hot regions made from their numbers.

#include <cstdint>
#include <vector>

#include "layout/layout.h"
#include "layout_fuzz_input.h"
#include "platform/recording_device.h"

namespace {

using namespace tb;
using namespace tb::layout;

class NumberedPictures : public PictureSource {
 public:
  std::optional<PictureInfo> picture(platform::Device&, int, uint16_t kind, uint16_t number) override {
    if (kind == 0xFFFF) return std::nullopt;
    PictureInfo p{number, number % 300, (number >> 4) % 300, {}};
    for (int i = 0; i < number % 5; ++i) p.regions.push_back({uint8_t(i == 2 ? 0x8A : 0xE3), i, i, 10, 10});
    return p;
  }
};

FontTable Fonts() {
  FontTable t = TwoFaceFonts();
  for (int i = 0; i < 8; ++i) {
    FontDescriptor d;
    d.faceIndex = uint16_t(i % 2);
    d.height = 6 + 5 * i;
    d.weight = i % 3 == 0 ? 700 : 400;
    d.italic = uint8_t(i % 4 == 1);
    d.raise = int8_t(i % 3 - 1);
    d.letterSpacing = int16_t(i == 5 ? 20 : 0);
    d.effects = uint8_t(i == 6 ? 4 : 0);
    t.descriptors.push_back(d);
  }
  return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kLayoutInputHeader) return 0;
  static const FontTable fonts = Fonts();
  const uint8_t flags = data[0];
  LayoutSettings settings;
  settings.width = 4 * data[1];
  settings.zoom = 10 * (1 + data[2] % 30);
  platform::RecordingDevice device;
  NumberedPictures pictures;
  LayoutContext ctx(device, &fonts, settings);
  ctx.setPictureSource(&pictures);
  if (flags & 2) ctx.shape = LayoutShape{{{0, 5}, {40, 60}, {10, 400}}, {{300, 0}, {200, 90}, {250, 500}}};
  if (flags & 4) {
    InsertedObject o;
    o.fc = 7;
    o.position = data[3] % 64;
    o.object = {0x22, 0x08, 0x80, 0x02, 0x00, 0x00, 0x03, 0x00};  // a picture, number 3
    ctx.inserted.push_back(o);
  }
  const int index = LayOutFC(ctx, FcOfInput(data, size, 7), false, flags & 1);
  if (index >= 0 && ctx.item(index)->frames.size() > kMaxFrames) __builtin_trap();
  return 0;
}
