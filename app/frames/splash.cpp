/*
 * Shows a picture window that ends by timer or at the first key or mouse press. While it is up it
 * filters the events of the whole application and is registered in a file-level pointer, so a
 * second request returns the same window. Timer and filter both end in hideSplashScreen, which
 * unregisters the window before closing it.
 */
#include "app/frames/splash.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QScreen>

#include "app/frames/pictures.h"

namespace tb::app {
namespace {

// Does not own the window, which deletes itself on close and so must be made with new.
CSplashWnd* g_splash = nullptr;

bool EndsSplash(QEvent::Type type) {
  switch (type) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonDblClick:
      return true;
    default:
      return false;
  }
}

}  // namespace

CSplashWnd::CSplashWnd(QWidget* owner)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), owner_(owner) {
  setObjectName(QStringLiteral("106"));
  setAttribute(Qt::WA_DeleteOnClose);
  QScreen* screen = QGuiApplication::primaryScreen();
  picture_ = SplashPicture(screen ? screen->devicePixelRatio() : 1.0);
  // At ratio 2 the 880 x 480 pixmap still gives a 440 x 240 window.
  setFixedSize(picture_.deviceIndependentSize().toSize());
  // The owner is still hidden while it is being made: the middle of the work area.
  const QRect area = owner && owner->isVisible() ? owner->frameGeometry()
                                                   : (screen ? screen->availableGeometry() : QRect(0, 0, 800, 600));
  // For a work area of 1920 x 1040 at the origin, (959, 519) less (219, 119) puts the corner at
  // (740, 400).
  move(area.center() - rect().center());
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, &CSplashWnd::hideSplashScreen);
  timer_.start(kShowMilliseconds);
  qApp->installEventFilter(this);
  g_splash = this;
}

CSplashWnd::~CSplashWnd() {
  qApp->removeEventFilter(this);
  // Covers a window destroyed without passing through hideSplashScreen.
  if (g_splash == this) g_splash = nullptr;
}

CSplashWnd* CSplashWnd::showSplashScreen(QWidget* owner) {
  if (g_splash) return g_splash;
  auto* splash = new CSplashWnd(owner);
  splash->show();
  // Paints at once instead of waiting for the event loop.
  splash->repaint();
  return splash;
}

CSplashWnd* CSplashWnd::current() { return g_splash; }

void CSplashWnd::hideSplashScreen() {
  qApp->removeEventFilter(this);
  if (g_splash == this) g_splash = nullptr;
  close();
  // Delete-on-close is deferred, so members are still valid here. The QPointer is null if the
  // owner has gone.
  if (owner_) owner_->repaint();
}

bool CSplashWnd::eventFilter(QObject* watched, QEvent* event) {
  // A key press asks first whether a shortcut may take it: no, it belongs to the splash.
  if (event->type() == QEvent::ShortcutOverride) {
    event->accept();
    return true;
  }
  // The filter also sees events for objects that are not widgets, such as QWindow; those pass on.
  if (EndsSplash(event->type()) && watched->isWidgetType()) {
    hideSplashScreen();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void CSplashWnd::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawPixmap(0, 0, picture_);
}

}  // namespace tb::app
