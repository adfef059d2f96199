// Reading the sample title set as a person would: the contents tree, jumps, popups, scrolling,
// the keyboard table, copying, zoom, history and Back, the graphic viewer.

#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QPdfWriter>
#include <QScrollBar>
#include <QTest>

#include <gmock/gmock.h>

#include "app_qt/app_fixture.h"
#include "platform/qt/qt_text.h"
#include "views/graphic_viewer.h"
#include "views/history_dialog.h"
#include "views/install.h"
#include "views/left_pane.h"
#include "views/tomebox_view.h"

namespace tb::views {
namespace {

namespace fs = std::filesystem;
using app::test::AppTest;

// Gives the folder that holds LETTERS.M14, or an empty string when that file isn't there. SetUp
// turns the empty string into a skip, so a tree without the built samples doesn't fail these
// tests.
std::string SampleSet() {
  const fs::path dir = fs::path(TOMEBOX_BINARY_DIR) / "samples" / "letters";
  return fs::exists(dir / "LETTERS.M14") ? dir.string() : std::string();
}

// Compares the whole text of the first column. MatchRecursive is what reaches letters nested
// inside volume folders, since findItems otherwise looks at top-level items. When several entries
// share a text the first one is taken, and null means there is none.
QTreeWidgetItem* FindEntry(QTreeWidget* tree, const QString& text) {
  const auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
  return found.isEmpty() ? nullptr : found.front();
}

// Starts the application on the sample set for each test and keeps pointers into its windows. The
// pointers are borrowed from the frame's active child: they are not deleted here and must not be
// used once TearDown has reset the application.
class ReadingTest : public AppTest {
 protected:
  // A skip or a failed ASSERT returns from here at once. GoogleTest then leaves out the test body
  // but still calls TearDown, so TearDown has to work with an application that never started and
  // with the window pointers still null.
  void SetUp() override {
    InstallViewWindows();
    sample_ = SampleSet();
    if (sample_.empty()) GTEST_SKIP() << "the sample title set is not built";
    ASSERT_TRUE(Start(sample_).ok());
    // A fixed size keeps the layout, and so the points found by hit testing, the same from run to
    // run. The events are processed before any window is looked at, so that the resize has taken
    // effect.
    frame().resize(1000, 650);
    QApplication::processEvents();
    app::CChildFrame* child = frame().activeChild();
    ASSERT_TRUE(child);
    view_ = dynamic_cast<CtomeboxView*>(child->topicView());
    left_ = dynamic_cast<CLeftPane1*>(child->leftPane());
    ASSERT_TRUE(view_ && left_);
    panel_ = view_->panel();
  }
  // The application goes first, while the hooks are still in place, and the hooks are cleared
  // after it. They are shared by all tests in the process, so leaving them set would carry one
  // test's setup into the next.
  void TearDown() override {
    app.reset();
    app::Hooks() = {};
  }
  DisplayObject* scrolling() const { return panel_->scrollingPane()->display(); }
  // A point of the scrolling pane over a hotspot of `kind`, found by hit testing.
  std::optional<QPoint> FindHotspot(int kind) const {
    QWidget* canvas = panel_->scrollingPane()->canvas();
    // The steps of 4 across and 3 down are a grid fine enough to meet a hotspot at least that
    // large. Rows are scanned from the top, so the topmost match wins. The scan covers the canvas
    // as it stands: a hotspot scrolled out of view is not found. The point is in canvas
    // coordinates and can go straight to a mouse event.
    for (int y = 2; y < canvas->height(); y += 3)
      for (int x = 2; x < canvas->width(); x += 4) {
        DisplayHitResult hit;
        DisplayHotspot hs;
        if (DisplayHitTest(scrolling(), x, y, &hit, &hs, nullptr) && hs.kind == kind) return QPoint(x, y);
      }
    return std::nullopt;
  }

