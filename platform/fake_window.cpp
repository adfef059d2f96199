/*
 * Plays a window in memory: requests are recorded, and painting and timers run only when the test
 * asks. Parent and children are linked through a shared list of plain pointers, which each child
 * leaves on destruction; a dying parent detaches those remaining, and from then on they ignore
 * most requests.
 */
#include "platform/fake_window.h"

#include <algorithm>

namespace tb::platform {

FakeWindow::FakeWindow(Size client) : geometry_{0, 0, client.width, client.height} {}

// The parent's list is shared, so a child that outlives its parent still finds it.
FakeWindow::~FakeWindow() {
  if (siblings_) std::erase(*siblings_, this);
  for (FakeWindow* child : *children_) child->detach();
}

void FakeWindow::detach() {
  detached_ = true;
  visible_ = false;
  capture_ = false;
  geometry_ = {};
  timers_.clear();
  for (FakeWindow* child : *children_) child->detach();
}

void FakeWindow::invalidate(std::optional<Rect> area) {
  if (!detached_) invalidated_.push_back(area.value_or(clientRect()));
}

void FakeWindow::scroll(int dx, int dy) {
  if (!detached_) scrolls_.push_back({dx, dy});
}

std::unique_ptr<Device> FakeWindow::device() {
  if (refuseDevice_ || detached_) return nullptr;
  ++devicesHandedOut_;
  return std::make_unique<RecordingDevice>(Size{geometry_.width(), geometry_.height()});
}

std::unique_ptr<Window> FakeWindow::createChild() {
  if (detached_) return nullptr;
  auto child = std::make_unique<FakeWindow>(Size{0, 0});
  child->visible_ = false;
  child->siblings_ = children_;
  // The list does not own the child; the caller does, through the returned pointer.
  children_->push_back(child.get());
  return child;
}

// Works even while device() is refused, and does not add to devicesHandedOut_.
std::unique_ptr<RecordingDevice> FakeWindow::paintNow(std::optional<Rect> update) {
  auto d = std::make_unique<RecordingDevice>(Size{geometry_.width(), geometry_.height()});
  paint(*d, update.value_or(clientRect()));
  return d;
}

void FakeWindow::setTimer(int id, int milliseconds, std::function<void()> tick) {
  if (detached_) return;
  // Setting an id that is already running replaces its interval and its tick.
  timers_[id] = Timer{milliseconds, std::move(tick)};
}

bool FakeWindow::fireTimer(int id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return false;
  // Running a copy keeps the function alive if its map entry is erased or replaced meanwhile.
  auto tick = it->second.tick;  // the tick may kill its own timer
  if (tick) tick();
  return true;
}

int FakeWindow::timerInterval(int id) const {
  auto it = timers_.find(id);
  return it == timers_.end() ? -1 : it->second.milliseconds;
}

std::vector<FakeWindow*> FakeWindow::children() const { return *children_; }

}  // namespace tb::platform
