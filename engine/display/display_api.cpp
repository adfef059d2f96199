// Temporary: the display interface links; the operations follow.
#include "tomebox/display.h"

namespace tb {
namespace {
void Set(uint16_t* error, uint16_t code) {
  if (error) *error = code;
}
}  // namespace

void DisplayDestroy(DisplayObject*) {}
DisplayPtr DisplayCreate(Title*, uint16_t* error) { return Set(error, TITLE_ERR_BAD_ARGUMENT), nullptr; }
void DisplayAttachWindow(DisplayObject*, platform::Window*, uint16_t* error) { Set(error, TITLE_ERR_BAD_ARGUMENT); }
platform::Window* DisplayGetWindow(DisplayObject*) { return nullptr; }
bool DisplaySetZoom(DisplayObject*, int, uint16_t* error) { return Set(error, TITLE_ERR_BAD_ARGUMENT), false; }
int DisplayGetZoom(DisplayObject*) { return -1; }
void DisplaySetKerningThreshold(DisplayObject*, int) {}
void DisplaySetColours(DisplayObject*, platform::Colour, platform::Colour) {}
void DisplaySetScrollable(DisplayObject*, bool, bool) {}
bool DisplayShowAt(DisplayObject*, RecordAddress, int, int32_t, uint16_t* error) { return Set(error, TITLE_ERR_BAD_ARGUMENT), false; }
bool DisplayGetPosition(DisplayObject*, RecordAddress*, int*, int32_t*) { return false; }
bool DisplaySetRect(DisplayObject*, const platform::Rect*, uint16_t* error) { return Set(error, TITLE_ERR_BAD_ARGUMENT), false; }
platform::Size DisplayGetExtent(DisplayObject*) { return {}; }
platform::Size DisplayEstimatedExtent(DisplayObject*) { return {}; }
int64_t DisplayPrevTopic(DisplayObject*) { return -1; }
int64_t DisplayNextTopic(DisplayObject*) { return -1; }
int32_t DisplayTopicNumber(DisplayObject*) { return -1; }
std::optional<std::string> DisplayGetTitle(DisplayObject*) { return std::nullopt; }
std::optional<std::string> DisplayGetContextString(DisplayObject*) { return std::nullopt; }
DisplayScrollRanges DisplayScrollRange(DisplayObject*) { return {}; }
int DisplayVScroll(DisplayObject*, platform::Point*, platform::Rect*, platform::Rect*, int, int, uint16_t* error) {
  return Set(error, TITLE_ERR_BAD_ARGUMENT), -1;
}
int DisplayVPosition(DisplayObject*) { return -1; }
int DisplayHScroll(DisplayObject*, platform::Point*, int, int, uint16_t* error) { return Set(error, TITLE_ERR_BAD_ARGUMENT), -1; }
int DisplayHPosition(DisplayObject*) { return -1; }
bool DisplaySelectAt(DisplayObject*, int, int, int, bool, uint16_t* error) { return Set(error, TITLE_ERR_BAD_ARGUMENT), false; }
void DisplayClearSelection(DisplayObject*, uint16_t* error) { Set(error, TITLE_ERR_BAD_ARGUMENT); }
bool DisplayHasSelection(DisplayObject*) { return false; }
std::optional<std::string> DisplayGetSelectedText(DisplayObject*, uint16_t* error) { return Set(error, TITLE_ERR_BAD_ARGUMENT), std::nullopt; }
std::optional<DisplayCopyData> DisplayCopy(DisplayObject*, bool, int, uint16_t* error) { return Set(error, TITLE_ERR_BAD_ARGUMENT), std::nullopt; }
HighlightList* DisplaySetHighlights(DisplayObject*, HighlightList*, bool, uint16_t* error) { return Set(error, TITLE_ERR_BAD_ARGUMENT), nullptr; }
HighlightList* DisplayGetHighlights(DisplayObject*) { return nullptr; }
bool DisplayScrollToHit(DisplayObject*, uint32_t, uint16_t* error) { return Set(error, TITLE_ERR_BAD_ARGUMENT), false; }
bool DisplayPaint(DisplayObject*, platform::Device&, const platform::Rect&, uint16_t* error) { return Set(error, TITLE_ERR_BAD_ARGUMENT), false; }
bool DisplayPrint(DisplayObject*, platform::Device&, bool, const platform::Rect&, platform::Rect*, int*, const DisplayPageCallback&, intptr_t,
                  uint16_t* error) {
  return Set(error, TITLE_ERR_BAD_ARGUMENT), false;
}
bool DisplayHitTest(DisplayObject*, int, int, DisplayHitResult*, DisplayHotspot*, uint16_t* error) { return Set(error, TITLE_ERR_BAD_ARGUMENT), false; }

}  // namespace tb
