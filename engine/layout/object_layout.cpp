/*
 * Turns one topic object into frames appended to the pass and reports their range and size.
 * LayOutObject parses the header and LayOutObjectSpan dispatches on the kind: text and tables go
 * to their own layout functions, which fill in the size, while pictures and windows are placed
 * here and measured from their frames. Running carries the character position, font and hotspot
 * from one object to the next, so objects must be laid out in document order.
 */
#include "layout/object_layout.h"

#include <algorithm>
#include <string_view>

namespace tb::layout {

// Offset of p within the pass's base block, or 0 when p lies outside it. Addresses are compared as
// integers because p may belong to another buffer.
uint32_t LayoutPass::fcOffset(const uint8_t* p) const {
  const auto at = reinterpret_cast<uintptr_t>(p), base = reinterpret_cast<uintptr_t>(fcBase);
  return fcBase && at >= base && at - base <= fcSize ? uint32_t(at - base) : 0;
}

bool AddFrame(LayoutPass& pass, Frame f, const Running& run) {
  if (run.hotspot) {
    f.flags |= FRAME_FLAG_HOT;
    f.hotspot = run.hotspot;
    f.hotspotCmd = run.hotspotCmd;
  }
  return pass.frames.push(f);
}

namespace {

// One FRAME_PICTURE followed by its region frames; in extraction mode only the positions.
bool PlacePicture(LayoutPass& pass, const ObjectSpan& object, Running& run) {
  ByteCursor c(object.data);
  const uint16_t kind = c.u16();
  PictureInfo info;
  if (c.ok() && c.has(2)) {
    // When the lookup finds nothing, info keeps its defaults and the picture still gets a frame
    // and a position.
    if (auto p = pass.ctx.pictures().pictureOf(pass.ctx.device(), pass.ctx.settings().zoom, kind, c.rest())) info = *p;
  }
  // The picture and each of its regions take one position.
  const int32_t first = run.pos;
  // Advanced before the extraction return, so positions agree in both modes. With pos 20 and two
  // regions, the picture takes 20, the regions 21 and 22, and the next object starts at 23.
  run.pos += 1 + int32_t(std::min<size_t>(info.regions.size(), 0xFFFF));
  if (pass.extraction) return true;

  Frame pic;
  pic.type = FRAME_PICTURE;
  pic.flags = FRAME_FLAG_ON_LINE;
  pic.width = info.width;
  pic.height = info.height;
  pic.ascent = info.height;
  pic.firstPos = run.firstPos;
  pic.charPos = pic.lastPos = first;
  pic.textOffset = pass.fcOffset(object.data.data()) - uint32_t(object.headerSize);
  pic.font = run.font;
  pic.handle = info.handle;
  // The region frames are pushed straight after this one, hence the + 1. With 10 frames present
  // and 3 regions the half-open range is 11 to 14.
  pic.regionFirst = uint32_t(pass.frames.size() + 1);
  pic.regionEnd = uint32_t(pass.frames.size() + 1 + info.regions.size());
  if (!pass.frames.push(pic)) return false;
  run.firstPos = first + 1;
  for (size_t i = 0; i < info.regions.size(); ++i) {
    const PictureRegion& r = info.regions[i];
    Frame f;
    f.x = r.x;
    f.y = r.y;
    f.width = r.width;
    f.height = r.height;
    f.kind = r.kind;
    f.handle = uint32_t(i);
    f.firstPos = run.firstPos;
    f.charPos = f.lastPos = first + 1 + int32_t(i);
    if (r.kind == 0x8A) {
      f.type = FRAME_PICTURE_REGION;
    } else {
      f.type = FRAME_PICTURE_HOTSPOT;
      f.flags = FRAME_FLAG_HOT;
      // The counter lives in the context, so numbers go on from one object to the next.
      f.hotspot = ++pass.ctx.hotspotCounter;
    }
    if (!pass.frames.push(f)) return false;
    run.firstPos = f.lastPos + 1;
  }
  return true;
}

// One FRAME_WINDOW of the size the window answers; it takes the next hotspot number.
bool PlaceWindow(LayoutPass& pass, const ObjectSpan& object, Running& run) {
  ByteCursor c(object.data);
  c.skip(6);
  std::string_view text = c.ok() ? c.cstring() : std::string_view();
  if (!c.ok()) {
    // Without its terminator the text runs to the end of the object.
    ByteCursor rest(object.data);
    // Data shorter than the 6 leading bytes is skipped whole and leaves an empty text.
    rest.skip(std::min<size_t>(6, object.data.size()));
    text = std::string_view(reinterpret_cast<const char*>(rest.rest().data()), rest.remaining());
  }
  // Only the first two commas split: "a,b,c,d" gives library "a", class "b" and data "c,d".
  // Missing parts stay empty.
  const size_t comma1 = text.find(',');
  const std::string_view library = text.substr(0, comma1);
  std::string_view windowClass, data;
  if (comma1 != std::string_view::npos) {
    const std::string_view after = text.substr(comma1 + 1);
    const size_t comma2 = after.find(',');
    windowClass = after.substr(0, comma2);
    if (comma2 != std::string_view::npos) data = after.substr(comma2 + 1);
  }
  const uint32_t objectOffset = pass.fcOffset(object.data.data()) - uint32_t(object.headerSize);
  const WindowInfo info =
      pass.ctx.windows().window(pass.ctx.device(), pass.fcAddress, objectOffset, library, windowClass, data);
  Frame f;
  f.type = FRAME_WINDOW;
  f.flags = FRAME_FLAG_ON_LINE;
  f.width = info.width;
  f.height = info.height;
  f.ascent = info.height;
  f.handle = info.handle;
  f.hotspot = ++pass.ctx.hotspotCounter;
  f.firstPos = run.firstPos;
  f.charPos = f.lastPos = run.pos;
  f.textOffset = objectOffset;
  f.font = run.font;
  run.pos += 1;
  run.firstPos = run.pos;
  return pass.frames.push(f);
}

}  // namespace

bool LayOutObject(LayoutPass& pass, std::span<const uint8_t> bytes, std::span<const uint8_t> text,
                  int32_t availableWidth, platform::Point origin, Running& run, ObjectResult* result) {
  auto object = ReadObject(bytes);
  if (!object) {
    // A damaged header adds nothing.
    *result = ObjectResult{};
    result->frameFirst = result->frameEnd = pass.frames.size();
    return true;
  }
  return LayOutObjectSpan(pass, *object, text, availableWidth, origin, run, result);
}

bool LayOutObjectSpan(LayoutPass& pass, const ObjectSpan& span, std::span<const uint8_t> text,
                      int32_t availableWidth, platform::Point origin, Running& run, ObjectResult* result) {
  *result = ObjectResult{};
  result->frameFirst = result->frameEnd = pass.frames.size();
  const ObjectSpan* object = &span;
  // Bounds the nesting of objects. It returns before the increment, so the depth stays balanced.
  if (pass.depth >= kMaxObjectDepth) return false;
  ++pass.depth;
  bool ok = true;
  bool sized = false;
  switch (KindOf(object->header.type)) {
    case ObjectKind::Text:
      ok = LayOutTextObject(pass, *object, text, availableWidth, run, result);
      sized = true;
      break;
    case ObjectKind::Table:
      ok = LayOutTable(pass, *object, text, availableWidth, run, result);
      sized = true;
      break;
    case ObjectKind::Picture:
      ok = PlacePicture(pass, *object, run);
      break;
    case ObjectKind::Window:
      ok = PlaceWindow(pass, *object, run);
      break;
    case ObjectKind::TopicHeader:
    case ObjectKind::Other:
      break;
  }
  // Undone before the failure return below, so the count is right on both outcomes.
  --pass.depth;
  result->frameEnd = pass.frames.size();
  if (!ok) return false;
  if (!sized) {
    // The size reaches to the furthest right and bottom edge, measured from the object's own
    // corner. Topic headers and unknown types add no frames and stay at 0 by 0.
    for (size_t i = result->frameFirst; i < result->frameEnd; ++i) {
      const Frame& f = pass.frames[i];
      if (f.marker()) continue;
      result->width = std::max(result->width, f.right());
      result->height = std::max(result->height, f.bottom());
    }
    result->endY = result->height;
  }
  // Moving comes after measuring, so width, height and endY don't include origin. Only frames this
  // call added are moved, nested ones included.
  if (origin.x || origin.y) {
    for (size_t i = result->frameFirst; i < result->frameEnd; ++i) {
      Frame& f = pass.frames[i];
      if (f.marker()) continue;  // markers have no place
      f.x += origin.x;
      f.y += origin.y;
    }
  }
  return true;
}

}  // namespace tb::layout
