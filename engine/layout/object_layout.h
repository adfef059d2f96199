#pragma once
// Laying out one object into the frame array of an FC, and the pieces the object kinds share.
//
// LayOutObject dispatches on the object type: text objects and tables (text_layout.cpp,
// table_layout.cpp) and the placement of pictures and embedded windows (object_layout.cpp).
// Objects nest: text objects place inline and side objects, tables place their cells, each
// through LayOutObject again. Nesting deeper than kMaxObjectDepth fails the FC: an object on a
// line may be laid out again when its line breaks before it, so each level can double the work.

#include <cstdint>
#include <span>
#include <vector>

#include "layout/frame.h"
#include "layout/layout_context.h"
#include "layout/object_format.h"

namespace tb::layout {

constexpr int kMaxObjectDepth = 8;

// What one LayOutFC call shares with every object it lays out.
struct LayoutPass {
  LayoutPass(LayoutContext& c, FrameArray& f) : ctx(c), frames(f) {}
  LayoutContext& ctx;
  FrameArray& frames;
  bool extraction = false;
  const uint8_t* fcBase = nullptr;   // the FC's bytes: part 1 then the text block
  size_t fcSize = 0;
  size_t textBlockStart = 0;         // where the text block begins in them
  RecordAddress fcAddress = kNoAddress;
  std::vector<const InsertedObject*> inserted;  // this FC's, by position
  int depth = 0;

  bool display() const { return !extraction; }
  // Offset of a byte of the FC (0 for bytes that are not the FC's, e.g. inserted objects).
  uint32_t fcOffset(const uint8_t* p) const;
};

// State that runs on from object to object.
struct Running {
  int32_t pos = 0;         // the next character position
  int32_t firstPos = 0;    // the first position of the next frame
  uint32_t hotspot = 0;    // current hotspot number, 0 none
  int32_t hotspotCmd = -1;
  int32_t font = -1;       // the font current where the object stands (for pictures)
  size_t insertedNext = 0; // the next inserted object to place
};

struct ObjectResult {
  size_t frameFirst = 0, frameEnd = 0;
  int32_t width = 0, height = 0;
  int32_t endY = 0;     // the final y (text objects); the height otherwise
  size_t textUsed = 0;  // bytes of the text block the object took
};

// Lays the object at the start of `object` out at `origin`, taking its text from `text`.
// False when the frame array is full or the nesting too deep (out of memory to the caller).
// A damaged object adds what it could read.
bool LayOutObject(LayoutPass& pass, std::span<const uint8_t> object, std::span<const uint8_t> text,
                  int32_t availableWidth, platform::Point origin, Running& run, ObjectResult* result);
// The same for an object whose header has been read.
bool LayOutObjectSpan(LayoutPass& pass, const ObjectSpan& object, std::span<const uint8_t> text,
                      int32_t availableWidth, platform::Point origin, Running& run, ObjectResult* result);

bool LayOutTextObject(LayoutPass& pass, const ObjectSpan& object, std::span<const uint8_t> text,
                      int32_t availableWidth, Running& run, ObjectResult* result);
bool LayOutTable(LayoutPass& pass, const ObjectSpan& object, std::span<const uint8_t> text, int32_t availableWidth,
                 Running& run, ObjectResult* result);

// Adds a frame carrying the current hotspot; false when the array is full.
bool AddFrame(LayoutPass& pass, Frame f, const Running& run);

}  // namespace tb::layout
