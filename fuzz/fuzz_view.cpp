// Copy, painting, hit testing, selection and highlights over arbitrary object bytes: none may
// crash or loop, whatever the frames and the object's bytes hold.
//
// Input as for the layout target (its seeds serve here too): byte 0 flags (bit 0 show all
// hotspots), byte 1 the width in 4-pixel steps, byte 2 a highlight's start and length, bytes
// 3-4 where part 1 ends; the rest is the FC: part 1 (the object), then the text block.

#include <cstdint>
#include <vector>

#include "layout/copy.h"
#include "layout/layout.h"
#include "layout/print.h"
#include "layout/topic_view.h"
#include "layout_fuzz_input.h"
#include "platform/recording_device.h"

namespace {

using namespace tb;
using namespace tb::layout;

FontTable Fonts() {
  FontTable t = TwoFaceFonts();
  for (int i = 0; i < 4; ++i) {
    FontDescriptor d;
    d.faceIndex = uint16_t(i % 2);
    d.height = 8 + 4 * i;
    d.weight = i % 2 ? 700 : 400;
    d.raise = int8_t(i % 3 - 1);
    t.descriptors.push_back(d);
  }
  return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kLayoutInputHeader) return 0;
  static const FontTable fonts = Fonts();
  const FC fc = FcOfInput(data, size, 7 * 16384 + 20);

  platform::RecordingDevice device({400, 300}, true);
  LayoutContext copyCtx(device, &fonts, {.width = 2000});
  CopySource source{[&fc](RecordAddress) -> Result<FC> { return fc; }, &fonts, fc.address, kNoAddress};
  (void)CopyRange(copyCtx, source, std::nullopt, CopyFormat::Both);
  (void)CopyRange(copyCtx, source, CopySelection{{fc.address, data[2] % 40}, {fc.address, data[1] % 80}},
                  CopyFormat::Both);

  LayoutContext ctx(device, &fonts, {.width = 4 * data[1] + 1});
  if (LayOutFC(ctx, fc, false, false) < 0) return 0;
  TopicView view(ctx);
  view.showAllHotspots(data[0] & 1);
  view.setHighlights({{MakeTopicAddress(7, data[2] % 32), 0, 0, uint8_t(data[2] % 50 + 1)}});
  (void)view.highlightRect(0);
  for (int y = 0; y < 120; y += 7) {
    HitTestResult r;
    HotspotRecord h;
    (void)view.hitTest({(y * 13) % 400, y}, &r, &h);
    (void)view.selectAt(1 + y % 5, {(y * 29) % 400, y}, (y / 7) % 2);
  }
  (void)view.focusNext(true);
  (void)view.focusNext(false);
  (void)view.paint({0, 0, 400, 300});
  PrintJob job;
  job.page = {0, 0, 200, 60};
  job.output = job.page;
  job.selection = view.selection();
  device.startDocument("f");
  (void)PrintItems(ctx, view, job);
  return 0;
}