  std::string sample_;
  CtomeboxView* view_ = nullptr;
  CLeftPane1* left_ = nullptr;
  CTopicPanel* panel_ = nullptr;
};

TEST_F(ReadingTest, OpensOnTheContentsTopicWithTheContentsTree) {
  EXPECT_EQ(panel_->TopicContext(), "CONTENTS");
  EXPECT_FALSE(panel_->TopicTitle().empty());
  EXPECT_TRUE(panel_->scrollingPane()->isVisible());
  CTreeCtrl* tree = left_->contentsTree();
  // The two search entries come first and the volumes follow. This has to be an ASSERT, because
  // topLevelItem returns null for an index that doesn't exist and the next lines dereference it.
  ASSERT_GE(tree->topLevelItemCount(), 3);
  EXPECT_EQ(tree->topLevelItem(0)->text(0).toStdString(), kLastSearchByVolume);
  EXPECT_EQ(tree->topLevelItem(1)->text(0).toStdString(), kLastSearchFlat);
  EXPECT_TRUE(FindEntry(tree, QStringLiteral("Volume I. Letters from Fort Anselm, 1824")));
  // Every control of the form carries its id.
  for (int id : {1301, 1038, 1039, 1042, 1041, 1014, 1015, 1063, 1064, 1030, 1000, 1127, 1132, 1130, 1036, 1056, 1037, 102})
    EXPECT_TRUE(ControlById(view_, id)) << id;
  for (int id : {1120, 1121, 1031, 1020}) EXPECT_TRUE(ControlById(left_, id)) << id;
  // The panel keeps 3 pixels from the form's right and bottom edges.
  EXPECT_EQ(panel_->geometry().right() + 1, view_->width() - 3);
  // QRect's right() and bottom() name the last pixel inside the rectangle, hence the + 1. In a
  // form 600 high the panel's bottom() must be 596, which leaves rows 597 to 599 free.
  EXPECT_EQ(panel_->geometry().bottom() + 1, view_->height() - 3);
}

TEST_F(ReadingTest, AContentsEntryShowsItsTopicAndBackReturns) {
  CTreeCtrl* tree = left_->contentsTree();
  QTreeWidgetItem* letter = FindEntry(tree, QStringLiteral("Silas Brandreth to Nathaniel Orde, March 10, 1824"));
  ASSERT_TRUE(letter);
  // Taken before the selection changes, because a history entry is labelled with the topic being
  // left, not with the one being opened.
  const std::string contentsTitle = panel_->TopicTitle();
  tree->setCurrentItem(letter);
  EXPECT_EQ(panel_->TopicContext(), "VOL1_tp_1");
  ASSERT_EQ(view_->history().size(), 1u);
  EXPECT_EQ(view_->history().root().Children.front()->Label, contentsTitle);
  // A double click shows it again and records a second entry.
  emit tree->itemDoubleClicked(letter, 0);
  EXPECT_EQ(view_->history().size(), 2u);
  // The history now holds CONTENTS and, after it, the letter itself, recorded by the double click.
  // That is why the first Back shows the same letter again and the second one reaches CONTENTS.
  // Each Back uses up an entry.
  auto* back = static_cast<QPushButton*>(ControlById(view_, id101::kBack));
  back->click();
  EXPECT_EQ(panel_->TopicContext(), "VOL1_tp_1");
  back->click();
  EXPECT_EQ(panel_->TopicContext(), "CONTENTS");
  EXPECT_EQ(view_->history().size(), 0u);
  back->click();  // nothing left: nothing happens
  EXPECT_EQ(panel_->TopicContext(), "CONTENTS");
  // Folders only open; a folder entry shows nothing.
  tree->setCurrentItem(FindEntry(tree, QStringLiteral("Volume I. Letters from Fort Anselm, 1824")));
  EXPECT_EQ(panel_->TopicContext(), "CONTENTS");
  EXPECT_EQ(view_->history().size(), 0u);
}

TEST_F(ReadingTest, AJumpShowsItsTopicAndRecordsHistoryAPopupDoesNot) {
  const auto jump = FindHotspot(DISPLAY_HOTSPOT_JUMP_HASH);
  ASSERT_TRUE(jump);
  QWidget* canvas = panel_->scrollingPane()->canvas();
  QTest::mouseMove(canvas, *jump);
  EXPECT_EQ(panel_->scrollingPane()->lastCursor(), PaneCursor::Hand132);
  QTest::mouseClick(canvas, Qt::LeftButton, {}, *jump);
  EXPECT_NE(panel_->TopicContext(), "CONTENTS");
  EXPECT_EQ(view_->history().size(), 1u);
  // FindHotspot searches whatever topic the pane shows, so the popup hotspot can be looked for
  // once CONTENTS is back. The ASSERT stops the test here instead of letting it click around in
  // the wrong topic.
  view_->GoBack();
  ASSERT_EQ(panel_->TopicContext(), "CONTENTS");

  const auto popupAt = FindHotspot(DISPLAY_HOTSPOT_POPUP_HASH);
  ASSERT_TRUE(popupAt);
  QTest::mouseClick(canvas, Qt::LeftButton, {}, *popupAt);
  // The popup is itself a topic panel and a child of the main one. Finding exactly one shows that
  // the click opened a new panel and left the main panel's topic alone.
  auto popups = panel_->findChildren<CTopicPanel*>();
  ASSERT_EQ(popups.size(), 1);
  CTopicPanel* popup = popups.front();
  EXPECT_TRUE(popup->isPopup());
  EXPECT_TRUE(popup->isVisible());
  EXPECT_LE(popup->width(), kPopupWidth);
  EXPECT_FALSE(popup->TopicTitle().empty());
  EXPECT_EQ(panel_->TopicContext(), "CONTENTS");
  EXPECT_EQ(view_->history().size(), 0u);
  // A press outside closes it.
  QTest::mouseClick(popup, Qt::LeftButton, {}, QPoint(-20, -20));
  // The press was sent to the popup with a point up and left of its own corner, the way a popup
  // window that grabs the mouse receives clicks made elsewhere. Closing must hide the popup
  // without deleting it on the spot, since the pointer is still read here.
  EXPECT_FALSE(popup->isVisible());
}

TEST_F(ReadingTest, ScrollBarsFollowTheEngine) {
  // A frame smaller than the one from SetUp makes the letter taller than its pane. If everything
  // fitted there would be nothing to scroll, and the ASSERT on the range below would end the test.
  frame().resize(700, 380);
  QApplication::processEvents();
  ASSERT_TRUE(view_->showContext("VOL1_tp_2"));
  CTopicRegionWnd* pane = panel_->scrollingPane();
  DisplayObject* d = scrolling();
  const DisplayScrollRanges ranges = DisplayScrollRange(d);
  ASSERT_EQ(ranges.vertical, DISPLAY_SCROLL_MAX);
  const ScrollBarSetting v = ScrollBarFor(ranges.vertical, DisplayEstimatedExtent(d).height, panel_->contentsRect().height());
  QScrollBar* bar = pane->verticalBar();
  // The setting's maximum includes the page, as in Windows scroll bars, while Qt's maximum is the
  // highest value the thumb can take. With a maximum of 100 and a page of 20 the bar must stop at
  // 81.
  EXPECT_EQ(bar->maximum(), v.maximum - v.page + 1);
  EXPECT_EQ(bar->pageStep(), v.page);
  EXPECT_EQ(bar->value(), 0);
  // Line, page, bottom and top requests: the thumb goes where the engine says.
  for (int code : {DISPLAY_SCROLL_LINE_DOWN, DISPLAY_SCROLL_PAGE_DOWN, DISPLAY_SCROLL_LINE_UP, DISPLAY_SCROLL_BOTTOM,
                   DISPLAY_SCROLL_PAGE_UP, DISPLAY_SCROLL_TOP}) {
    pane->vScroll(code);
    EXPECT_EQ(bar->sliderPosition(), DisplayVPosition(d)) << code;
  }
  EXPECT_EQ(DisplayVPosition(d), 0);
  // Pixels moved by a scroll match a fresh paint.
  auto* canvas = static_cast<platform::CanvasWidget*>(pane->canvas());
  // Both directions are needed: scrolling down uncovers a strip at the bottom of the pane,
  // scrolling up one at the top, and each strip has to be painted to match the pixels that were
  // moved.
  for (int code : {DISPLAY_SCROLL_LINE_DOWN, DISPLAY_SCROLL_LINE_DOWN, DISPLAY_SCROLL_PAGE_DOWN, DISPLAY_SCROLL_LINE_UP}) {
    pane->vScroll(code);
    QApplication::processEvents();
    // Pending paints are finished first, so the picture holds the moved pixels together with the
    // newly uncovered strip. copy() makes a deep copy; without it the repaint below could change
    // both sides of the comparison.
    const QImage moved = canvas->canvas().copy();
    canvas->repaint();
    EXPECT_TRUE(moved == canvas->canvas()) << code;
  }
  pane->vScroll(DISPLAY_SCROLL_TOP);
  // The bar's own arrow goes through the engine too.
  bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_GT(DisplayVPosition(d), 0);
  EXPECT_EQ(bar->sliderPosition(), DisplayVPosition(d));
}

TEST_F(ReadingTest, TheKeyboardTableScrollsFromAnyControl) {
  frame().resize(700, 380);
  QApplication::processEvents();
  ASSERT_TRUE(view_->showContext("VOL1_tp_2"));
  DisplayObject* d = scrolling();
  auto* query = static_cast<QComboBox*>(ControlById(view_, id101::kQuery));
  query->lineEdit()->setFocus();
  // A combo box would normally use Down to change its own entry. Here the key has to scroll the
  // topic, leave the query text empty and hand the focus to the canvas, which is why the later
  // keys are sent to focusWidget().
  QTest::keyClick(query->lineEdit(), Qt::Key_Down);
  const int afterDown = DisplayVPosition(d);
  EXPECT_GT(afterDown, 0);
  EXPECT_EQ(QApplication::focusWidget(), panel_->scrollingPane()->canvas());
  EXPECT_TRUE(query->currentText().isEmpty());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
  EXPECT_GT(DisplayVPosition(d), afterDown);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
  // Line down, page down and line up add up to about one page, so the second Page Up is more than
  // the way back needs. It shows that the position stops at 0.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp);
  EXPECT_EQ(DisplayVPosition(d), 0);
  // Shift+Page Down moves to the next topic and records where we were.
  const int32_t topic = panel_->TopicNumber();
  const size_t before = view_->history().size();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown, Qt::ShiftModifier);
  EXPECT_EQ(panel_->TopicNumber(), topic + 1);
  EXPECT_EQ(view_->history().size(), before + 1);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp, Qt::ShiftModifier);
  EXPECT_EQ(panel_->TopicNumber(), topic);
  // Tab stays in the pane.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), panel_->scrollingPane()->canvas());
}

