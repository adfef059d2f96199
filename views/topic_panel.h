#pragma once
// CTopicPanel shows one topic of the title in two panes, each a CTopicRegionWnd driving one
// display object of the engine: the non-scrolling region (child 1000) on top and the
// scrolling region (child 1001) below it. The embedded panel lives in the topic view's form
// (control 102); a popup panel is a borderless window of its own made when a popup hotspot is
// clicked, which closes when the reader clicks outside it.
//
// The panel also holds the state of the last query (result list, hit information, restriction
// list) and reports to its owner through three callbacks: topic changed, hotspot clicked,
// context menu asked for.

#include <QFrame>
#include <QPointer>
#include <QScrollBar>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/qt/qt_window.h"
#include "tomebox/display.h"
#include "tomebox/search.h"
#include "views/panel_geometry.h"

namespace tb::views {

class CTopicPanel;

inline constexpr int kNonScrollingPaneId = 1000;
inline constexpr int kScrollingPaneId = 1001;
inline constexpr int kPopupWidth = 400, kPopupHeight = 100;

class CTopicRegionWnd : public QFrame {
  Q_OBJECT
 public:
  CTopicRegionWnd(CTopicPanel& panel, Title* title, int regionKind, bool scrollBars);
  ~CTopicRegionWnd() override;

  DisplayObject* display() const { return display_.get(); }
  bool hasContent() const { return content_; }
  int regionKind() const { return region_; }
  // The window the display object draws in (the pane's client area).
  QWidget* canvas() const;
  QScrollBar* horizontalBar() const { return hbar_; }
  QScrollBar* verticalBar() const { return vbar_; }

  // Lays the region out at an address; false (content cleared, pane hidden) when the region
  // cannot be shown there.
  bool showAt(RecordAddress address, int32_t scrollOffset);
  // Gives the display the client area and lays it out for it.
  void setRectToClient();
  void updateScrollBars(QSize panelClient);

  // Scroll requests with the scroll-bar codes (0-7); the keyboard and the scroll bars use them.
  void vScroll(int code, int position = 0);
  void hScroll(int code, int position = 0);

  bool selecting() const { return selecting_; }
  PaneCursor lastCursor() const { return cursor_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void paint(platform::Device& device, const platform::Rect& update);
  void mouseMove(QPoint p);
  void leftDown(QPoint p);
  void leftUp(QPoint p);
  void doubleClick(QPoint p);
  void wheel(QWheelEvent* event);
  void onBarAction(QScrollBar* bar, bool vertical, int action);
  void placeCanvas();
  void moveContent(int dx, int dy);
  void applyCursor(PaneCursor cursor);
  CTopicRegionWnd* other() const;

  CTopicPanel& panel_;
  Title* title_;
  int region_;
  std::unique_ptr<platform::QtWindow> window_;
  DisplayPtr display_;
  QScrollBar* hbar_ = nullptr;
  QScrollBar* vbar_ = nullptr;
  bool content_ = false;
  bool selecting_ = false;
  PaneCursor cursor_ = PaneCursor::Arrow;
  // A wheel turns in eighths of a degree; what is left over of a line waits for the next turn.
  int wheelRest_ = 0;
};

class CTopicPanel : public QFrame {
  Q_OBJECT
 public:
  using TopicChanged = std::function<void(int32_t topic)>;
  // (hotspot kind, macro text or target value) -> handled
  using HotspotHandler = std::function<bool(int kind, const std::string& text, uint32_t target)>;
  // (region kind, button code 2, 0, point in the pane's client coordinates)
  using ContextHandler = std::function<void(int region, int button, int flags, QPoint at)>;

  struct Position {
    RecordAddress address = 0;
    int region = 0;
    int32_t scrollOffset = 0;
  };

  // The embedded panel, placed by its owner.
  explicit CTopicPanel(QWidget* parent);
  ~CTopicPanel() override;

  // Opens the title at `path` and shows its contents topic; false (with the message) when the
  // title cannot be opened.
  bool Open(const std::string& path);
  // A popup panel at `screenPoint` borrowing `title`, showing `address` in its scrolling pane.
  // Owned by `owner` (it goes with it) and deleted when it closes.
  static CTopicPanel* openPopup(QWidget* owner, Title* title, RecordAddress address, QPoint screenPoint);

  bool isPopup() const { return popup_; }
  Title* title() const { return title_; }
  CTopicRegionWnd* scrollingPane() const { return scrolling_; }
  CTopicRegionWnd* nonScrollingPane() const { return nonScrolling_; }

  void ShowTopic(RecordAddress address, int32_t scrollOffset);
  int ShowTopicNumber(int32_t topic);
  bool HasPrevious() const;
  bool HasNext() const;
  void GoPrevious();
  void GoNext();
  std::optional<Position> position() const;
  int32_t TopicNumber() const;
  std::string TopicTitle() const;
  std::string TopicContext() const;
  void SetZoom(int percent);
  bool HasSelection() const;
  std::string SelectedText() const;
  void CopySelection(int which);
  void SetHighlight(bool on);
  bool highlightOn() const { return highlightOn_; }
  int HitsInTopic() const;
  void ScrollToHit(uint32_t hit);

  // Query state (the search itself is run by the topic view's query commands).
  void ClearRestriction();
  void AddTopicToRestriction(int32_t topic);
  void AddGroupToRestriction(const std::string& key);
  void SetCombineOperator(int op) { combineOperator_ = op; }
  void SetNearDistance(uint16_t distance) { nearDistance_ = distance; }
  bool RunQuery(const std::string& query);
  int ResultCount() const;
  int RestrictionCount() const;
  int32_t ResultTopic(int i) const;
  int32_t RestrictionTopic(int i) const;
  std::string ResultTitle(int i);
  std::string RestrictionTitle(int i);

  void SetTopicChangedCallback(TopicChanged f) { topicChanged_ = std::move(f); }
  void SetHotspotCallback(HotspotHandler f) { hotspot_ = std::move(f); }
  void SetContextCallback(ContextHandler f) { context_ = std::move(f); }

  // Used by the panes.
  void layOut();
  void followHotspot(CTopicRegionWnd& pane, const DisplayHitResult& hit, const DisplayHotspot& hotspot, QPoint at);
  void askContextMenu(int region, QPoint at);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  CTopicPanel(QWidget* owner, Title* title);  // a popup
  void createPanes(bool scrollBars);
  DisplayObject* activeDisplay() const;
  void refreshHighlights();
  void layOutPopup(QPoint screenPoint);
  std::string titleOfListTopic(TopicList* list, int i);

  bool popup_ = false;
  bool ownsTitle_ = false;
  Title* title_ = nullptr;
  CTopicRegionWnd* nonScrolling_ = nullptr;
  CTopicRegionWnd* scrolling_ = nullptr;
  TopicList* restrictionList_ = nullptr;
  TopicList* resultList_ = nullptr;
  fts::HitListHandle* hitInfo_ = nullptr;
  // Highlight lists made for the panes; the displays only point at them.
  std::unique_ptr<HighlightList, void (*)(HighlightList*)> highlights_[2] = {{nullptr, HighlightListFree},
                                                                             {nullptr, HighlightListFree}};
  bool highlightOn_ = false;
  int combineOperator_ = 1;
  uint16_t queryFlags_ = 0;
  uint16_t nearDistance_ = 8;
  TopicChanged topicChanged_;
  HotspotHandler hotspot_;
  ContextHandler context_;
};

}  // namespace tb::views
