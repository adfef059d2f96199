/*
 * Creates, measures, shows and removes the objects embedded in a topic. An object takes one of
 * three forms: a child window made by a registered class, text handed to the application's
 * callback, or a placeholder box with a label. The form is settled at creation, and the later
 * calls branch on it, testing for a window first, then for the callback, and otherwise drawing the
 * placeholder. Window classes live in one registry guarded by a mutex, with upper-case keys so
 * that names match in either case.
 */
#include "title/embedded_window.h"

#include <map>
#include <mutex>
#include <new>

#include "platform/paths.h"

namespace tb {
namespace {

struct ClassRegistry {
  std::mutex mutex;
  std::map<std::string, EmbeddedWindowClass> classes;  // keyed by upper-case name
};

ClassRegistry& Registry() {
  static ClassRegistry r;
  return r;
}

// Returns a copy, empty when the class is unknown, so the factory runs after the lock is released
// and may use the registry itself.
EmbeddedWindowClass FindClass(std::string_view name) {
  auto& r = Registry();
  std::lock_guard lock(r.mutex);
  auto it = r.classes.find(platform::AsciiUpper(name));
  return it == r.classes.end() ? EmbeddedWindowClass{} : it->second;
}

EmbeddedObject Placeholder(uint16_t error, std::string text, std::string label) {
  EmbeddedObject o;
  o.error = error;
  o.text = std::move(text);
  o.placeholderText = std::move(label);
  return o;
}

}  // namespace

void RegisterEmbeddedWindowClass(std::string name, EmbeddedWindowClass factory) {
  auto& r = Registry();
  std::lock_guard lock(r.mutex);
  // A second registration under the same name replaces the first.
  r.classes[platform::AsciiUpper(name)] = std::move(factory);
}

void UnregisterEmbeddedWindowClass(std::string_view name) {
  auto& r = Registry();
  std::lock_guard lock(r.mutex);
  r.classes.erase(platform::AsciiUpper(name));
}

// Failures do not come back as null but as a placeholder that carries the error code, the text and
// a label. The label is the library name when a library was wanted, otherwise the class name.
EmbeddedObject CreateEmbeddedObject(DisplayObject& display, std::string_view library, std::string_view className,
                                    std::string_view text, bool forPrinter) {
  try {
    std::string cls(className);
    for (const auto& [alias, real] : display.aliases)
      if (platform::EqualsNoCase(alias, cls)) {
        // The first matching alias wins and its result is not looked up again, so aliases do not
        // chain.
        cls = real;
        break;
      }
    const std::string classLabel = platform::AsciiUpper(cls);
    const std::string dllLabel = platform::AsciiUpper(library) + ".DLL";

    if (platform::EqualsNoCase(cls, kCallbackWindowClass)) {
      if (!display.appCallback) return Placeholder(TITLE_ERR_NO_CALLBACK, std::string(text), classLabel);
      EmbeddedObject o;
      o.callback = true;
      o.text = std::string(text);
      return o;
    }

    // Registered classes are tried before the library is considered, so a class that is registered
    // works whatever library the topic names.
    EmbeddedWindowClass factory = FindClass(cls);
    if (!factory) {
      // A class from a library: the library would have to be loaded, which titles never get.
      if (!library.empty()) {
        uint16_t err = TITLE_ERR_DLL_NOT_FOUND;
        if (display.dllLoadingEnabled) {
          TitleLoadLibrary(display.title, library, &err);
          // Code 3 and a bad argument are both reported as a library not found; other codes become
          // a failed library.
          err = err == 3 || err == TITLE_ERR_BAD_ARGUMENT ? TITLE_ERR_DLL_NOT_FOUND : TITLE_ERR_DLL_FAILED;
        }
        return Placeholder(err, std::string(text), dllLabel);
      }
      return Placeholder(TITLE_ERR_CLASS_UNKNOWN, std::string(text), classLabel);
    }

    if (!display.window) return Placeholder(TITLE_ERR_WINDOW_CREATE, std::string(text), classLabel);
    std::unique_ptr<platform::Window> window = display.window->createChild();
    if (!window) return Placeholder(TITLE_ERR_WINDOW_CREATE, std::string(text), classLabel);
    // The window stays hidden and without size until ShowEmbeddedObject places it.
    window->setVisible(false);
    window->setGeometry({0, 0, 0, 0});

    EmbeddedWindowParams params;
    params.titlePath = display.titlePath;
    params.text = std::string(text);
    params.container = display.container;
    params.textColour = display.textColour;
    params.backgroundColour = display.backgroundColour;
    // Bit 0 marks printing, and only bit 1 of the display's flags is passed on: flags 6 with
    // printing gives 1 | 2 = 3.
    params.flags = (forPrinter ? 1u : 0u) | (display.flags & 2u);
    params.appCallback = display.appCallback;
    params.appCallbackValue = display.appCallbackValue;
    params.title = display.title;
    // When the factory refuses, the child window is freed on return and the placeholder takes its
    // place.
    if (!factory(*window, params)) return Placeholder(TITLE_ERR_WINDOW_CREATE, std::string(text), classLabel);

    EmbeddedObject o;
    o.window = std::move(window);
    o.text = std::string(text);
    return o;
  } catch (const std::bad_alloc&) {
    return Placeholder(TITLE_ERR_WINDOW_OUT_OF_MEMORY, {}, {});
  }
}

platform::Size EmbeddedObjectSize(EmbeddedObject& object, platform::Device& device) {
  if (object.window) {
    EwSizeQuery q{&device, {}};
    // A window that answers 0 has given no size of its own, so its current geometry is used, which
    // is 0 by 0 just after creation unless the factory changed it.
    if (object.window->sendMessage(EW_MSG_SIZE, 0, &q) != 0) return q.size;
    const platform::Rect r = object.window->geometry();
    return {r.width(), r.height()};
  }
  if (object.callback) return {0, 0};
  return PlaceholderSize(device, object.placeholderText);
}

void ShowEmbeddedObject(DisplayObject& display, EmbeddedObject& object, platform::Device& device,
                        const platform::Rect& rect) {
  if (object.window) {
    EwShowInfo info{&device, rect};
    // The window is asked first, with parameter 1. A nonzero answer leaves it hidden; on 0 it is
    // placed, made visible and sent the message again with parameter 0.
    if (object.window->sendMessage(EW_MSG_SHOW, 1, &info) != 0) {
      object.window->setVisible(false);
      return;
    }
    object.window->setGeometry(rect);
    object.window->setVisible(true);
    object.window->sendMessage(EW_MSG_SHOW, 0, &info);
    return;
  }
  if (object.callback) {
    if (display.appCallback) display.appCallback(8, object.text, rect, display.appCallbackValue);
    return;
  }
  DrawPlaceholder(device, rect, object.placeholderText, display.textColour, display.backgroundColour);
}

// Hides the window but does not destroy it: the object still owns it. A placeholder needs nothing
// done.
void RemoveEmbeddedObject(DisplayObject& display, EmbeddedObject& object) {
  if (object.window) {
    object.window->sendMessage(EW_MSG_CLEAR_HIGHLIGHTS, 0, nullptr);
    object.window->sendMessage(EW_MSG_FOCUS, 3, nullptr);
    object.window->setVisible(false);
  } else if (object.callback && display.appCallback) {
    display.appCallback(9, object.text, {}, display.appCallbackValue);
  }
}

platform::Size PlaceholderSize(platform::Device& device, std::string_view text) {
  const platform::TextMetrics m = device.textMetrics();
  const int width = device.textExtent(text).width;
  // Leaves a margin around the text. Text 50 wide with a maximum character width of 8, ascent 10
  // and height 13 gives a box of 66 by 33.
  return {width + 2 * m.maxCharWidth, 2 * m.ascent + m.height};
}

void DrawPlaceholder(platform::Device& device, const platform::Rect& box, std::string_view text,
                     platform::Colour textColour, platform::Colour backgroundColour) {
  // Restores the device state at the end, on the early return for empty text as well.
  platform::DeviceStateSaver saved(device);
  device.fillRect(box, platform::Brush{platform::BrushStyle::Solid, backgroundColour});
  device.selectPen(platform::Pen{platform::PenStyle::Solid, 1, textColour});
  // The null brush makes the rectangle draw only its outline, leaving the background just filled.
  device.selectBrush(platform::Brush{platform::BrushStyle::Null, backgroundColour});
  device.setRop2(platform::Rop2::CopyPen);
  device.rectangle(box);
  if (text.empty()) return;
  const platform::Size extent = device.textExtent(text);
  device.setTextColour(textColour);
  device.setBackgroundMode(platform::BackgroundMode::Transparent);
  // Centres the text: 50 wide in a box of 66, it starts 8 from the left. Text wider than the box
  // gets a negative offset and sticks out on both sides.
  device.textOut({box.left + (box.width() - extent.width) / 2, box.top + (box.height() - extent.height) / 2}, text);
}

}  // namespace tb