TEST_F(ReadingTest, CopyPutsPlainTextAndRichTextOnTheClipboard) {
  ASSERT_TRUE(view_->showContext("VOL1_tp_2"));
  EXPECT_FALSE(view_->isCommandEnabled(app::cmd::kEditCopy));
  ASSERT_TRUE(DisplaySelectAt(scrolling(), DISPLAY_SELECT_ALL, 10, 10, false, nullptr));
  // A topic may have no non-scrolling region, in which case its display isn't asked for and
  // nothing is selected there. When it has one, both regions carry a selection and the copy has to
  // choose between them.
  DisplayObject* top = panel_->nonScrollingPane()->hasContent() ? panel_->nonScrollingPane()->display() : nullptr;
  if (top) {
    ASSERT_TRUE(DisplaySelectAt(top, DISPLAY_SELECT_ALL, 10, 5, false, nullptr));
  }
  ASSERT_TRUE(view_->isCommandEnabled(app::cmd::kEditCopy));
  // Emptied first, so that the text found afterwards can't be left over from something copied
  // earlier.
  QApplication::clipboard()->clear();
  view_->onCommand(app::cmd::kEditCopy);
  const QMimeData* data = QApplication::clipboard()->mimeData();
  ASSERT_TRUE(data);
  // With selections in both regions, the scrolling region's is copied.
  const auto expected = DisplayGetSelectedText(scrolling(), nullptr);
  ASSERT_TRUE(expected);
  const QString text = QString::fromUtf8(data->data(QStringLiteral("text/plain")));
  EXPECT_EQ(text, platform::ToQString(*expected));
  EXPECT_THAT(text.toStdString(), ::testing::HasSubstr("Nathaniel Orde"));
  const QByteArray rtf = data->data(QStringLiteral("text/rtf"));
  EXPECT_TRUE(rtf.startsWith("{\\rtf")) << rtf.left(40).toStdString();
}

