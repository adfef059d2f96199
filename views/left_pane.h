#pragma once
// CLeftPane1: the left-hand pane of a document window (template 139). The contents tree (1120)
// lists the title's contents with two entries that regroup the last search; the result tree
// (1121) shows the last search result or the topics of a group, with a count label (1031) and
// "Copy to Bookmarks" (1020) between them. Choosing an entry shows its topic in the topic view
// of the same window.
//
// Building result lists from a search comes with the search commands: until then the two
// search entries report that there are no hits.

#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <memory>

#include "app/frames/application.h"
#include "app/frames/commands.h"
#include "bookmarks/core/disp_list.h"
#include "views/control_anchors.h"
#include "views/tree_ctrl.h"

namespace tb::app {
class CChildFrame;
}

namespace tb::views {

class CtomeboxView;

inline constexpr const char* kLastSearchByVolume = "Last Search (by volume)                   -";
inline constexpr const char* kLastSearchFlat = "Last Search (flat list)";

class CLeftPane1 : public QWidget, public app::CommandTarget {
  Q_OBJECT
 public:
  CLeftPane1(app::Application& app, app::CChildFrame* frame, QWidget* parent);
  ~CLeftPane1() override;

  CTreeCtrl* contentsTree() const { return contents_; }
  CTreeCtrl* resultTree() const { return results_; }
  QString countText() const { return count_->text(); }
  app::CDispList* resultRoot() const { return resultRoot_.get(); }
  app::CDispList* currentResultItem() const { return currentResultItem_; }

  void PrepareContentsTree();
  void ContentsAction(QTreeWidgetItem* entry);
  void ResetResultRoot();
  // The search entries: regroups the last search's result (by volume 1, flat 2).
  void BuildResultList(int mode);
  void CopyToBookmarks();
  // Copy to Bookmarks after the folder title was asked for (`title` as entered).
  void copyToBookmarksAs(const std::string& title);

  bool handlesCommand(int id) const override;
  bool isCommandEnabled(int id) const override;
  void onCommand(int id) override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  CtomeboxView* view() const;
  void listGroup(app::CDispList& item);
  void openResult(QTreeWidgetItem* entry);

  app::Application& app_;
  app::CChildFrame* frame_;
  CTreeCtrl* contents_;
  CTreeCtrl* results_;
  QLabel* count_;
  std::unique_ptr<ControlAnchors> anchors_;
  bool layoutReady_ = false;
  bool prepared_ = false;
  std::unique_ptr<app::CDispList> resultRoot_ = std::make_unique<app::CDispList>();
  app::CDispList* currentResultItem_ = nullptr;
};

}  // namespace tb::views
