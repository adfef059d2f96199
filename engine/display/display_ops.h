#pragma once
// What the display object's operations share across their files (display_api.cpp: life,
// topic choice, layout, selection, copy, painting, printing; display_scroll.cpp: scrolling).

#include <cstdint>
#include <map>
#include <new>
#include <stdexcept>

#include "display/display_state.h"
#include "tomebox/display.h"

namespace tb::display {

void Set(uint16_t* error, uint16_t code);

// Runs an operation as the engine's entry guard does: running out of memory becomes 1001 with
// the operation's failure value. Written out rather than through GuardEntry: GCC 12 with the
// sanitizers takes the optional strings some operations return through it for uninitialised.
template <typename R, typename F>
R Guarded(uint16_t* error, R failure, F&& f) {
  try {
    return f();
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  Set(error, TITLE_ERR_OUT_OF_MEMORY);
  return failure;
}

// A live display object with its view state, or null.
DisplayObject* Live(DisplayObject* d);
bool LaidOut(const DisplayObject& d, const DisplayView& v);
// Whether the view shows the region's first record from its top, and its last one to its end.
bool AtRegionTop(const DisplayView& v);
bool AtRegionBottom(const DisplayView& v);
// Keeps the display's position after a layout or a scroll; gives new items their highlights.
void AfterFill(DisplayObject& d, DisplayView& v);
// Width and height of the laid-out frames; 0, 0 when there are none.
platform::Size Extent(const DisplayView& v);
int MaxHScroll(const DisplayObject& d, const DisplayView& v);
// Lays the chosen region out for `rect` from the display's position (the caller holds the
// busy flag); 0 or the error code.
uint16_t LayOut(DisplayObject& d, DisplayView& v, const platform::Rect& rect);
// The pixels the content moved up since `before` (each laid-out record's y), `asked` when no
// record stayed; the records' y now.
int32_t Moved(const DisplayView& v, const std::map<RecordAddress, int32_t>& before, int32_t asked);
std::map<RecordAddress, int32_t> Positions(const DisplayView& v);
// Scrolls the content up by `delta` pixels (down when negative); the pixels it moved.
int32_t ScrollBy(DisplayObject& d, DisplayView& v, int32_t delta);

}  // namespace tb::display
