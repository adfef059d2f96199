#pragma once
// CHistoryDlg: the positions a topic view has shown (template 143, "History"), oldest first
// below a line of dashes. A double click shows the entry in the view without recording it;
// the dialog stays open.

#include <QDialog>

#include <memory>

#include "bookmarks/core/disp_list.h"
#include "views/control_anchors.h"
#include "views/tree_ctrl.h"

namespace tb::views {

class CtomeboxView;

class CHistoryDlg : public QDialog {
  Q_OBJECT
 public:
  CHistoryDlg(app::CDispList& root, CtomeboxView& view);

  CTreeCtrl* tree() const { return tree_; }
  // What a double click on the current entry does.
  void openCurrent();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  CtomeboxView& view_;
  CTreeCtrl* tree_;
  std::unique_ptr<ControlAnchors> anchors_;
  QSize initialClient_;
};

}  // namespace tb::views
