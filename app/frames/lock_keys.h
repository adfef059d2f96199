#pragma once
// The state of the Caps Lock, Num Lock and Scroll Lock keys for the status bar's "CAP", "NUM"
// and "SCRL" indicators. Read from the X server when the viewer runs on X11; where the system
// does not tell (Wayland, offscreen), nothing is known and the indicators stay blank.

#include <functional>
#include <optional>

namespace tb::app {

struct LockKeyState {
  bool caps = false, num = false, scroll = false;
};

using LockKeyProbe = std::function<std::optional<LockKeyState>()>;

LockKeyProbe SystemLockKeyProbe();

}  // namespace tb::app
