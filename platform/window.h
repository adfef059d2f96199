#pragma once
// A window as the engine and the views use it: client area, invalidation and scrolling, a
// device context, hidden child windows (embedded windows of topics), synchronous messages,
// mouse capture, cursors and timers.
//
// Messages carry a number and two parameters; the window's message handler (set by whoever
// implements the window's behaviour, e.g. an embedded-window object) answers them. A window
// without a handler answers 0.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/device.h"
#include "platform/geometry.h"

namespace tb::platform {

enum class CursorShape : uint8_t { Arrow, IBeam, Wait, Hand, Cross, SizeAll };

using MessageHandler = std::function<intptr_t(uint32_t message, intptr_t wParam, void* lParam)>;
// Paints the part `update` (client coordinates) of a window on `device`.
using PaintHandler = std::function<void(Device& device, const Rect& update)>;

class Window {
 public:
  virtual ~Window() = default;

  virtual Rect clientRect() const = 0;
  // Position and size within the parent's client area.
  virtual Rect geometry() const = 0;
  virtual void setGeometry(const Rect& r) = 0;
  virtual void setVisible(bool visible) = 0;
  virtual bool isVisible() const = 0;
  // Marks an area (the whole client area when empty) for repainting.
  virtual void invalidate(std::optional<Rect> area = std::nullopt) = 0;
  // Moves the client area's pixels by (dx, dy) and invalidates what is uncovered.
  virtual void scroll(int dx, int dy) = 0;
  // A device context on the client area (origin at its top-left); null when none can be had.
  virtual std::unique_ptr<Device> device() = 0;
  // A hidden child window of zero size; it is destroyed with its owner.
  virtual std::unique_ptr<Window> createChild() = 0;
  virtual void setCapture(bool capture) = 0;
  virtual bool hasCapture() const = 0;
  virtual void setCursor(CursorShape shape) = 0;
  // Calls `tick` every `milliseconds` until killTimer; setting an existing id restarts it.
  virtual void setTimer(int id, int milliseconds, std::function<void()> tick) = 0;
  virtual void killTimer(int id) = 0;

  // Sends a message and returns the handler's answer (0 without a handler).
  intptr_t sendMessage(uint32_t message, intptr_t wParam = 0, void* lParam = nullptr) {
    return handler_ ? handler_(message, wParam, lParam) : 0;
  }
  void setMessageHandler(MessageHandler handler) { handler_ = std::move(handler); }
  void setPaintHandler(PaintHandler handler) { paint_ = std::move(handler); }

 protected:
  // Backings call this from their paint path.
  void paint(Device& device, const Rect& update) {
    if (paint_) paint_(device, update);
  }

 private:
  MessageHandler handler_;
  PaintHandler paint_;
};

}  // namespace tb::platform
