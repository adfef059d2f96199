/*
 * Lays out one FC: splits its bytes into the object part and the text block, runs the object
 * layout over them, and stores the resulting frames and sizes as an item in the context. An FC
 * whose object header cannot be read still becomes an item, with no frames.
 */
#include <algorithm>

#include "layout/layout.h"
#include "layout/object_layout.h"

namespace tb::layout {

int LayOutFC(LayoutContext& ctx, FC fc, bool top, bool extraction) {
  FrameArray frames(kMaxFrames);
  LayoutPass pass(ctx, frames);
  pass.extraction = extraction;
  // The pass points into fc.bytes, so fc must stay in place until layout is done.
  pass.fcBase = fc.bytes.data();
  pass.fcSize = fc.bytes.size();
  pass.textBlockStart = std::min<size_t>(fc.part2Offset, fc.bytes.size());
  pass.fcAddress = fc.address;
  for (const InsertedObject& o : ctx.inserted)
    if (o.fc == fc.address) pass.inserted.push_back(&o);
  // Stable, so objects inserted at the same position keep their order in ctx.inserted.
  std::stable_sort(pass.inserted.begin(), pass.inserted.end(),
                   [](const InsertedObject* a, const InsertedObject* b) { return a->position < b->position; });

  const auto bytes = std::span<const uint8_t>(fc.bytes);
  const auto part1 = bytes.first(pass.textBlockStart);
  const auto text = bytes.subspan(pass.textBlockStart);
  Running run;
  ObjectResult result;
  const uint32_t counter = ctx.hotspotCounter;
  ByteCursor c(part1);
  ObjectSpan object;
  if (ReadObjectHeader(c, &object.header) && object.header.size >= 0) {
    // The object's data ends with part 1, whatever its stored size says.
    object.headerSize = c.position();
    // With 40 bytes in part 1, a 6-byte header and a stored size of 100, the data is the remaining
    // 34 bytes.
    object.data = c.rest().first(std::min<size_t>(size_t(object.header.size), c.remaining()));
    if (!LayOutObjectSpan(pass, object, text, ctx.settings().width, {0, 0}, run, &result)) {
      ctx.hotspotCounter = counter;  // no item: its hotspots are not counted
      return -1;
    }
  }

  LayoutItem item;
  item.frames = std::move(frames.items());
  item.width = result.width;
  item.height = result.height;
  item.endY = result.endY;
  item.charCount = fc.object.count;
  item.baseCount = fc.baseCount;
  item.extraction = extraction;
  item.positions = run.pos;
  item.hotspotsEnd = ctx.hotspotCounter;
  // Moved last, since the counts above are read from fc.
  item.fc = std::move(fc);
  return ctx.addItem(std::move(item), top);
}

}  // namespace tb::layout
