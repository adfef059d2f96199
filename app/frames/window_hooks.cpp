/*
 * Keeps the one shared hook set, created empty on first use.
 */
#include "app/frames/window_hooks.h"

namespace tb::app {

WindowHooks& Hooks() {
  static WindowHooks hooks;
  return hooks;
}

}  // namespace tb::app
