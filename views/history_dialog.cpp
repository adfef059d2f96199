/*
 * Fills a tree from the history's own items and hands the chosen one to the view; the dialog owns
 * neither the items nor the view, so both must outlive its use of them.
 */
#include "views/history_dialog.h"

#include <QResizeEvent>

#include "app/frames/dialog_units.h"
#include "views/tomebox_view.h"

namespace tb::views {

CHistoryDlg::CHistoryDlg(app::CDispList& root, CtomeboxView& view) : QDialog(&view), view_(view) {
  setWindowTitle(QStringLiteral("History"));
  setSizeGripEnabled(true);
  const app::DialogUnits du(*this);
  tree_ = new CTreeCtrl(1120, this);
  du.place(tree_, 0, 0, 183, 93);
  resize(du.size(185, 95));
  initialClient_ = size();
  tree_->insertText(std::string(101, '-'));
  root.AddTreeItems({}, *tree_, 0, false);
  anchors_ = std::make_unique<ControlAnchors>(this);
  // Factors 0, 0, 1, 1 keep the top left corner and pass the dialog's whole growth on to the tree.
  anchors_->add(1120, 0, 0, 1, 1);
  connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this] { openCurrent(); });
}

void CHistoryDlg::openCurrent() {
  if (app::CDispList* item = CTreeCtrl::itemOf(tree_->currentItem())) view_.OpenItem(item);
}

void CHistoryDlg::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // Until the anchors exist, a resize only moves the size that later changes are measured from.
  if (!anchors_) {
    initialClient_ = event->size();
    return;
  }
  anchors_->applyFactors(event->size().width() - initialClient_.width(),
                         event->size().height() - initialClient_.height());
}

}  // namespace tb::views
