/*
 * Fills a one-column Qt tree and hands out its rows as Entry values, which are the QTreeWidgetItem
 * pointers themselves, cast. The tree owns the rows, so an Entry is good only while its row
 * exists. What a row carries sits in data roles of column 0, where itemOf and numberOf read it
 * back.
 */
#include "views/tree_ctrl.h"

#include <QHeaderView>

#include "bookmarks/core/disp_list.h"
#include "platform/qt/qt_text.h"

namespace tb::views {
namespace {

constexpr int kItemRole = Qt::UserRole;
// Kept apart from kItemRole so that a numbered row yields a null item instead of a number read as
// a pointer.
constexpr int kNumberRole = Qt::UserRole + 1;

}  // namespace

CTreeCtrl::CTreeCtrl(int id, QWidget* parent) : QTreeWidget(parent) {
  setObjectName(QString::number(id));
  setHeaderHidden(true);
  setColumnCount(1);
  setRootIsDecorated(true);
  setUniformRowHeights(true);
  // Long labels scroll sideways rather than being cut.
  header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  // A stretched last section would override ResizeToContents, and this lone column is the last.
  header()->setStretchLastSection(false);
}

app::TreeControl::Entry CTreeCtrl::insertText(std::string_view text) {
  auto* entry = new QTreeWidgetItem(QStringList(platform::ToQString(text)));
  addTopLevelItem(entry);
  return reinterpret_cast<Entry>(entry);
}

QTreeWidgetItem* CTreeCtrl::insertNumbered(std::string_view text, int number) {
  QTreeWidgetItem* entry = entryFor(insertText(text));
  entry->setData(0, kNumberRole, number);
  return entry;
}

app::TreeControl::Entry CTreeCtrl::insertItem(Entry parent, app::CDispList* item, int image, int selectedImage) {
  auto* entry = new QTreeWidgetItem(QStringList(platform::ToQString(item->Label)));
  entry->setData(0, kItemRole, QVariant::fromValue(static_cast<void*>(item)));
  // An index outside the list leaves the row without an icon: with 4 images, 0 to 3 are valid. A
  // bad selectedImage alone still keeps the normal picture.
  if (images_ && image >= 0 && image < images_->size()) {
    QIcon icon((*images_)[image]);
    if (selectedImage >= 0 && selectedImage < images_->size()) {
      icon.addPixmap((*images_)[selectedImage], QIcon::Selected);
      // Folders show their open picture while expanded.
      icon.addPixmap((*images_)[selectedImage], QIcon::Normal, QIcon::On);
    }
    entry->setIcon(0, icon);
  }
  if (parent) entryFor(parent)->addChild(entry);
  else addTopLevelItem(entry);
  return reinterpret_cast<Entry>(entry);
}

void CTreeCtrl::setItemData(Entry entry, app::CDispList* item) {
  entryFor(entry)->setData(0, kItemRole, QVariant::fromValue(static_cast<void*>(item)));
}

void CTreeCtrl::ensureVisible(Entry entry) { scrollToItem(entryFor(entry)); }
void CTreeCtrl::select(Entry entry) { setCurrentItem(entryFor(entry)); }
void CTreeCtrl::redraw() { viewport()->update(); }

app::CDispList* CTreeCtrl::itemOf(const QTreeWidgetItem* entry) {
  if (!entry) return nullptr;
  return static_cast<app::CDispList*>(entry->data(0, kItemRole).value<void*>());
}

int CTreeCtrl::numberOf(const QTreeWidgetItem* entry) {
  // A row without a number gives an invalid QVariant, which toInt turns into 0, the same result as
  // a null entry.
  return entry ? entry->data(0, kNumberRole).toInt() : 0;
}

}  // namespace tb::views
