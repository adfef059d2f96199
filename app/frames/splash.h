#pragma once
// CSplashWnd: the splash picture (bitmap 106) in a borderless window in the middle of the
// screen's work area while the main frame is made. It closes itself 750 ms after it was made,
// or earlier at any key or mouse-button press anywhere in the application; that press is
// consumed. Closing repaints the main window at once.

#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace tb::app {

class CSplashWnd : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kShowMilliseconds = 750;

  // `owner` is repainted when the splash closes.
  explicit CSplashWnd(QWidget* owner);
  ~CSplashWnd() override;

  // Makes and shows the splash; it deletes itself when it closes.
  static CSplashWnd* showSplashScreen(QWidget* owner);
  // The one splash on screen, or null.
  static CSplashWnd* current();

  void hideSplashScreen();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QPointer<QWidget> owner_;
  QPixmap picture_;
  QTimer timer_;
};

}  // namespace tb::app
