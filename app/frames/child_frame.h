#pragma once
// CChildFrame: a document window. Its client area is a splitter of one row and two columns:
// the left pane (created 230 x 200) and the topic view (created 400 x 200). It handles pane
// switching (F6, Shift+F6) and passes the Edit commands to the focused control.
//
// CtomeboxDoc only links the two panes; it has a name ("Tomebox1", "Tomebox2", ...) that the
// window shows as its title.

#include <QMdiSubWindow>
#include <QSplitter>

#include "app/frames/commands.h"

namespace tb::app {

class Application;
class TopicPane;

struct CtomeboxDoc {
  QString name;
};

class CChildFrame : public QMdiSubWindow, public CommandTarget {
  Q_OBJECT
 public:
  CChildFrame(Application& app, CtomeboxDoc doc, QWidget* parent = nullptr);

  Application& app() const { return app_; }
  const CtomeboxDoc& document() const { return doc_; }
  QSplitter* splitter() const { return splitter_; }
  QWidget* leftPane() const { return splitter_->widget(0); }
  QWidget* topicView() const { return splitter_->widget(1); }
  TopicPane* topicPane() const;
  // The pane that holds the focus, or -1.
  int activePane() const;
  void activatePane(int index);

  bool handlesCommand(int id) const override;
  void onCommand(int id) override;

 private:
  Application& app_;
  CtomeboxDoc doc_;
  QSplitter* splitter_;
};

}  // namespace tb::app
