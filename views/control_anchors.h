#pragma once
// ControlAnchors: keeps chosen child controls of a resizable window in place as it changes
// size. Each entry remembers the control's rectangle when it was added and four integers
// a, b, c, d given by the caller, which the two modes read differently:
//
//  - edges (forms: the topic view, the left pane): the control keeps its left and top edges;
//    its right edge goes to (new width - c) when c is not 0, its bottom to (new height - d)
//    when d is not 0, else they stay where they were recorded;
//  - factors (dialogs): with (dx, dy) the change of the client size since the layout was
//    made, the control moves to left + a*dx, top + b*dy and gets width + c*dx, height + d*dy.
//
// Controls are found by their objectName, which is their numeric id.

#include <QRect>
#include <QWidget>

#include <array>

namespace tb::views {

class ControlAnchors {
 public:
  static constexpr int kMaxEntries = 64;
  struct Entry {
    int id = 0;
    QRect rect;  // in the owner's client coordinates when added
    int a = 0, b = 0, c = 0, d = 0;
  };

  explicit ControlAnchors(QWidget* owner);

  // Ignored when the table is full or no child of the owner has that id.
  void add(int id, int a, int b, int c, int d);
  int count() const { return count_; }
  const Entry& entry(int i) const { return entries_[size_t(i)]; }

  void applyEdges(int width, int height) const;
  void applyFactors(int dx, int dy) const;

  // The rectangle each mode gives an entry (for the windows and for tests).
  static QRect edgeRect(const Entry& e, int width, int height);
  static QRect factorRect(const Entry& e, int dx, int dy);

 private:
  QWidget* controlFor(int id) const;

  QWidget* owner_;
  QRect ownerRect_;
  int count_ = 0;
  std::array<Entry, kMaxEntries> entries_{};
};

// The child of `parent` whose objectName is `id`, or null.
QWidget* ControlById(const QWidget* parent, int id);

}  // namespace tb::views