// A selected line is inverted across all its runs: the hot words of a popup as much as the
// words in another font before them.
TEST_F(ReadingTest, ASelectionIsInvertedOverEveryRunOfItsLine) {
  ASSERT_EQ(panel_->TopicContext(), "CONTENTS");
  const auto popup = FindHotspot(DISPLAY_HOTSPOT_POPUP_HASH);
  ASSERT_TRUE(popup);
  DisplayHitResult hit;
  DisplayHotspot hotspot;
  // FindHotspot hands back just a point, so the hit test is repeated to get the hotspot's
  // rectangle. The rectangle then indexes pixels of the grabbed image, which relies on one image
  // pixel per canvas pixel.
  ASSERT_TRUE(DisplayHitTest(scrolling(), popup->x(), popup->y(), &hit, &hotspot, nullptr));
  ASSERT_TRUE(DisplaySelectAt(scrolling(), DISPLAY_SELECT_ALL, 10, 10, false, nullptr));
  const QImage shot = panel_->scrollingPane()->canvas()->grab().toImage();
  // Count the dark pixels over the hot words: inverted, their background is black.
  int dark = 0, all = 0;
  for (int y = hotspot.rect.top; y < hotspot.rect.bottom; ++y)
    for (int x = hotspot.rect.left; x < hotspot.rect.right; ++x, ++all)
      if (qGray(shot.pixel(x, y)) < 100) ++dark;
  ASSERT_GT(all, 0);
  // More than half must be dark, written without a division: 300 of 500 passes as 600 > 500, and
  // 250 of 500 doesn't. On an inverted line the background makes up the majority; on a plain one
  // the dark pixels are just the letters.
  EXPECT_GT(dark * 2, all) << dark << " of " << all;
}

