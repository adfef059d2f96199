#pragma once
// The program's tree control: a Qt tree whose entries carry display-list items (or, for the
// contents tree's two search entries, the numbers 1 and 2) and that display lists fill through
// the TreeControl interface. Images come from the shared image list.

#include <QList>
#include <QPixmap>
#include <QTreeWidget>

#include <variant>

#include "bookmarks/core/tree_control.h"

namespace tb::views {

class CTreeCtrl : public QTreeWidget, public app::TreeControl {
  Q_OBJECT
 public:
  CTreeCtrl(int id, QWidget* parent);

  void setImages(const QList<QPixmap>* images) { images_ = images; }

  Entry insertText(std::string_view text) override;
  Entry insertItem(Entry parent, app::CDispList* item, int image, int selectedImage) override;
  void setItemData(Entry entry, app::CDispList* item) override;
  void ensureVisible(Entry entry) override;
  void select(Entry entry) override;
  void redraw() override;

  // A top-level entry whose data is a number (the contents tree's search entries).
  QTreeWidgetItem* insertNumbered(std::string_view text, int number);

  // What an entry carries: a display-list item, a number, or nothing.
  static app::CDispList* itemOf(const QTreeWidgetItem* entry);
  static int numberOf(const QTreeWidgetItem* entry);
  QTreeWidgetItem* entryFor(Entry e) const { return reinterpret_cast<QTreeWidgetItem*>(e); }

 private:
  const QList<QPixmap>* images_ = nullptr;
};

}  // namespace tb::views
