/*
 * Takes one picture of the main window without user input: size and show the frame, switch the
 * topic if one is asked for, let events run, then grab and save. Each kind of failure has its own
 * exit code.
 */
#include "app/frames/screenshot.h"

#include <QApplication>
#include <QPixmap>

#include <cstdio>

#include "app/frames/application.h"
#include "app/frames/child_frame.h"
#include "app/frames/main_frame.h"
#include "app/frames/window_hooks.h"

namespace tb::app {

int WriteScreenshot(Application& app) {
  const CommandLine& cl = app.commandLine();
  CMainFrame* frame = app.mainFrame();
  frame->resize(cl.width, cl.height);
  frame->show();
  CChildFrame* child = frame->activeChild();
  if (!cl.topic.empty()) {
    // A missing document window or pane is reported like an unknown topic.
    TopicPane* pane = child ? child->topicPane() : nullptr;
    if (!pane || !pane->showContext(cl.topic)) {
      std::fprintf(stderr, "tomebox: no topic with the context string %s\n", cl.topic.c_str());
      return kExitScreenshotTopic;
    }
  }
  // Let layouts settle and everything paint once.
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  const QPixmap picture = frame->grab();
  // The caller must have set cl.screenshot. PNG is written whatever the file's extension.
  if (picture.isNull() || !picture.save(QString::fromStdString(*cl.screenshot), "PNG")) {
    std::fprintf(stderr, "tomebox: cannot write %s\n", cl.screenshot->c_str());
    return kExitScreenshotWrite;
  }
  return 0;
}

}  // namespace tb::app