// Ctrl+C copies a selection made since the Edit menu was last shown.
TEST_F(ReadingTest, CtrlCCopiesANewSelection) {
  ASSERT_TRUE(view_->showContext("VOL1_tp_2"));
  frame().show();
  frame().activateWindow();
  // Qt matches keyboard shortcuts against the active window, so a frame that isn't active would
  // not see Ctrl+C as its Copy command.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&frame()));
  QWidget* canvas = panel_->scrollingPane()->canvas();
  canvas->setFocus();
  QApplication::processEvents();  // the focus change refreshes the commands: Copy is off
  // The selection is made directly in the engine, with no mouse or focus event that could refresh
  // the commands. Copy is therefore still marked as off when the key arrives, and the selection
  // has to be checked again at that moment.
  ASSERT_TRUE(DisplaySelectAt(scrolling(), DISPLAY_SELECT_ALL, 10, 10, false, nullptr));
  QApplication::clipboard()->clear();
  QTest::keyClick(canvas, Qt::Key_C, Qt::ControlModifier);
  const QMimeData* data = QApplication::clipboard()->mimeData();
  ASSERT_TRUE(data);
  EXPECT_THAT(QString::fromUtf8(data->data(QStringLiteral("text/plain"))).toStdString(),
              ::testing::HasSubstr("Nathaniel Orde"));
}

TEST_F(ReadingTest, ZoomStepsByFiveWithinItsRange) {
  auto* spin = static_cast<UpDown*>(ControlById(view_, id101::kZoom));
  auto* number = static_cast<QLabel*>(ControlById(view_, id101::kZoomText));
  EXPECT_EQ(number->text(), "100");
  const int heightBefore = DisplayEstimatedExtent(scrolling()).height;
  spin->step(1);
  EXPECT_EQ(DisplayGetZoom(scrolling()), 105);
  EXPECT_EQ(number->text(), "105");
  // setPosition moves the control without zooming: further down it stands at 200 while the engine
  // still reports 150. Jumping to 145 spares eight steps from 105, and the step that follows is
  // what applies 150.
  spin->setPosition(145);
  spin->step(1);
  EXPECT_EQ(DisplayGetZoom(scrolling()), 150);
  // A deliberately loose bound, since lines wrap differently at another zoom and the height need
  // not grow by exactly half. A topic 800 high at 100 % has to come out above 1000.
  EXPECT_GT(DisplayEstimatedExtent(scrolling()).height, heightBefore * 5 / 4);
  spin->setPosition(200);
  spin->step(1);
  EXPECT_EQ(spin->position(), 200);
  EXPECT_EQ(DisplayGetZoom(scrolling()), 150);
  // The lower end mirrors the upper one: a step from 50 to 45 is refused and the position stays
  // put, just as the step from 200 to 205 was.
  spin->setPosition(50);
  spin->step(-1);
  EXPECT_EQ(spin->position(), 50);
}

TEST_F(ReadingTest, MarkStoresTheTopicAsABookmark) {
  ASSERT_TRUE(view_->showContext("VOL1_tp_3"));
  // Compared as a difference, so bookmarks that were there already don't matter. The new one is
  // appended, which is why back() finds it.
  const size_t before = app->state().BookmarkRoot->Children.size();
  static_cast<QPushButton*>(ControlById(view_, id101::kMark))->click();
  ASSERT_EQ(app->state().BookmarkRoot->Children.size(), before + 1);
  const app::CDispList& mark = *app->state().BookmarkRoot->Children.back();
  EXPECT_EQ(mark.Kind, "B");
  EXPECT_EQ(mark.TopicNo, panel_->TopicNumber());
  EXPECT_EQ(mark.Address, panel_->position()->address);
  if (!app->state().PagesAvailable) {
    EXPECT_EQ(mark.Context, "VOL1_tp_3");
  }
}

