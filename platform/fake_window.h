#pragma once
// A window for tests: a client size, RecordingDevice device contexts, and a record of what was
// asked of it (invalidated areas, scrolls, capture, cursor, timers). Timers fire only when a
// test calls fireTimer.
//
// Like a real child window, a child made by createChild goes with its parent: once the parent
// is destroyed, the child (and its own children) is detached and inert, showing nothing, with
// no size, device, timers or children, until its owner destroys it.

#include <map>
#include <string>
#include <vector>

#include "platform/recording_device.h"
#include "platform/window.h"

namespace tb::platform {

class FakeWindow : public Window {
 public:
  explicit FakeWindow(Size client = {640, 480});
  ~FakeWindow() override;

  Rect clientRect() const override { return {0, 0, geometry_.width(), geometry_.height()}; }
  Rect geometry() const override { return geometry_; }
  void setGeometry(const Rect& r) override {
    if (!detached_) geometry_ = r;
  }
  void setVisible(bool visible) override { visible_ = visible && !detached_; }
  bool isVisible() const override { return visible_; }
  void invalidate(std::optional<Rect> area = std::nullopt) override;
  void scroll(int dx, int dy) override;
  std::unique_ptr<Device> device() override;
  std::unique_ptr<Window> createChild() override;
  void setCapture(bool capture) override { capture_ = capture && !detached_; }
  bool hasCapture() const override { return capture_; }
  void setCursor(CursorShape shape) override { cursor_ = shape; }
  void setTimer(int id, int milliseconds, std::function<void()> tick) override;
  void killTimer(int id) override { timers_.erase(id); }

  // Runs the paint handler on a fresh RecordingDevice and returns it.
  std::unique_ptr<RecordingDevice> paintNow(std::optional<Rect> update = std::nullopt);
  // Makes device() return null (no device context can be had).
  void refuseDevice(bool refuse) { refuseDevice_ = refuse; }
  bool fireTimer(int id);

  const std::vector<Rect>& invalidated() const { return invalidated_; }
  const std::vector<Point>& scrolls() const { return scrolls_; }
  CursorShape cursor() const { return cursor_; }
  bool timerRunning(int id) const { return timers_.count(id) != 0; }
  int timerInterval(int id) const;
  // Children made by createChild that still exist.
  std::vector<FakeWindow*> children() const;
  int devicesHandedOut() const { return devicesHandedOut_; }
  // True once the parent is gone.
  bool detached() const { return detached_; }

 private:
  void detach();

  struct Timer {
    int milliseconds;
    std::function<void()> tick;
  };
  Rect geometry_;
  bool visible_ = true;
  bool capture_ = false;
  bool refuseDevice_ = false;
  bool detached_ = false;
  CursorShape cursor_ = CursorShape::Arrow;
  std::vector<Rect> invalidated_;
  std::vector<Point> scrolls_;
  std::map<int, Timer> timers_;
  int devicesHandedOut_ = 0;
  std::shared_ptr<std::vector<FakeWindow*>> children_ = std::make_shared<std::vector<FakeWindow*>>();
  std::shared_ptr<std::vector<FakeWindow*>> siblings_;  // the parent's list, while it lives
};

}  // namespace tb::platform
