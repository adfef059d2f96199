#pragma once
// A Window over a Qt widget. The widget keeps a backing image: device() draws on it (so that
// painting, inverting and XOR work outside Qt's paint events too), and every paint event first
// lets the paint handler redraw the dirty part of the image and then shows the image.
//
// A child's widget belongs to its parent's widget and goes with it, whichever object is
// destroyed first. A QtWindow whose widget has gone is inert: it shows nothing, has no size,
// device, timers or children, and widget() is null.

#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <map>
#include <memory>

#include "platform/window.h"

namespace tb::platform {

class QtWindow;

// The widget behind a QtWindow.
class CanvasWidget : public QWidget {
 public:
  explicit CanvasWidget(QtWindow* owner, QWidget* parent = nullptr);
  QImage& canvas();
  // The QtWindow is going: paint events no longer reach it.
  void detach() { owner_ = nullptr; }

 protected:
  void paintEvent(class QPaintEvent* event) override;
  void resizeEvent(class QResizeEvent* event) override;

 private:
  QtWindow* owner_;
  QImage canvas_;
};

class QtWindow : public Window {
 public:
  // A top-level window, or a child of `parent`'s widget.
  explicit QtWindow(QWidget* parent = nullptr);
  ~QtWindow() override;

  CanvasWidget* widget() const { return widget_.data(); }

  Rect clientRect() const override;
  Rect geometry() const override;
  void setGeometry(const Rect& r) override;
  void setVisible(bool visible) override;
  bool isVisible() const override;
  void invalidate(std::optional<Rect> area = std::nullopt) override;
  void scroll(int dx, int dy) override;
  std::unique_ptr<Device> device() override;
  std::unique_ptr<Window> createChild() override;
  void setCapture(bool capture) override;
  bool hasCapture() const override;
  void setCursor(CursorShape shape) override;
  void setTimer(int id, int milliseconds, std::function<void()> tick) override;
  void killTimer(int id) override;

 private:
  friend class CanvasWidget;
  void paintCanvas(const Rect& update);

  // Owned by us when top-level, else through Qt's parent chain: a parent's widget deletes it,
  // and the pointer then turns null.
  QPointer<CanvasWidget> widget_;
  bool ownsWidget_;
  bool capture_ = false;
  // Children of the widget, so that they stop with it. A tick may kill its own timer, so
  // timers are stopped at once and deleted later.
  std::map<int, QPointer<QTimer>> timers_;
  static void stopTimer(QTimer* timer);
};

}  // namespace tb::platform