// Mark and "Copy to Bookmarks" tell the open bookmark manager to rebuild its tree.
TEST_F(ReadingTest, BookmarkChangesRefreshTheOpenBookmarkManager) {
  struct Manager : app::BookmarkManagerWindow {
    int refreshes = 0;
    // A pointer that is not null and is never dereferenced. The later check against nullptr can
    // then pass only if the refresh really stored a null item.
    app::CDispList* selected = reinterpret_cast<app::CDispList*>(1);
    void RefreshBookmarkTree(app::CDispList* item) override {
      ++refreshes;
      selected = item;
    }
  } manager;
  static_cast<QPushButton*>(ControlById(view_, id101::kMark))->click();  // no manager open: fine
  app->setBookmarkManager(&manager);
  static_cast<QPushButton*>(ControlById(view_, id101::kMark))->click();
  EXPECT_EQ(manager.refreshes, 1);
  EXPECT_EQ(manager.selected, nullptr);
  left_->copyToBookmarksAs("Copied");
  EXPECT_EQ(manager.refreshes, 2);
  left_->copyToBookmarksAs("  ");  // nothing added, nothing refreshed
  EXPECT_EQ(manager.refreshes, 2);
  // The manager is a local object, while the application lives on until TearDown, so it has to be
  // unregistered before it goes out of scope. The checks above are EXPECTs, which don't return
  // early, so this line is reached even when one fails.
  app->setBookmarkManager(nullptr);
}

// The text keeps a margin from the pane's left border: no ink in the first columns.
TEST_F(ReadingTest, TopicTextKeepsAMarginFromThePaneBorder) {
  ASSERT_TRUE(view_->showContext("VOL1_tp_1"));
  QApplication::processEvents();
  const QImage shot = panel_->scrollingPane()->canvas()->grab().toImage();
  ASSERT_FALSE(shot.isNull());
  // Starts at the width, meaning no ink found, and also limits the inner loop. Once ink turns up
  // at column 5, later rows look at columns 0 to 4. A blank pane leaves the full width here and
  // fails the upper bound below.
  int firstInk = shot.width();
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < firstInk; ++x)
      if (qGray(shot.pixel(x, y)) < 128) firstInk = x;
  EXPECT_GE(firstInk, 3);
  EXPECT_LT(firstInk, 8);  // continuation lines of body text start at the margin
}

// A macro hotspot "pNAME" in a picture opens the graphic viewer on GRAPHICS/NAME of the set.
TEST_F(ReadingTest, APictureMacroHotspotOpensTheGraphicViewer) {
  ASSERT_TRUE(view_->showContext("VOL3_tp_7"));
  QApplication::processEvents();
  const auto hotspot = FindHotspot(DISPLAY_HOTSPOT_MACRO);
  ASSERT_TRUE(hotspot) << "the fort's plan has a macro region";
  std::string opened;
  float width = 0;
  // Set up before the click, because the click opens a modal dialog and doesn't return until it is
  // closed. Closing stands outside the type check, so that an unexpected dialog fails the test
  // instead of hanging it. A width of -1 marks a picture that didn't load.
  app::test::WhenModal([&](QWidget* w) {
    if (auto* dialog = qobject_cast<CGraphicViewerDlg*>(w)) {
      opened = dialog->picture().string();
      width = dialog->image()->loaded() ? dialog->image()->displayWidth() : -1;
    }
    w->close();
  });
  QTest::mouseClick(panel_->scrollingPane()->canvas(), Qt::LeftButton, {}, *hotspot);
  EXPECT_THAT(opened, ::testing::EndsWith("GRAPHICS/fort.bmp"));
  EXPECT_FLOAT_EQ(width, 160);  // the plan, loaded at its own size
  EXPECT_EQ(panel_->TopicContext(), "VOL3_tp_7");  // the view stays where it was
}

