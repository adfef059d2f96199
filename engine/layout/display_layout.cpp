/*
 * Gives a display object a layout context that outlives single layouts. A call compares the wanted
 * width, the device and the display's settings with those the current context was made from, and
 * either hands that context back or replaces it. The picture and window sources sit beside the
 * context in the same part, so a replacement reuses them.
 */
#include "layout/display_layout.h"

#include "layout/image_window.h"

namespace tb::layout {

void RegisterLayoutModule() {
  RegisterImageWindowClass();
  RegisterDisplayPartFactory(DisplaySlot::Layout,
                             [](DisplayObject&) -> std::unique_ptr<DisplayPart> { return std::make_unique<DisplayLayout>(); });
}

DisplayLayout* DisplayLayoutOf(DisplayObject& display) { return display.part<DisplayLayout>(DisplaySlot::Layout); }

LayoutContext* DisplayLayoutContext(DisplayObject& display, platform::Device& device, int width) {
  DisplayLayout* state = DisplayLayoutOf(display);
  if (!state) return nullptr;
  LayoutSettings s;
  s.width = width;
  s.zoom = display.zoom;
  s.textColour = display.textColour;
  s.backgroundColour = display.backgroundColour;
  s.kerningThreshold = display.kerningThreshold;
  const LayoutSettings& o = state->settings;
  const bool same = state->context && state->device == &device && o.width == s.width && o.zoom == s.zoom &&
                    o.textColour == s.textColour && o.backgroundColour == s.backgroundColour &&
                    o.kerningThreshold == s.kerningThreshold;
  if (!same) {
    // Frees the old context, so a pointer from an earlier call dangles once the width, say, goes
    // from 400 to 500.
    state->dropContext();
    state->context = std::make_unique<LayoutContext>(device, display.fonts, s);
    if (display.title) {
      if (!state->pictures) state->pictures = std::make_unique<TitlePictureSource>(display.title);
      state->context->setPictureSource(state->pictures.get());
      if (!state->windows) state->windows = std::make_unique<TitleWindowSource>(display.title);
      state->windows->textColour = display.textColour;
      state->windows->backgroundColour = display.backgroundColour;
      state->context->setWindowSource(state->windows.get());
    }
    state->device = &device;
    // o refers to this same object, so it is overwritten only after the comparison.
    state->settings = s;
  }
  return state->context.get();
}

}  // namespace tb::layout
