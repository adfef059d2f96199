/*
 * Makes the windows that topics embed and finds them again by number. A layout request creates a
 * window, or reuses the one made for the same place, and yields a handle; sending, showing,
 * querying and removal all resolve that handle through one lookup, which turns away handles it
 * cannot match. Entries are only appended, so a handle keeps naming the same window as long as the
 * registry lives.
 */
#include "layout/embedded_window.h"

#include <atomic>

#include "layout/image_window.h"
#include "platform/paths.h"

namespace tb::layout {
namespace {

// Asks for the length first, then for the text; going through c_str cuts the result at the first
// NUL, so a counted terminator does not end up in the path.
std::string TitlePathOf(Title* title) {
  if (!title) return {};
  const intptr_t n = TitleGetInfo(title, TI_PATH, 0, nullptr);
  if (n <= 0) return {};
  std::string path(size_t(n), '\0');
  TitleGetInfo(title, TI_PATH, int32_t(n), path.data());
  return path.c_str();
}

// Handles carry the registry's stamp in their high 12 bits, the entry's index + 1 below it.
constexpr uint32_t kIndexBits = 20;
// Stamps run from 1 to 4095 and then repeat; 0 is left out, so no window's handle is 0 and 0 can
// mean no window.
uint32_t NextStamp() {
  static std::atomic<uint32_t> counter{0};
  return (counter.fetch_add(1) % 0xFFF) + 1;
}

}  // namespace

EmbeddedWindows::EmbeddedWindows(Title* title, platform::Window* parent)
    : title_(title), parent_(parent), stamp_(NextStamp()) {}

EmbeddedWindows::~EmbeddedWindows() = default;

WindowInfo EmbeddedWindows::window(platform::Device& device, RecordAddress fc, uint32_t objectOffset,
                                   std::string_view, std::string_view windowClass, std::string_view data) {
  const auto key = std::make_pair(fc, objectOffset);
  uint32_t handle = 0;
  if (auto it = byObject_.find(key); it != byObject_.end()) {
    // May be 0: a class that gave no window is remembered too and not tried again.
    handle = it->second;
  } else if (entries_.size() < (1u << kIndexBits) - 1) {
    EwCreate c;
    c.title = title_;
    c.titlePath = TitlePathOf(title_);
    c.text = std::string(data);
    c.textColour = textColour;
    c.backgroundColour = backgroundColour;
    c.printer = printer;
    c.caps = device.caps();
    c.device = &device;
    if (auto w = make(windowClass, c)) {
      Entry e;
      e.window = std::move(w);
      if (parent_) {
        e.child = parent_->createChild();
        if (e.child) {
          // The raw pointer survives growth of entries_, since moving an Entry leaves the window
          // where it is; the child, declared after the window, is destroyed before it.
          EmbeddedWindow* target = e.window.get();
          e.child->setMessageHandler([target](uint32_t m, intptr_t w, void* l) { return target->message(m, w, l); });
          e.child->setPaintHandler([target](platform::Device& d, const platform::Rect& r) { target->paint(d, r); });
        }
      }
      entries_.push_back(std::move(e));
      // Taken after the push, so the size is the index + 1: stamp 3 and the first entry give
      // 0x300001.
      handle = stamp_ << kIndexBits | uint32_t(entries_.size());
    }
    byObject_[key] = handle;
  }
  if (!handle) return {0, kPlaceholderWindowWidth, kPlaceholderWindowHeight};
  EwSize size{&device, {}};
  platform::Size s{kPlaceholderWindowWidth, kPlaceholderWindowHeight};
  if (send(handle, EW_SIZE, 0, &size)) s = size.size;
  else if (EmbeddedWindow* w = get(handle)) s = {w->geometry.width(), w->geometry.height()};
  return {handle, s.width, s.height};
}

std::unique_ptr<EmbeddedWindow> EmbeddedWindows::make(std::string_view windowClass, const EwCreate& create) {
  if (platform::EqualsNoCase(windowClass, "MVIMAGE")) return ImageWindow::create(create);
  return nullptr;
}

EmbeddedWindow* EmbeddedWindows::get(uint32_t handle) const {
  if (handle >> kIndexBits != stamp_) return nullptr;
  const uint32_t index = handle & ((1u << kIndexBits) - 1);
  if (index == 0 || index > entries_.size()) return nullptr;
  return entries_[index - 1].window.get();
}

intptr_t EmbeddedWindows::send(uint32_t handle, uint32_t message, intptr_t wParam, void* lParam) const {
  EmbeddedWindow* w = get(handle);
  return w ? w->message(message, wParam, lParam) : 0;
}

void EmbeddedWindows::show(uint32_t handle, platform::Device& device, const platform::Rect& rect) {
  EmbeddedWindow* w = get(handle);
  if (!w) return;
  EwShow show{&device, rect};
  if (w->message(EW_SHOW, 1, &show)) {
    w->visible = false;
    return;
  }
  w->geometry = rect;
  w->visible = true;
  const Entry& e = entries_[(handle & ((1u << kIndexBits) - 1)) - 1];
  if (e.child) {
    e.child->setGeometry(rect);
    e.child->setVisible(true);
  } else {
    // No window to show it in: drawn where it stands, clipped to its rectangle.
    platform::DeviceStateSaver s(device);
    // Clipped before the origin moves, because rect is in the coordinates of the old origin.
    device.intersectClip(rect);
    device.setViewportOrg(device.toDevice({rect.left, rect.top}));
    w->paint(device, {0, 0, rect.width(), rect.height()});
  }
  w->message(EW_SHOW, 0, &show);
}

// The entry and its key stay, so the next layout of the same object gets the same handle back.
void EmbeddedWindows::removed(uint32_t handle) {
  EmbeddedWindow* w = get(handle);
  if (!w) return;
  w->message(EW_CLEAR_HIGHLIGHTS, 0, nullptr);
  w->message(EW_FOCUS, 3, nullptr);
  w->visible = false;
  if (const Entry& e = entries_[(handle & ((1u << kIndexBits) - 1)) - 1]; e.child) e.child->setVisible(false);
}

intptr_t EmbeddedWindows::query(uint32_t handle, platform::Device& device) const {
  EwShow query{&device, {}};
  return send(handle, EW_QUERY, 1, &query);
}

}  // namespace tb::layout
