#include "app/frames/lock_keys.h"

#include <QGuiApplication>

#ifdef TOMEBOX_HAVE_X11
#include <X11/XKBlib.h>
#endif

namespace tb::app {

#ifdef TOMEBOX_HAVE_X11
namespace {

std::optional<bool> Indicator(Display* display, const char* name) {
  Atom atom = XInternAtom(display, name, True);
  if (atom == None) return std::nullopt;
  Bool on = False;
  if (!XkbGetNamedIndicator(display, atom, nullptr, &on, nullptr, nullptr)) return std::nullopt;
  return on == True;
}

}  // namespace
#endif

LockKeyProbe SystemLockKeyProbe() {
#ifdef TOMEBOX_HAVE_X11
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (x11 && x11->display()) {
    Display* display = x11->display();
    return [display]() -> std::optional<LockKeyState> {
      auto caps = Indicator(display, "Caps Lock");
      auto num = Indicator(display, "Num Lock");
      auto scroll = Indicator(display, "Scroll Lock");
      if (!caps && !num && !scroll) return std::nullopt;
      return LockKeyState{caps.value_or(false), num.value_or(false), scroll.value_or(false)};
    };
  }
#endif
  return [] { return std::optional<LockKeyState>(); };
}

}  // namespace tb::app
