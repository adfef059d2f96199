/*
 * Shows the contents tree above a list of results and turns entries of either into positions in
 * the topic view. Choosing a group fills resultRoot_ through the topic panel's restriction, and
 * the results tree is then built from that root. Its rows point at those items, so the rows must
 * be cleared before the items are deleted. Copy to Bookmarks copies from the same root. The topic
 * view is looked up through the frame at each use and may be absent.
 */
#include "views/left_pane.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QResizeEvent>

#include <exception>

#include "app/frames/child_frame.h"
#include "app/frames/dialog_units.h"
#include "app/core/bookmark_files.h"
#include "platform/qt/qt_text.h"
#include "platform/ui_services.h"
#include "tomebox/navigation.h"
#include "views/edit_commands.h"
#include "views/tomebox_view.h"

namespace tb::views {
namespace {

using platform::FromQString;
using platform::ToQString;

// Template 146: asks for the title of the bookmark folder a list is copied into.
class CCopyListDlg : public QDialog {
 public:
  CCopyListDlg(const std::string& proposed, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Copy list to Bookmarks"));
    const app::DialogUnits du(*this);
    auto* text = new QLabel(
        QStringLiteral("This copies the current list of search results or volume topics to your bookmark file. "
                       "Please supply a title for the new Bookmark folder"),
        this);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignHCenter);
    du.place(text, 7, 7, 143, 32);
    edit_ = new QLineEdit(ToQString(proposed), this);
    edit_->setObjectName(QStringLiteral("1043"));
    edit_->setMaxLength(254);
    du.place(edit_, 7, 40, 143, 12);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    du.place(buttons, 7, 58, 143, 16);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(du.size(157, 78));
  }
  // Returned as typed; copyToBookmarksAs strips leading blanks and rejects an empty title.
  std::string title() const { return FromQString(edit_->text()); }

 private:
  QLineEdit* edit_;
};

}  // namespace

CLeftPane1::CLeftPane1(app::Application& app, app::CChildFrame* frame, QWidget* parent)
    : QWidget(parent), app_(app), frame_(frame) {
  setObjectName(QStringLiteral("LeftPane"));
  QFont font(QStringLiteral("Arial"));
  font.setPointSize(7);
  font.setStyleHint(QFont::SansSerif);
  setFont(font);
  const app::DialogUnits du(*this);
  contents_ = new CTreeCtrl(1120, this);
  du.place(contents_, 0, 0, 145, 90);
  count_ = new QLabel(this);
  count_->setObjectName(QStringLiteral("1031"));
  du.place(count_, 3, 94, 42, 9);
  auto* copy = new QPushButton(QStringLiteral("Copy to Bookmarks"), this);
  copy->setObjectName(QStringLiteral("1020"));
  du.place(copy, 50, 92, 88, 14);
  results_ = new CTreeCtrl(1121, this);
  results_->setDragEnabled(false);
  du.place(results_, 0, 107, 145, 103);
  resize(du.size(145, 213));

  // The first update.
  anchors_ = std::make_unique<ControlAnchors>(this);
  // add records the current geometry, so this must follow the placing above. Both trees keep their
  // right edge 10 pixels from the pane's; only the results tree, with d = 10, also stretches
  // downwards.
  anchors_->add(1120, 0, 0, 10, 0);
  anchors_->add(1121, 0, 0, 10, 10);
  // Guards anchors_, which is null until this point, in the resize and show handlers.
  layoutReady_ = true;

  // Acts on selection by mouse or keyboard alike. Clearing the tree's selection also raises this
  // signal, hence the test for an empty list.
  connect(contents_, &QTreeWidget::itemSelectionChanged, this, [this] {
    const QList<QTreeWidgetItem*> selected = contents_->selectedItems();
    if (!selected.isEmpty()) ContentsAction(selected.front());
  });
  // A double click on the entry already selected changes no selection, so it needs its own
  // connection to run the action again.
  connect(contents_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* entry) { ContentsAction(entry); });
  // Opening a folder selects it.
  connect(contents_, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* entry) { contents_->setCurrentItem(entry); });
  connect(results_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* entry) { openResult(entry); });
  connect(copy, &QPushButton::clicked, this, &CLeftPane1::CopyToBookmarks);
}

CLeftPane1::~CLeftPane1() {
  // The trees point at the items; they go first.
  results_->clear();
  resultRoot_.reset();
}

void CLeftPane1::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (layoutReady_) anchors_->applyEdges(width(), height());
}

void CLeftPane1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (layoutReady_) anchors_->applyEdges(width(), height());
}

// Null without a frame, or when the frame's topic view is of another class; callers must test the
// result.
CtomeboxView* CLeftPane1::view() const {
  return frame_ ? dynamic_cast<CtomeboxView*>(frame_->topicView()) : nullptr;
}

void CLeftPane1::PrepareContentsTree() {
  // The flag makes later calls harmless; a second filling would list every entry twice.
  if (prepared_) return;
  prepared_ = true;
  // Keeps the selection and expansion handlers from running ContentsAction while the tree is being
  // filled.
  const QSignalBlocker quiet(contents_);
  contents_->setImages(&app_.sharedImageList());
  // The numbers 1 and 2 are what ContentsAction recognises; these two rows stand for searches, not
  // for display-list items.
  contents_->insertNumbered(kLastSearchByVolume, 1);
  contents_->insertNumbered(kLastSearchFlat, 2);
  if (app::CDispList* root = app_.state().DisplayListRoot.get()) root->AddTreeItems({}, *contents_, 0, true);
}

