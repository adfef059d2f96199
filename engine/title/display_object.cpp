#include "title/display_object.h"

#include <new>

#include "title/font_loader.h"
#include "title/title_state.h"
#include "tomebox/title_stream.h"

namespace tb {

std::unique_ptr<DisplayObject> NewDisplayObject(Title* title, uint16_t* error, platform::Colour windowText,
                                                platform::Colour window) {
  auto set = [error](uint16_t code) {
    if (error) *error = code;
  };
  try {
    auto d = std::make_unique<DisplayObject>();
    d->textColour = windowText;
    d->backgroundColour = window;
    d->dllLoadingEnabled = EmbeddedDllLoadingEnabled();
    if (title) {
      if (!CheckTitle(title) || !title->container) {
        set(TITLE_ERR_BAD_TITLE);
        return nullptr;
      }
      const FontTable* fonts = TitleFontTable(title);
      if (!fonts) {
        set(TITLE_ERR_BAD_TITLE);
        return nullptr;
      }
      d->title = title;
      d->container = title->container.get();
      d->titlePath = title->path.path;
      d->fonts = fonts;
    }
    set(0);
    return d;
  } catch (const std::bad_alloc&) {
    set(TITLE_ERR_OUT_OF_MEMORY);
    return nullptr;
  }
}

DisplayObject* CheckDisplay(DisplayObject* display) {
  return display && display->stamp == DISPLAY_STAMP ? display : nullptr;
}

}  // namespace tb
