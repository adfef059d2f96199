/*
 * Supplies a callable that reads the lock keys from the X server, or one that reports nothing
 * known when there is no X11 connection.
 */
#include "app/frames/lock_keys.h"

#include <QGuiApplication>

#ifdef TOMEBOX_HAVE_X11
#include <X11/XKBlib.h>
#endif

namespace tb::app {

#ifdef TOMEBOX_HAVE_X11
namespace {

std::optional<bool> Indicator(Display* display, Atom atom) {
  // XInternAtom was called with only-if-exists, so a name the server has not seen arrives here as
  // None.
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
    // The names are looked up once; each reading then asks the server three questions.
    const Atom capsName = XInternAtom(display, "Caps Lock", True);
    const Atom numName = XInternAtom(display, "Num Lock", True);
    const Atom scrollName = XInternAtom(display, "Scroll Lock", True);
    // Captures the raw display pointer, so the probe must not be called once the application has
    // closed its connection.
    return [=]() -> std::optional<LockKeyState> {
      auto caps = Indicator(display, capsName);
      auto num = Indicator(display, numName);
      auto scroll = Indicator(display, scrollName);
      // Unknown only if all three readings fail; a single missing indicator counts as off.
      if (!caps && !num && !scroll) return std::nullopt;
      return LockKeyState{caps.value_or(false), num.value_or(false), scroll.value_or(false)};
    };
  }
#endif
  return [] { return std::optional<LockKeyState>(); };
}

}  // namespace tb::app
