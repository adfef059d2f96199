/*
 * Works out each new geometry from the rectangle recorded by add, not from the control's current
 * one, so repeated resizes cannot drift; controls are looked up again by id on every pass, so an
 * entry whose child has gone is skipped.
 */
#include "views/control_anchors.h"

namespace tb::views {

QWidget* ControlById(const QWidget* parent, int id) {
  return parent->findChild<QWidget*>(QString::number(id));
}

ControlAnchors::ControlAnchors(QWidget* owner)
    : owner_(owner), ownerRect_(owner->mapToGlobal(QPoint(0, 0)), owner->size()) {}

QWidget* ControlAnchors::controlFor(int id) const { return ControlById(owner_, id); }

void ControlAnchors::add(int id, int a, int b, int c, int d) {
  if (count_ >= kMaxEntries) return;
  QWidget* control = controlFor(id);
  if (!control) return;
  entries_[size_t(count_++)] = Entry{id, control->geometry(), a, b, c, d};
}

QRect ControlAnchors::edgeRect(const Entry& e, int width, int height) {
  // The edge is left + width because QRect::right() is one less. A control at left 10 with c = 10
  // in a window 200 wide ends at 190 and becomes 180 wide.
  const int right = e.c != 0 ? width - e.c : e.rect.left() + e.rect.width();
  const int bottom = e.d != 0 ? height - e.d : e.rect.top() + e.rect.height();
  return QRect(e.rect.left(), e.rect.top(), std::max(0, right - e.rect.left()), std::max(0, bottom - e.rect.top()));
}

QRect ControlAnchors::factorRect(const Entry& e, int dx, int dy) {
  return QRect(e.rect.left() + e.a * dx, e.rect.top() + e.b * dy, std::max(0, e.rect.width() + e.c * dx),
               std::max(0, e.rect.height() + e.d * dy));
}

void ControlAnchors::applyEdges(int width, int height) const {
  for (int i = 0; i < count_; ++i)
    if (QWidget* control = controlFor(entries_[size_t(i)].id)) control->setGeometry(edgeRect(entries_[size_t(i)], width, height));
}

void ControlAnchors::applyFactors(int dx, int dy) const {
  for (int i = 0; i < count_; ++i)
    if (QWidget* control = controlFor(entries_[size_t(i)].id)) control->setGeometry(factorRect(entries_[size_t(i)], dx, dy));
}

}  // namespace tb::views