TEST_F(ReadingTest, TheHistoryDialogMovesTheViewWithoutRecording) {
  CTreeCtrl* tree = left_->contentsTree();
  tree->setCurrentItem(FindEntry(tree, QStringLiteral("Silas Brandreth to Nathaniel Orde, March 10, 1824")));
  ASSERT_EQ(view_->history().size(), 1u);
  int rows = -1;
  app::test::WhenModal([&](QWidget* w) {
    auto* dialog = qobject_cast<CHistoryDlg*>(w);
    rows = dialog->tree()->topLevelItemCount();
    // Row 0 is the line of dashes, so the recorded CONTENTS entry is row 1. The count was taken
    // beforehand, and its initial -1 would survive if no dialog appeared.
    dialog->tree()->setCurrentItem(dialog->tree()->topLevelItem(1));
    dialog->openCurrent();
    dialog->accept();
  });
  view_->showHistoryDialog();
  EXPECT_EQ(rows, 2);  // the line of dashes and one entry
  EXPECT_EQ(panel_->TopicContext(), "CONTENTS");
  EXPECT_EQ(view_->history().size(), 1u);
  // Recording has to be on again once the dialog is closed; otherwise later jumps would leave
  // nothing for Back to return to.
  EXPECT_TRUE(view_->history().recording());
}

TEST_F(ReadingTest, AGroupEntryListsItsTopicsWhichCopyToBookmarks) {
  // The sample's contents list has no group entries; one is added as a contents list would.
  app::CDispList group(nullptr, "9", "G", "VOL1", 0, "Volume I topics", "", 0, 0, 0, "");
  CTreeCtrl* tree = left_->contentsTree();
  // The new entry is built from the local group object, and making it current is what fills the
  // result tree with the topics of VOL1.
  tree->setCurrentItem(tree->entryFor(tree->insertItem(0, &group, app::kImageItem, app::kImageItemSelected)));
  EXPECT_EQ(left_->countText(), "5 topics");
  CTreeCtrl* results = left_->resultTree();
  ASSERT_EQ(results->topLevelItemCount(), 1);
  QTreeWidgetItem* top = results->topLevelItem(0);
  EXPECT_EQ(top->text(0), "VOL1");
  ASSERT_EQ(top->childCount(), 5);
  EXPECT_FALSE(top->child(0)->text(0).isEmpty());
  EXPECT_EQ(panel_->TopicContext(), "CONTENTS");  // listing opens nothing
  EXPECT_EQ(panel_->RestrictionCount(), 0);
  // Emitting the signal takes the same path as a double click without needing the row to be
  // visible. Children count from 0, so child(1) is the second letter.
  emit results->itemDoubleClicked(top->child(1), 0);
  EXPECT_EQ(left_->currentResultItem(), CTreeCtrl::itemOf(top->child(1)));
  EXPECT_EQ(panel_->TopicContext(), "VOL1_tp_2");
  // Titles lose the group's prefix, up to the colon.
  const std::string title = panel_->TopicTitle();
  // A title such as "VOL1:Orde" is compared as "Orde". Without a colon, find returns npos, npos +
  // 1 wraps round to 0 and the whole title is compared.
  EXPECT_EQ(title.substr(title.find(':') + 1), top->child(1)->text(0).toStdString());

  const size_t marks = app->state().BookmarkRoot->Children.size();
  left_->copyToBookmarksAs("   ");  // blanks only: nothing
  EXPECT_EQ(app->state().BookmarkRoot->Children.size(), marks);
  // Leading blanks are trimmed from the name. The root gains one folder, and the five listed
  // topics go inside that folder, not beside it.
  left_->copyToBookmarksAs("  Volume one");
  ASSERT_EQ(app->state().BookmarkRoot->Children.size(), marks + 1);
  const app::CDispList& folder = *app->state().BookmarkRoot->Children.back();
  EXPECT_EQ(folder.Kind, "+");
  EXPECT_EQ(folder.Label, "Volume one");
  EXPECT_EQ(folder.Children.size(), 5u);
  tree->clear();  // the group item goes before the tree
}

TEST_F(ReadingTest, SearchingForTheSelectionQuotesItWhole) {
  ASSERT_TRUE(view_->showContext("VOL1_tp_2"));
  ASSERT_TRUE(DisplaySelectAt(scrolling(), DISPLAY_SELECT_ALL, 10, 10, false, nullptr));
  // Read before the command runs, because the command clears the selection. The length check makes
  // sure the text is long enough for a query cut at 64 characters to show up as a mismatch.
  const std::string selected = panel_->SelectedText();
  ASSERT_GT(selected.size(), 64u);
  view_->onContextCommand(kCmdSearchSelection);
  auto* query = static_cast<QComboBox*>(ControlById(view_, id101::kQuery));
  EXPECT_EQ(query->currentText(), platform::ToQString("\"" + selected + "\""));
  EXPECT_FALSE(DisplayHasSelection(scrolling()));
}

