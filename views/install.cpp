/*
 * Stores two factories in the shared hooks; each builds a new pane when called, from the frame's
 * application, the frame itself and a Qt parent.
 */
#include "views/install.h"

#include "app/frames/child_frame.h"
#include "app/frames/window_hooks.h"
#include "views/left_pane.h"
#include "views/tomebox_view.h"

namespace tb::views {

void InstallViewWindows() {
  app::WindowHooks& hooks = app::Hooks();
  hooks.makeLeftPane = [](app::CChildFrame& frame, QWidget* parent) -> QWidget* {
    return new CLeftPane1(frame.app(), &frame, parent);
  };
  hooks.makeTopicView = [](app::CChildFrame& frame, QWidget* parent) -> QWidget* {
    return new CtomeboxView(frame.app(), &frame, parent);
  };
}

}  // namespace tb::views
