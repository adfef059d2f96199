#pragma once
// The layout state of a display object, kept in its Layout slot: the layout context its region
// is laid out in. The module registers the slot's factory in the engine's module list.

#include <memory>

#include "layout/image_window.h"
#include "layout/layout_context.h"
#include "layout/picture_source.h"
#include "title/display_object.h"

namespace tb::layout {

struct DisplayLayout : DisplayPart {
  ~DisplayLayout() override { dropContext(); }
  // Frees the context's items first, so that their embedded windows hear of it while the
  // windows still exist, then the context.
  void dropContext() {
    if (context) context->FreeAllLayoutItems();
    context.reset();
  }
  std::unique_ptr<LayoutContext> context;
  platform::Device* device = nullptr;  // what the context measures on
  LayoutSettings settings;
  std::unique_ptr<TitlePictureSource> pictures;  // the title's pictures and their cache
  std::unique_ptr<TitleWindowSource> windows;    // its embedded windows, kept across layouts
};

// Registers the Layout slot of new display objects (called by EnsureEngineModules).
void RegisterLayoutModule();

// The display's layout state; null when the display has none.
DisplayLayout* DisplayLayoutOf(DisplayObject& display);

// The display's layout context for `device` at `width`: kept while the device, the width and
// the display's zoom, colours and kerning threshold stay as they were, made anew (every item
// freed, the hotspot counter at 0) when one of them changes. Null without layout state.
LayoutContext* DisplayLayoutContext(DisplayObject& display, platform::Device& device, int width);

}  // namespace tb::layout
