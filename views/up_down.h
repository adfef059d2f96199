#pragma once
// An up-down control: two small arrow buttons that step a position within a range and write it
// as a number into their buddy, the static control placed before them. A position change is
// offered to the owner (position, change) before it is kept, so that the owner can refuse it.

#include <QLabel>
#include <QToolButton>
#include <QWidget>

#include <functional>

namespace tb::views {

class UpDown : public QWidget {
  Q_OBJECT
 public:
  UpDown(int id, QLabel* buddy, QWidget* parent);

  void setRange(int low, int high) { low_ = low, high_ = high; }
  void setStep(int step) { step_ = step; }
  void setPosition(int position);
  int position() const { return position_; }
  int low() const { return low_; }
  int high() const { return high_; }

  // Called with the current position and the change; true keeps the new position.
  std::function<bool(int position, int change)> onChange;

  // One click up (+1) or down (-1).
  void step(int direction);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QLabel* buddy_;
  QToolButton* up_;
  QToolButton* down_;
  int low_ = 0, high_ = 100, step_ = 1, position_ = 0;
};

}  // namespace tb::views
