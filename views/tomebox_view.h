#pragma once
// CtomeboxView: the right-hand pane of a document window, a form on template 101 whose upper
// strip holds the query box and the navigation buttons and whose lower area is the topic panel
// (control 102). It turns the reader's commands into calls on the panel, keeps the history of
// visited positions, adds bookmarks for the shown topic and shows the printed page and the hit
// count of the shown topic.
//
// The query box, "Qry", the hit buttons and Enter are present and wait for the query commands.

#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>

#include "app/frames/application.h"
#include "app/frames/commands.h"
#include "app/frames/window_hooks.h"
#include "views/control_anchors.h"
#include "views/history.h"
#include "views/topic_panel.h"
#include "views/up_down.h"

namespace tb::app {
class CChildFrame;
}

namespace tb::views {

class CLeftPane1;

// Control ids of template 101.
namespace id101 {
inline constexpr int kQuery = 1301, kPrevTopic = 1038, kNextTopic = 1039, kPrevHit = 1042, kNextHit = 1041;
inline constexpr int kZoom = 1014, kZoomText = 1015, kSimple = 1063, kComplex = 1064, kHilite = 1030;
inline constexpr int kRunQuery = 1000, kMark = 1127, kBack = 1132, kHistory = 1130;
inline constexpr int kPageText = 1036, kHitsText = 1056, kStatusText = 1037, kPanel = 102;
}  // namespace id101

// Context-menu commands.
inline constexpr int kCmdSearchSelection = 5000, kCmdGoBack = 5001, kCmdBookmarkTopic = 5002;

// The hash of the context string that leads to the credits.
inline constexpr uint32_t kCreditsHash = 0x7A3C0D15;

class CtomeboxView : public QWidget, public app::TopicPane, public app::RegisteredView, public app::CommandTarget {
  Q_OBJECT
 public:
  CtomeboxView(app::Application& app, app::CChildFrame* frame, QWidget* parent);
  ~CtomeboxView() override;

  CTopicPanel* panel() const { return panel_; }
  History& history() { return history_; }
  int currentHit() const { return currentHit_; }
  QString pageText() const { return page_->text(); }
  QString hitsText() const { return hits_->text(); }

  // The first update: opens the panel on the title, prepares the contents tree, registers the
  // callbacks. Runs when the view is first shown (or first asked to show something).
  void ensureFirstUpdate();

  void OpenItem(app::CDispList* item);
  void ShowTopicNumber(int32_t topic);
  void ShowPosition(uint32_t address, uint32_t offset);
  void RecordHistory();
  void GoBack();
  void MarkTopic();
  void UpdatePageDisplay();
  void previousTopic();
  void nextTopic();
  void showHistoryDialog();
  // The query commands come with the search; until then a search only fills the query box.
  void RunSearch(const std::string& text);
  void onContextCommand(int command);
  // The printed page and the context string that a bookmark of the current position names.
  std::pair<int32_t, std::string> PageAnchor() const;

  // TopicPane
  bool showContext(std::string_view context) override;
  // RegisteredView
  void refreshPageDisplay() override { UpdatePageDisplay(); }
  // CommandTarget: the Edit commands.
  bool handlesCommand(int id) const override;
  bool isCommandEnabled(int id) const override;
  void onCommand(int id) override;

  // The keyboard table; true when the key was taken.
  bool handleKey(QKeyEvent* event, bool press);

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildForm();
  void TopicChangedHandler(int32_t topic);
  bool HotspotHandler(int kind, const std::string& text, uint32_t target);
  void ContextMenuHandler(int region, int button, QPoint at);
  void onZoom(int position, int change);
  void openGraphicViewer(const std::string& name);
  CLeftPane1* leftPane() const;
  void focusScrollingPane();

  app::Application& app_;
  app::CChildFrame* frame_;
  CTopicPanel* panel_;
  QComboBox* query_;
  QPushButton* prev_;
  QPushButton* next_;
  QPushButton* hilite_;
  UpDown* zoom_;
  QLabel* page_;
  QLabel* hits_;
  QLabel* status_;
  std::unique_ptr<ControlAnchors> anchors_;
  bool layoutReady_ = false;
  bool firstUpdateDone_ = false;
  History history_;
  std::optional<uint32_t> lastPagePosition_;
  int currentHit_ = 0;
};

}  // namespace tb::views