TEST_F(ReadingTest, HighlightingShowsTheHitsOfTheLastQuery) {
  ASSERT_TRUE(panel_->RunQuery("beaver"));
  ASSERT_GT(panel_->ResultCount(), 0);
  EXPECT_EQ(panel_->HitsInTopic(), 0);  // highlighting is off
  static_cast<QPushButton*>(ControlById(view_, id101::kHilite))->click();
  EXPECT_TRUE(panel_->highlightOn());
  // The first result topic: its hits are counted and the hits text says so.
  view_->ShowTopicNumber(panel_->ResultTopic(0));
  const int hits = panel_->HitsInTopic();
  EXPECT_GT(hits, 0);
  EXPECT_EQ(view_->hitsText(), hits == 1 ? QStringLiteral("1 hit") : QStringLiteral("%1 hits").arg(hits));
  // Each region gets the topic's hits.
  EXPECT_EQ(HighlightCount(DisplayGetHighlights(scrolling())), uint32_t(hits));
  // The button is a toggle. Switching it off has to drop the highlights of the topic on display,
  // without waiting for another topic to be shown.
  static_cast<QPushButton*>(ControlById(view_, id101::kHilite))->click();
  EXPECT_EQ(DisplayGetHighlights(scrolling()), nullptr);
  EXPECT_EQ(panel_->HitsInTopic(), 0);
}

// Not based on the fixture, so it runs without the sample set. UiApp() comes first because widgets
// need an application object. The 200 by 100 picture gives round numbers for the zoom and print
// checks.
TEST(GraphicViewer, LoadsZoomsResizesAndPrintsPicturesOfTheGraphicsFolder) {
  app::test::UiApp();
  tb::testing::TempDir tmp;
  fs::create_directories(tmp.path() / "GRAPHICS");
  QImage picture(200, 100, QImage::Format_RGB32);
  picture.fill(Qt::darkGreen);
  ASSERT_TRUE(picture.save(QString::fromStdString((tmp.path() / "GRAPHICS" / "CHART.PNG").string())));
  const std::string dir = tmp.path().string() + "/";
  // An empty path is the answer for a relative name that climbs out of the folder, for an absolute
  // one and for a missing file. The last lookup finds CHART.PNG by its lower-case name.
  EXPECT_TRUE(PicturePath(dir, "../GRAPHICS/CHART.PNG").empty());
  EXPECT_TRUE(PicturePath(dir, "/etc/passwd").empty());
  EXPECT_TRUE(PicturePath(dir, "missing.png").empty());
  const fs::path path = PicturePath(dir, "chart.png");
  ASSERT_FALSE(path.empty());

  CGraphicViewerDlg dialog(path, nullptr);
  CImageControl* image = dialog.image();
  ASSERT_TRUE(image->loaded());
  EXPECT_FLOAT_EQ(image->displayWidth(), 200);
  // One step adds ten percent of the original size: 200 by 100 becomes 220 by 110.
  dialog.zoom()->step(1);
  EXPECT_FLOAT_EQ(image->displayWidth(), 220);
  EXPECT_FLOAT_EQ(image->displayHeight(), 110);
  dialog.zoom()->setPosition(500);
  dialog.zoom()->step(1);
  EXPECT_FLOAT_EQ(image->displayWidth(), 220);  // 510 % is refused
  // The dialog is shown and its events processed before the control is measured, so the size is
  // the laid-out one. While it is visible, a resize reaches the control at once, and all of the
  // extra 40 by 30 must go to the picture.
  dialog.show();
  QApplication::processEvents();
  const QSize control = image->size();
  dialog.resize(dialog.width() + 40, dialog.height() + 30);
  EXPECT_EQ(image->size(), control + QSize(40, 30));

  const QString pdf = QString::fromStdString((tmp.path() / "picture.pdf").string());
  QPdfWriter writer(pdf);
  ASSERT_TRUE(dialog.printTo(writer, false));
  // Wider than tall: it fills the width left of the margin.
  EXPECT_EQ(dialog.lastPrintedRect().left() + dialog.lastPrintedRect().width(), writer.width());
  // The picture's 2:1 shape is kept on paper: printed 4000 wide, it must be 2000 high.
  EXPECT_EQ(dialog.lastPrintedRect().height(), dialog.lastPrintedRect().width() / 2);
  EXPECT_GT(fs::file_size(pdf.toStdString()), 1000u);
}

}  // namespace
}  // namespace tb::views
