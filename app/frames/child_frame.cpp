/*
 * Builds a document window around a two-pane splitter and answers the pane and Edit commands
 * routed to it. The constructor fills the splitter from the window hooks, or with placeholders,
 * and the later methods find panes by splitter index. Both command kinds start from the
 * application's focus widget: pane switching works out which pane holds it, and Edit commands act
 * on that widget itself.
 */
#include "app/frames/child_frame.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "app/frames/application.h"
#include "app/frames/placeholder_panes.h"
#include "app/frames/window_hooks.h"

namespace tb::app {
namespace {

constexpr int kLeftPaneWidth = 230, kTopicViewWidth = 400, kPaneHeight = 200;

// Must list the same ids as the switch in SendEdit: handlesCommand claims what is listed here, and
// an id without a case there would be swallowed silently.
bool IsEditCommand(int id) {
  return id == cmd::kEditUndo || id == cmd::kEditCut || id == cmd::kEditCopy || id == cmd::kEditPaste;
}

// The Edit commands go to the focused text control as its own undo, cut, copy and paste;
// other controls have nothing to do with them.
template <typename Editor>
bool SendEdit(QWidget* focus, int id) {
  // A null cast means the focus is another kind of control, and false lets onCommand try the next
  // editor type.
  auto* editor = qobject_cast<Editor*>(focus);
  if (!editor) return false;
  switch (id) {
    case cmd::kEditUndo: editor->undo(); break;
    case cmd::kEditCut: editor->cut(); break;
    case cmd::kEditCopy: editor->copy(); break;
    case cmd::kEditPaste: editor->paste(); break;
    default: break;
  }
  return true;
}

}  // namespace

CChildFrame::CChildFrame(Application& app, CtomeboxDoc doc, QWidget* parent)
    : QMdiSubWindow(parent), app_(app), doc_(std::move(doc)) {
  // Closing destroys the window, and its destroyed signal is what the main frame uses to go back
  // to menu 128.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(doc_.name);
  setWindowIcon(app.frameIcon());
  splitter_ = new QSplitter(Qt::Horizontal, this);
  splitter_->setChildrenCollapsible(false);
  const WindowHooks& hooks = Hooks();
  QWidget* left = hooks.makeLeftPane ? hooks.makeLeftPane(*this, splitter_) : nullptr;
  if (!left) left = new LeftPanePlaceholder(app.state().TitleSetName, splitter_);
  QWidget* view = hooks.makeTopicView ? hooks.makeTopicView(*this, splitter_) : nullptr;
  if (!view) view = new TopicViewPlaceholder(app.state().TitleHandle, splitter_);
  // The order fixes the indexes: leftPane() reads widget 0 and topicView() widget 1.
  splitter_->addWidget(left);
  splitter_->addWidget(view);
  splitter_->setStretchFactor(0, 0);
  splitter_->setStretchFactor(1, 1);
  splitter_->setSizes({kLeftPaneWidth, kTopicViewWidth});
  setWidget(splitter_);
  resize(kLeftPaneWidth + kTopicViewWidth + splitter_->handleWidth() + 16, kPaneHeight + 40);
  setFocusProxy(left);
}

TopicPane* CChildFrame::topicPane() const { return dynamic_cast<TopicPane*>(topicView()); }

int CChildFrame::activePane() const {
  QWidget* focus = QApplication::focusWidget();
  for (int i = 0; i < splitter_->count(); ++i) {
    QWidget* pane = splitter_->widget(i);
    if (focus && (focus == pane || pane->isAncestorOf(focus))) return i;
  }
  return -1;
}

void CChildFrame::activatePane(int index) {
  if (index < 0 || index >= splitter_->count()) return;
  splitter_->widget(index)->setFocus(Qt::OtherFocusReason);
}

bool CChildFrame::handlesCommand(int id) const {
  return id == cmd::kNextPane || id == cmd::kPrevPane || IsEditCommand(id);
}

void CChildFrame::onCommand(int id) {
  const int count = splitter_->count();
  if (id == cmd::kNextPane || id == cmd::kPrevPane) {
    const int current = activePane();
    // Stepping back adds count - 1 rather than subtracting 1, so the remainder is not negative:
    // with 2 panes, going back from 0 gives (0 + 1) % 2 = 1.
    const int step = id == cmd::kNextPane ? 1 : count - 1;
    // From outside the panes, the first pane in the direction of travel.
    const int next = current < 0 ? (id == cmd::kNextPane ? 0 : count - 1) : (current + step) % count;
    activatePane(next);
    return;
  }
  QWidget* focus = QApplication::focusWidget();
  // Focus may sit outside this window, for example in a dialog, whose text must not be edited from
  // here.
  if (!focus || !isAncestorOf(focus)) return;
  SendEdit<QLineEdit>(focus, id) || SendEdit<QTextEdit>(focus, id) || SendEdit<QPlainTextEdit>(focus, id);
}

}  // namespace tb::app