void CLeftPane1::ContentsAction(QTreeWidgetItem* entry) {
  if (!entry) return;
  platform::WaitCursor wait;
  if (const int number = CTreeCtrl::numberOf(entry); number == 1 || number == 2) {
    results_->clear();
    BuildResultList(number);
    return;
  }
  app::CDispList* item = CTreeCtrl::itemOf(entry);
  if (!item) return;
  if (item->Kind == "B") {
    // Address 0 means not yet resolved. The first visit looks the address up from the context and
    // stores it in the item, marked as modified, so later visits skip the lookup. A result of -1
    // leaves the item untouched, to be tried again next time.
    if (item->Address == 0) {
      const int64_t a = TitleAddressOfContext(app_.state().TitleHandle, item->Context);
      if (a == -1) return;
      item->Address = uint32_t(a);
      item->Offset = 0;
      item->MarkModified();
    }
    if (CtomeboxView* v = view()) v->ShowPosition(item->Address, item->Offset);
  } else if (item->Kind == "G") {
    listGroup(*item);
  }
}

// Rows go first because they point at the items, and currentResultItem_ is reset because it may
// point into the deleted tree. A fresh root is always left behind, since the callers use
// resultRoot_ without a null test.
void CLeftPane1::ResetResultRoot() {
  results_->clear();
  resultRoot_->DeleteTree();
  resultRoot_ = std::make_unique<app::CDispList>();
  currentResultItem_ = nullptr;
}

void CLeftPane1::BuildResultList(int) {
  CtomeboxView* v = view();
  // Regrouping a search's result comes with the search commands; without a result there are
  // no hits to show.
  if (!v || v->panel()->ResultCount() == 0) count_->setText(QStringLiteral("** No hits **"));
}

void CLeftPane1::listGroup(app::CDispList& item) {
  CtomeboxView* v = view();
  if (!v) return;
  CTopicPanel* panel = v->panel();
  const std::string key = item.Ref;
  try {
    // AddGroupToRestriction adds to what is there, so the restriction is emptied first to list
    // this group alone. It is emptied again on success and on failure, so the listing leaves no
    // restriction on the panel.
    panel->ClearRestriction();
    panel->AddGroupToRestriction(key);
    ResetResultRoot();
    const int n = panel->RestrictionCount();
    for (int i = 0; i < n; ++i) {
      if (i % 5 == 0) count_->clear();
      std::string t = panel->RestrictionTitle(i);
      // Drops everything up to the first colon: "12:Dosage" becomes "Dosage" and "a:b:c" becomes
      // "b:c". A title that begins with a colon is kept whole.
      if (const size_t k = t.find(':'); k != std::string::npos && k > 0) t = t.substr(k + 1);
      const int32_t topic = panel->RestrictionTopic(i);
      const int64_t a = TitleAddressOfTopic(panel->title(), topic);
      // The address is unsigned, so a failed lookup is stored as 0, the same value that
      // ContentsAction takes as unresolved.
      resultRoot_->AddChild("", "B", " ", topic, t, "", a < 0 ? 0 : uint32_t(a), 0, 0, "");
    }
    count_->setText(QStringLiteral("%1 topics").arg(n));
    resultRoot_->AddTreeItems(key, *results_, 0, false);
    if (QTreeWidgetItem* top = results_->topLevelItem(0)) top->setExpanded(true);
    panel->ClearRestriction();
  } catch (const std::exception&) {
    platform::ShowWarning("Problem in loading specified group (" + key + ")");
    panel->ClearRestriction();
  }
}

void CLeftPane1::openResult(QTreeWidgetItem* entry) {
  app::CDispList* item = CTreeCtrl::itemOf(entry);
  // The root's row is the heading of the list, not a topic, so it opens nothing.
  if (!item || item == resultRoot_.get()) return;
  currentResultItem_ = item;
  if (CtomeboxView* v = view()) v->OpenItem(item);
}

void CLeftPane1::CopyToBookmarks() {
  if (!app_.state().options.IsPermitted("FLCOPY")) {
    platform::Ui().messageBox("This function has been disabled by the administrator", "Sorry",
                              platform::MsgIcon::Warning);
    return;
  }
  // The top row's text, the heading of the listed group, is offered as the folder title; with an
  // empty list the field starts empty.
  QTreeWidgetItem* first = results_->topLevelItem(0);
  const std::string proposed = first ? FromQString(first->text(0)) : std::string();
  CCopyListDlg dialog(proposed, this);
  if (dialog.exec() != QDialog::Accepted) return;
  copyToBookmarksAs(dialog.title());
}

void CLeftPane1::copyToBookmarksAs(const std::string& entered) {
  // Only leading blanks are removed: "  Doses " becomes "Doses " with its last space. A title of
  // nothing but blanks returns here, before any folder is made.
  const size_t start = entered.find_first_not_of(" \t\r\n");
  if (start == std::string::npos) return;
  const std::string title = entered.substr(start);
  platform::WaitCursor wait;
  app::CtomeboxApp& state = app_.state();
  app::CDispList* folder = state.BookmarkRoot->AddChild("", "+", "", 0, title, "", 0, 0, 0, "");
  // The folder is filled before saving so that the entries reach the file, and bookmarksChanged
  // comes last so that whoever reacts to it finds the finished folder.
  resultRoot_->CopyChildrenTo(folder);
  app::SaveBookmarks(state);
  app_.bookmarksChanged();
}

bool CLeftPane1::handlesCommand(int id) const { return IsEditCommand(id); }
// The target is the application's focused widget, which need not be a child of this pane; with no
// focus the command is disabled.
bool CLeftPane1::isCommandEnabled(int id) const { return EditCommandEnabled(QApplication::focusWidget(), id); }
void CLeftPane1::onCommand(int id) { SendEditCommand(QApplication::focusWidget(), id); }

}  // namespace tb::views
