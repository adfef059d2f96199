#pragma once
// The part of a tree control that display lists fill and select in. The Qt tree widget
// implements it; tests record the calls.

#include <cstdint>
#include <string_view>

namespace tb::app {

class CDispList;

class TreeControl {
 public:
  // An entry of the control; 0 stands for "none" (as a parent: the top level).
  using Entry = std::uintptr_t;
  static constexpr int kNoImage = -1;

  virtual ~TreeControl() = default;
  // A top-level entry with a fixed text, appended at the end.
  virtual Entry insertText(std::string_view text) = 0;
  // An entry for `item` appended under `parent`. Its text is not copied: the control asks the
  // item for its Label whenever it draws. Images are indices into the shared image list, or
  // kNoImage for a tree without images.
  virtual Entry insertItem(Entry parent, CDispList* item, int image, int selectedImage) = 0;
  virtual void setItemData(Entry entry, CDispList* item) = 0;
  virtual void ensureVisible(Entry entry) = 0;
  virtual void select(Entry entry) = 0;
  virtual void redraw() = 0;
};

}  // namespace tb::app
