/*
 * Sends arrow clicks and the Up and Down keys through step, which asks onChange, checks the range
 * and then lets setPosition store the value and update the buddy's text.
 */
#include "views/up_down.h"

#include <QKeyEvent>

namespace tb::views {

UpDown::UpDown(int id, QLabel* buddy, QWidget* parent) : QWidget(parent), buddy_(buddy) {
  setObjectName(QString::number(id));
  setFocusPolicy(Qt::StrongFocus);
  up_ = new QToolButton(this);
  down_ = new QToolButton(this);
  up_->setArrowType(Qt::UpArrow);
  down_->setArrowType(Qt::DownArrow);
  for (QToolButton* b : {up_, down_}) {
    b->setAutoRepeat(true);
    // Clicking an arrow must not take the focus, or the arrow keys would miss keyPressEvent.
    b->setFocusPolicy(Qt::NoFocus);
  }
  connect(up_, &QToolButton::clicked, this, [this] { step(1); });
  connect(down_, &QToolButton::clicked, this, [this] { step(-1); });
}

void UpDown::setPosition(int position) {
  position_ = position;
  if (buddy_) buddy_->setText(QString::number(position));
}

void UpDown::step(int direction) {
  const int change = direction * step_;
  if (onChange && !onChange(position_, change)) return;
  const int next = position_ + change;
  // An overshooting step is dropped, not clamped: from 95 by 10 with a high of 100, the position
  // stays 95.
  if (next < low_ || next > high_) return;
  setPosition(next);
}

void UpDown::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Up) step(1);
  else if (event->key() == Qt::Key_Down) step(-1);
  else QWidget::keyPressEvent(event);
}

void UpDown::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int half = height() / 2;
  up_->setGeometry(0, 0, width(), half);
  // Takes the odd pixel: a height of 21 splits into 10 and 11.
  down_->setGeometry(0, half, width(), height() - half);
}

}  // namespace tb::views
