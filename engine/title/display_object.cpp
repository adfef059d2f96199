/*
 * Creates display objects and fills their slots with parts made by registered factories. The
 * title's data is copied or linked in first, then the engine modules are made to register, and
 * only then are the factories run, so a factory can already read the title fields.
 */
#include "title/display_object.h"

#include <new>

#include "title/font_loader.h"
#include "title/title_info_registry.h"
#include "title/title_state.h"
#include "tomebox/title_stream.h"

namespace tb {
namespace {

std::array<DisplayPartFactory, size_t(DisplaySlot::Count)>& Factories() {
  static std::array<DisplayPartFactory, size_t(DisplaySlot::Count)> factories{};
  return factories;
}

}  // namespace

void RegisterDisplayPartFactory(DisplaySlot slot, DisplayPartFactory factory) { Factories()[size_t(slot)] = factory; }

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
      // The title, container and fonts are plain pointers with no reference taken here, so the
      // title has to outlive their use.
      d->title = title;
      d->container = title->container.get();
      d->titlePath = title->path.path;
      d->fonts = fonts;
    }
    EnsureEngineModules();
    // A slot without a registered factory stays null, which part() also returns as null.
    for (size_t slot = 0; slot < size_t(DisplaySlot::Count); ++slot)
      if (DisplayPartFactory make = Factories()[slot]) d->setPart(DisplaySlot(slot), make(*d));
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
