/*
 * Keeps a window's picture in a backing image held by its widget and copies that image to the
 * screen in paint events. A paint event goes from the widget to its owner, which runs the paint
 * handler on the image clipped to the dirty area, and the widget then shows that area. A device
 * from device() draws on the same image at other times and asks for a repaint when it is released.
 */
#include "platform/qt/qt_window.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>

#include "platform/qt/qt_device.h"

namespace tb::platform {

CanvasWidget::CanvasWidget(QtWindow* owner, QWidget* parent) : QWidget(parent), owner_(owner) {
  // Each paint event covers its whole area from the image, so Qt need not erase the background
  // first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

QImage& CanvasWidget::canvas() {
  // The image has the screen's pixels, so that text is drawn at the screen's resolution; its
  // painters work in the widget's coordinates.
  const qreal ratio = devicePixelRatioF();
  // At 1.5 screen pixels per unit, a 100 by 50 widget gets a 150 by 75 image. The minimum of 1 by
  // 1 matters because createChild() starts at size zero and a painter cannot open on a null image.
  const QSize want = (QSizeF(size().expandedTo(QSize(1, 1))) * ratio).toSize();
  if (canvas_.size() != want || canvas_.devicePixelRatio() != ratio) {
    QImage next(want, QImage::Format_RGB32);
    next.setDevicePixelRatio(ratio);
    next.fill(Qt::white);
    // The old picture stays at the top left, and area gained by growing is white until it is
    // painted.
    if (!canvas_.isNull()) {
      QPainter p(&next);
      p.drawImage(0, 0, canvas_);
    }
    canvas_ = std::move(next);
  }
  return canvas_;
}

void CanvasWidget::paintEvent(QPaintEvent* event) {
  const QRect r = event->rect();
  // QRect's right() is the last pixel inside, Rect's right is one past it: left 10 and width 20
  // give 29 and 30.
  if (owner_) owner_->paintCanvas(Rect{r.left(), r.top(), r.right() + 1, r.bottom() + 1});
  QPainter p(this);
  const QImage& image = canvas();
  const qreal ratio = image.devicePixelRatio();
  // The target is in widget coordinates but the source in image pixels, hence the scaling by the
  // ratio.
  p.drawImage(QRectF(r), image, QRectF(r.left() * ratio, r.top() * ratio, r.width() * ratio, r.height() * ratio));
}

void CanvasWidget::resizeEvent(QResizeEvent* event) {
  canvas();
  QWidget::resizeEvent(event);
}

QtWindow::QtWindow(QWidget* parent) : widget_(new CanvasWidget(this, parent)), ownsWidget_(parent == nullptr) {}

QtWindow::~QtWindow() {
  // A child's widget is only deleted later, so its timers would go on ticking until then if they
  // were not stopped here.
  for (auto& [id, timer] : timers_) stopTimer(timer);
  if (!widget_) return;
  widget_->detach();
  if (ownsWidget_) {
    delete widget_.data();
  } else {
    // We may be inside one of the widget's own events: let Qt delete it when that is over.
    widget_->hide();
    widget_->deleteLater();
  }
}

void QtWindow::stopTimer(QTimer* timer) {
  if (!timer) return;
  timer->stop();
  timer->deleteLater();
}

Rect QtWindow::clientRect() const {
  if (!widget_) return {};
  return {0, 0, widget_->width(), widget_->height()};
}

Rect QtWindow::geometry() const {
  if (!widget_) return {};
  const QRect g = widget_->geometry();
  return {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

void QtWindow::setGeometry(const Rect& r) {
  if (widget_) widget_->setGeometry(r.left, r.top, std::max(0, r.width()), std::max(0, r.height()));
}

void QtWindow::setVisible(bool visible) {
  if (widget_) widget_->setVisible(visible);
}

bool QtWindow::isVisible() const { return widget_ && widget_->isVisible(); }

void QtWindow::invalidate(std::optional<Rect> area) {
  if (!widget_) return;
  if (area) widget_->update(QRect(area->left, area->top, area->width(), area->height()));
  else widget_->update();
}

void QtWindow::scroll(int dx, int dy) {
  if (!widget_) return;
  // Move the backing image's pixels as well, so later device() drawing stays in step.
  QImage& canvas = widget_->canvas();
  // Source and target overlap, so the shift goes through a second image. The uncovered strip is
  // white until the paint event that the widget's own scroll() causes.
  QImage moved(canvas.size(), canvas.format());
  moved.setDevicePixelRatio(canvas.devicePixelRatio());
  moved.fill(Qt::white);
  {
    QPainter p(&moved);
    p.drawImage(dx, dy, canvas);
  }
  canvas = std::move(moved);
  widget_->scroll(dx, dy);
}

std::unique_ptr<Device> QtWindow::device() {
  if (!widget_) return nullptr;
  QImage& canvas = widget_->canvas();
  auto d = std::make_unique<QtDevice>(&canvas);
  // The widget may be gone by the time the device is released, so the callback holds a guarded
  // pointer.
  QPointer<CanvasWidget> w(widget_);
  d->setOnRelease([w] {
    if (w) w->update();
  });
  return d;
}

std::unique_ptr<Window> QtWindow::createChild() {
  if (!widget_) return nullptr;
  auto child = std::make_unique<QtWindow>(widget_.data());
  child->widget_->setGeometry(0, 0, 0, 0);
  // Without an explicit hide, Qt would show the child together with its parent.
  child->widget_->hide();
  return child;
}

void QtWindow::setCapture(bool capture) {
  // Once the widget has gone, capture can only be cleared.
  if (!widget_) capture = false;
  if (capture == capture_) return;
  capture_ = capture;
  if (capture) widget_->grabMouse();
  else if (widget_) widget_->releaseMouse();
}

bool QtWindow::hasCapture() const { return capture_ && widget_; }

void QtWindow::setCursor(CursorShape shape) {
  if (!widget_) return;
  Qt::CursorShape q = Qt::ArrowCursor;
  switch (shape) {
    case CursorShape::IBeam: q = Qt::IBeamCursor; break;
    case CursorShape::Wait: q = Qt::WaitCursor; break;
    case CursorShape::Hand: q = Qt::PointingHandCursor; break;
    case CursorShape::Cross: q = Qt::CrossCursor; break;
    case CursorShape::SizeAll: q = Qt::SizeAllCursor; break;
    case CursorShape::Arrow: break;
  }
  widget_->setCursor(q);
}

void QtWindow::setTimer(int id, int milliseconds, std::function<void()> tick) {
  killTimer(id);
  if (!widget_) return;
  auto* timer = new QTimer(widget_.data());
  QObject::connect(timer, &QTimer::timeout, timer, std::move(tick));
  timers_[id] = timer;
  timer->start(std::max(0, milliseconds));
}

void QtWindow::killTimer(int id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return;
  stopTimer(it->second);
  timers_.erase(it);
}

void QtWindow::paintCanvas(const Rect& update) {
  if (!widget_) return;
  // Unlike in device(), no release callback is set: an update() here would make every paint event
  // cause the next.
  QtDevice d(&widget_->canvas());
  d.intersectClip(update);
  paint(d, update);
}

}  // namespace tb::platform
