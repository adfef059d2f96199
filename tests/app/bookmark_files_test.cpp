/*
 * Drives the creating, switching, importing, exporting and saving of bookmark files against real
 * temporary folders. An option entry names the current file, the tree under BookmarkRoot holds its
 * contents in memory, and Modified tells whether that tree still has to be written. The tests
 * change one of these and check the others together with the bytes on disk. Failures are provoked
 * through the file system (a read-only file, a regular file where a folder is needed, a write
 * limit), and the scripted UI records what the user was told.
 */
#include "app/core/bookmark_files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <deque>
#include <fstream>
#include <functional>

#include "platform/paths.h"
#include "platform/scripted_ui.h"
#include "support/temp_dir.h"
#include "support/unreadable_file.h"

namespace tb::app {
namespace {

using platform::MsgIcon;
using platform::Prompt;
using ::testing::ElementsAre;

constexpr const char* kSet = "LETTERS1.M14";
// Entry naming the current bookmark file; it ends in the name of the title set, so it has to
// change together with kSet.
constexpr const char* kKey = "CurMarkFile_LETTERS1.M14";

// Builds the text of a bookmark file: the title set as first line, a record opened by "@" for each
// label, and a closing "!". Lines end in CR LF, as the searches for "\r\nold\r\n" in saved files
// expect.
std::string File(const std::string& header, const std::vector<std::string>& labels) {
  std::string s = header + "\r\n";
  // Ids run 1000.0001, 1000.0002 and so on. The zeros are fixed text, so this holds for up to nine
  // labels; a tenth would become 1000.00010, one digit too long.
  for (size_t i = 0; i < labels.size(); ++i)
    s += "@\r\n1000.000" + std::to_string(i + 1) + "\r\nB\r\n\r\nVOL1_tp_1\r\n\r\n\r\n" + labels[i] + "\r\n0\r\n0\r\n0\r\n1\r\n";
  return s + "!\r\n";
}

// Binary mode keeps the CR LF pairs as they are on disk. A file that cannot be opened gives an
// empty string.
std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// "label(child,child)" of the whole tree.
std::string Shape(const CDispList& item) {
  // Recursion puts a folder's children in brackets: a folder c holding c1, followed by an item x,
  // gives "c(c1),x". Two trees of equal shape and labels therefore compare equal as strings.
  std::string s;
  for (const auto& c : item.Children) {
    if (c != item.Children.front()) s += ",";
    s += c->Label;
    if (!c->Children.empty()) s += "(" + Shape(*c) + ")";
  }
  return s;
}

// Returns the new child, so that calls can be nested to build a branch: the inner call makes the
// folder, the outer one fills it.
CDispList* Add(CDispList* parent, const std::string& label, const std::string& kind = "B") {
  return parent->AddChild("", kind, "", 0, label, "", 0, 0, 0, "");
}

// Looks at the direct children and does not descend, unlike Shape; a folder shows up as its own
// label alone.
std::string Labels(const CDispList& item) {
  std::string s;
  for (const auto& c : item.Children) s += (s.empty() ? "" : ",") + c->Label;
  return s;
}

class BookmarkFilesTest : public ::testing::Test {
 protected:
  // Starts every test with the default file as the current one. The file itself does not exist
  // yet; a test that needs it writes or saves it first.
  BookmarkFilesTest() {
    app.TitleSetName = kSet;
    app.CurMarkFileKey = kKey;
    app.UserDir = user.dir();
    app.options.WriteOption(kKey, kDefaultBookmarkFile);
  }
  tb::testing::TempDir user;
  // The options live in a folder of their own, so the user folder holds just what the tests and
  // the bookmark code put there. The count of left-over files after a failed write relies on this.
  tb::testing::TempDir config;
  CtomeboxApp app{Options(platform::ProfileFile(config.path() / "tomebox.ini"))};
  platform::ScriptedUi ui;
  // Refers to ui and is therefore declared after it: members are destroyed in reverse order, so
  // this one goes first.
  platform::ScopedUi useUi{ui};
};

TEST_F(BookmarkFilesTest, CreateLowerCasesAddsTheExtensionAndStoresTheNameRelativeToUserDir) {
  tb::testing::TempDir elsewhere;
  // A name inside the user folder is stored without that folder, whether it was given relative or
  // absolute. One outside keeps its folder, and just the file name is lower-cased and completed.
  struct Case {
    std::string given;
    std::string option;
  } cases[] = {
      {"MyMarks", "mymarks.lkt"},
      {"Second.LKT", "second.lkt"},  // no second extension
      {user.dir() + "Third", "third.lkt"},
      {elsewhere.dir() + "Fourth.lkt", elsewhere.dir() + "fourth.lkt"},
  };
  for (const Case& c : cases) {
    app.BookmarkRoot->AddChild("", "B", "", 1, "old", "", 0, 0, 0, "");
    // Points into the tree that the new file is about to empty. It has to come back null, or it
    // would be left pointing at a destroyed item.
    app.SelectedBookmark = app.BookmarkRoot->Children[0].get();
    ASSERT_TRUE(CreateBookmarkFile(app, c.given)) << c.given;
    EXPECT_EQ(app.options.ReadOption(kKey), c.option);
    EXPECT_TRUE(app.BookmarkRoot->Children.empty());
    EXPECT_TRUE(app.BookmarkRoot->Modified);
    EXPECT_EQ(app.SelectedBookmark, nullptr);
    ASSERT_TRUE(SaveBookmarksIfModified(app));  // the caller's save writes the new, empty file
  }
  // Each new file was written empty, then got the item added while it was current, saved
  // before the next one replaced it.
  EXPECT_NE(user.Read("mymarks.lkt").find("\r\nold\r\n"), std::string::npos);
  EXPECT_TRUE(elsewhere.Exists("fourth.lkt"));
  EXPECT_TRUE(ui.prompts.empty());
}

TEST_F(BookmarkFilesTest, CreateRefusesAnExistingName) {
  user.Write("taken.lkt", File(kSet, {"keep"}));
  app.BookmarkRoot->AddChild("", "B", "", 1, "current", "", 0, 0, 0, "");
  // "TAKEN" meets taken.lkt only after lower-casing and adding the extension, so the check for an
  // existing file has to use the finished name.
  EXPECT_FALSE(CreateBookmarkFile(app, "TAKEN"));
  ASSERT_EQ(ui.prompts.size(), 1u);
  EXPECT_EQ(ui.prompts[0].text, "A bookmark file of that name already exists");
  EXPECT_EQ(ui.prompts[0].caption, "Problem");
  EXPECT_EQ(ui.prompts[0].icon, MsgIcon::Warning);
  EXPECT_EQ(app.options.ReadOption(kKey), kDefaultBookmarkFile);
  EXPECT_EQ(Labels(*app.BookmarkRoot), "current");
}

TEST_F(BookmarkFilesTest, SwitchLoadsAFileOfThisTitleSetOnly) {
  user.Write("mine.lkt", File(kSet, {"m1", "m2"}));
  user.Write("theirs.lkt", File("OTHER.M14", {"t1"}));
  app.BookmarkRoot->AddChild("", "B", "", 1, "current", "", 0, 0, 0, "");
  // With nothing pending, no save precedes the switch, and the two prompts counted below come from
  // the refusals themselves.
  app.BookmarkRoot->Modified = false;

  EXPECT_FALSE(SwitchBookmarkFile(app, user.dir() + "theirs.lkt"));
  EXPECT_FALSE(SwitchBookmarkFile(app, "missing.lkt"));
  EXPECT_EQ(Labels(*app.BookmarkRoot), "current");
  EXPECT_EQ(app.options.ReadOption(kKey), kDefaultBookmarkFile);
  ASSERT_EQ(ui.prompts.size(), 2u);
  EXPECT_EQ(ui.prompts[0].text, "Bookmark file is associated with [OTHER.M14], cannot open");
  EXPECT_EQ(ui.prompts[1].text, "Unable to open bookmark database");
  for (const Prompt& p : ui.prompts) {
    EXPECT_EQ(p.caption, "Problem");
    EXPECT_EQ(p.icon, MsgIcon::Error);
  }

  // Both settings refer to the list being replaced, so a successful switch has to clear them.
  app.SelectedBookmark = app.BookmarkRoot->Children[0].get();
  app.LimitToBookmark = true;
  // The upper-case name still finds mine.lkt, and the option gets the spelling on disk, relative
  // to the user folder.
  ASSERT_TRUE(SwitchBookmarkFile(app, user.dir() + "MINE.LKT"));
  EXPECT_EQ(Labels(*app.BookmarkRoot), "m1,m2");
  EXPECT_FALSE(app.BookmarkRoot->Modified);
  EXPECT_EQ(app.SelectedBookmark, nullptr);
  EXPECT_FALSE(app.LimitToBookmark);
  EXPECT_EQ(app.options.ReadOption(kKey), "mine.lkt");
}

TEST_F(BookmarkFilesTest, SwitchSavesPendingChangesFirst) {
  user.Write("mine.lkt", File(kSet, {"m1"}));
  app.BookmarkRoot->AddChild("", "B", "", 1, "unsaved", "", 0, 0, 0, "");
  ASSERT_TRUE(SwitchBookmarkFile(app, "mine.lkt"));
  // The pending item must land in the file that was current before the switch. Saving after the
  // option had changed would have written it over mine.lkt.
  EXPECT_NE(user.Read("lkmarks.lkt").find("unsaved"), std::string::npos);
}

TEST_F(BookmarkFilesTest, ImportTakesAnyTitleSetsFileIntoANewFolder) {
  user.Write("sub/theirs.lkt", File("OTHER.M14", {"t1", "t2"}));
  app.BookmarkRoot->Modified = false;
  // The header names another title set, which would stop a switch but does not stop an import. The
  // folder label uses the bare file name, without "sub/".
  CDispList* folder = ImportBookmarkFile(app, user.dir() + "sub/theirs.lkt");
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(folder->Kind, "+");
  EXPECT_EQ(folder->Label, "Import Folder (theirs.lkt)");
  EXPECT_EQ(Labels(*folder), "t1,t2");
  EXPECT_TRUE(app.BookmarkRoot->Modified);

  EXPECT_EQ(ImportBookmarkFile(app, "missing.lkt"), nullptr);
  EXPECT_THAT(ui.texts(Prompt::Kind::Warning), ElementsAre("** Problem importing bookmarks"));
  // The failed import leaves no empty folder behind; the one child is that of the first import.
  EXPECT_EQ(app.BookmarkRoot->Children.size(), 1u);
}

TEST_F(BookmarkFilesTest, ExportWritesDescendantsAndNeverCountsAsSaving) {
  CDispList* folder = app.BookmarkRoot->AddChild("", "+", "", 0, "Folder", "", 0, 0, 0, "");
  folder->AddChild("", "B", "", 1, "inner1", "", 0, 0, 0, "");
  folder->AddChild("", "B", "", 2, "inner2", "", 0, 0, 0, "");
  // The folder itself is not written, just what is below it.
  ASSERT_TRUE(ExportBookmarks(app, folder, "export.lkt"));
  EXPECT_TRUE(app.BookmarkRoot->Modified);  // changes before the export are still to be saved
  ASSERT_TRUE(SaveBookmarksIfModified(app));
  EXPECT_TRUE(user.Exists("lkmarks.lkt"));

  // Opened again, the folder's children are the top level.
  ASSERT_TRUE(SwitchBookmarkFile(app, "export.lkt"));
  EXPECT_EQ(Labels(*app.BookmarkRoot), "inner1,inner2");
  // Ids are numbered from the exported level. Inside its folder the item would have had one
  // component more, as in 1000.0001.0001.
  EXPECT_EQ(app.BookmarkRoot->Children[0]->Id, "1000.0001");

  // An export alone leads to no rewrite of the current file.
  std::filesystem::remove(user.path() / "export.lkt");
  // Since the switch, export.lkt is the current file. Because it has been deleted, a needless save
  // would show by bringing it back.
  ASSERT_TRUE(ExportBookmarks(app, app.BookmarkRoot.get(), user.dir() + "copy.lkt"));
  EXPECT_FALSE(app.BookmarkRoot->Modified);
  ASSERT_TRUE(SaveBookmarksIfModified(app));
  EXPECT_FALSE(user.Exists("export.lkt"));
  std::string copy = user.Read("copy.lkt");
  // Searching backwards from position 0 can match at the very start only, so this checks that the
  // text begins with the header and the first record.
  EXPECT_EQ(copy.rfind("LETTERS1.M14\r\n@\r\n1000.0001\r\n", 0), 0u);
  EXPECT_NE(copy.find("inner2"), std::string::npos);
  EXPECT_TRUE(ui.prompts.empty());
}

TEST_F(BookmarkFilesTest, FailedSaveTellsTheUserKeepsTheChangesAndRetriesLater) {
  user.Write("blocker", "a regular file where a folder should be");
  // No file can be created below a regular file, whatever rights the process has, so the save
  // fails for root as well.
  app.options.WriteOption(kKey, "blocker/marks.lkt");
  app.BookmarkRoot->AddChild("", "B", "", 1, "precious", "", 0, 0, 0, "");
  EXPECT_FALSE(SaveBookmarksIfModified(app));
  ASSERT_EQ(ui.prompts.size(), 1u);
  EXPECT_EQ(ui.prompts[0].caption, "Problem");
  EXPECT_EQ(ui.prompts[0].icon, MsgIcon::Warning);
  EXPECT_THAT(ui.prompts[0].text, ::testing::HasSubstr("blocker/marks.lkt"));
  EXPECT_TRUE(app.BookmarkRoot->Modified);

  // A switch would drop the unsaved tree: it is refused while the save keeps failing.
  user.Write("other.lkt", File(kSet, {"other"}));
  EXPECT_FALSE(SwitchBookmarkFile(app, "other.lkt"));
  EXPECT_EQ(Labels(*app.BookmarkRoot), "precious");

  // A save looks up its target in the option each time, and Modified is still set, so the same
  // changes now go to a path that works.
  app.options.WriteOption(kKey, "marks.lkt");
  ASSERT_TRUE(SaveBookmarksIfModified(app));
  EXPECT_FALSE(app.BookmarkRoot->Modified);
  EXPECT_NE(user.Read("marks.lkt").find("precious"), std::string::npos);
}

TEST_F(BookmarkFilesTest, AReadOnlyBookmarkFileIsNotReplaced) {
  const std::string old = File(kSet, {"old one"});
  auto path = user.Write("lkmarks.lkt", old);
  std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
  app.BookmarkRoot->AddChild("", "B", "", 1, "new one", "", 0, 0, 0, "");
  // Replacing a file by renaming another over it needs write access to the folder, not to the
  // file. The refusal therefore has to come from the file's own permissions.
  EXPECT_FALSE(SaveBookmarksIfModified(app));
  EXPECT_EQ(user.Read("lkmarks.lkt"), old);
  EXPECT_TRUE(app.BookmarkRoot->Modified);
  EXPECT_EQ(ui.prompts.size(), 1u);

  std::filesystem::permissions(path, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
  ASSERT_TRUE(SaveBookmarksIfModified(app));
  EXPECT_NE(user.Read("lkmarks.lkt").find("new one"), std::string::npos);
  // The replaced file keeps its permissions.
  EXPECT_EQ(std::filesystem::status(path).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write | std::filesystem::perms::group_read);
}

// Makes every file write beyond `bytes` fail for the life of the object (also for root, which
// folder permissions would not stop).
class FileSizeLimit {
 public:
  // By default SIGXFSZ ends the process when a write passes the limit. With the signal ignored,
  // the write fails with an error that the saving code can handle.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    // Just the soft limit is lowered. The hard limit stays, so the destructor may raise the soft
    // one again without special rights.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  // The limit is lifted before the old signal handling returns, so no write in between can end the
  // process.
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, previous_);
  }

 private:
  rlimit saved_{};
  sighandler_t previous_;
};

TEST_F(BookmarkFilesTest, AWriteThatFailsHalfwayLeavesTheOldFileIntact) {
  const std::string old = File(kSet, {"old one"});
  user.Write("lkmarks.lkt", old);
  // The fixed part of each label is 36 characters, so 200 labels alone take 7200 bytes and the
  // write has to break off at 4096.
  for (int i = 0; i < 200; ++i)
    app.BookmarkRoot->AddChild("", "B", "", i, "a bookmark with a fairly long label " + std::to_string(i), "", 0, 0, 0,
                               "VOL1_tp_1");
  {
    // The limit ends with this block; the save further down must succeed with the same tree.
    FileSizeLimit limit(4096);
    EXPECT_FALSE(SaveBookmarksIfModified(app));
  }
  // The old file is far smaller than the limit, so opening it for writing in place would already
  // have destroyed it by the time the write failed.
  EXPECT_EQ(user.Read("lkmarks.lkt"), old);
  EXPECT_TRUE(app.BookmarkRoot->Modified);
  EXPECT_EQ(ui.prompts.size(), 1u);
  size_t files = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(user.path())) ++files;
  EXPECT_EQ(files, 1u);  // no temporary file left behind

  ASSERT_TRUE(SaveBookmarksIfModified(app));
  EXPECT_GT(user.Read("lkmarks.lkt").size(), 4096u);
}

TEST_F(BookmarkFilesTest, EditsThatWouldNestPastFourteenLevelsAreRefusedAndNothingIsLost) {
  CDispList* root = app.BookmarkRoot.get();
  CDispList* d13 = root;
  // The folder d1 is at level 1 and d13 at level 13, so the children added to d13 next are at
  // level 14, the deepest one allowed.
  for (int level = 1; level <= 13; ++level) d13 = Add(d13, "d" + std::to_string(level), "+");
  CDispList* d14 = Add(d13, "d14", "+");
  CDispList* leaf14 = Add(d13, "leaf14");
  CDispList* x = Add(root, "x");
  CDispList* y = Add(root, "y", "+");
  Add(y, "y1");
  // Stands outside the application's tree and is two levels deep, c with c1 below it. Copying it
  // needs two free levels under the target.
  CDispList list;  // a result list to copy in
  Add(Add(&list, "c", "+"), "c1");
  // A file nested as deep as a file can be: imported into a folder, it would go one deeper.
  std::string deep = std::string(kSet) + "\r\n", id = "1000";
  for (int level = 1; level <= 14; ++level) {
    // Each record's id extends the previous one by a component, which makes it the child of that
    // record: 1000.0001, then 1000.0001.0001, down to fourteen components.
    id += ".0001";
    deep += "@\r\n" + id + "\r\n+\r\n\r\n\r\n\r\n\r\nimported\r\n0\r\n0\r\n0\r\n0\r\n";
  }
  user.Write("deep.lkt", deep + "!\r\n");

  // Each edit would put something at level 15. Moved next to leaf14 or into d13, y itself would
  // fit at level 14, but its child y1 would not; the same goes for c and c1. The depth of what is
  // moved counts as well as that of the target.
  struct Case {
    const char* what;
    std::function<bool()> edit;
    std::deque<int> answers;
  } cases[] = {
      {"move into a folder at level 14", [&] { return x->MoveItem(d14, false) != nullptr; }, {platform::kDropIntoFolder}},
      {"move a folder next to an item at level 14", [&] { return y->MoveItem(leaf14, false) != nullptr; }, {}},
      {"move a folder into a folder at level 13", [&] { return y->MoveItem(d13, false) != nullptr; },
       {platform::kDropIntoFolder}},
      {"copy a list into a folder at level 13", [&] { return list.CopyChildrenTo(d13); }, {}},
      {"import a file nested 14 levels deep", [&] { return ImportBookmarkFile(app, "deep.lkt") != nullptr; }, {}},
  };
  const std::string before = Shape(*root);
  for (Case& c : cases) {
    // A move may first ask where to drop the item, so the refusal is looked for in the last prompt
    // rather than the first.
    ui.prompts.clear();
    ui.answers = c.answers;
    EXPECT_FALSE(c.edit()) << c.what;
    EXPECT_EQ(Shape(*root), before) << c.what;
    ASSERT_FALSE(ui.prompts.empty()) << c.what;
    EXPECT_EQ(ui.prompts.back().text, kTooDeepMessage) << c.what;
    EXPECT_EQ(ui.prompts.back().caption, "Problem") << c.what;
  }
  // Down to level 14 is fine, and all of it comes back from the file.
  ui.answers = {platform::kDropIntoFolder};
  EXPECT_EQ(x->MoveItem(d13, false), x);
  // The parent of d13 is d12 at level 12, so c arrives at level 13 and c1 at level 14, just within
  // the limit.
  EXPECT_TRUE(list.CopyChildrenTo(d13->Parent));
  const std::string saved = Shape(*root);
  ASSERT_TRUE(SaveBookmarks(app));
  // Switching to the file that is already current reads it again, which turns the comparison into
  // a round trip through the disk.
  ASSERT_TRUE(SwitchBookmarkFile(app, kDefaultBookmarkFile));
  EXPECT_EQ(Shape(*app.BookmarkRoot), saved);
  EXPECT_NE(saved.find("d14,leaf14,x"), std::string::npos);
  EXPECT_NE(saved.find("c(c1)"), std::string::npos);
}

TEST_F(BookmarkFilesTest, NewFileIsRefusedWhileTheCurrentOneCannotBeSaved) {
  user.Write("blocker", "a regular file where a folder should be");
  app.options.WriteOption(kKey, "blocker/marks.lkt");
  Add(app.BookmarkRoot.get(), "precious");
  EXPECT_FALSE(SaveBookmarksIfModified(app));  // the caller's save before New File fails
  // Creating a file has to refuse by itself: after the failed save the tree is still marked as
  // modified, and emptying it would lose the item.
  EXPECT_FALSE(CreateBookmarkFile(app, "fresh"));
  EXPECT_EQ(Labels(*app.BookmarkRoot), "precious");
  EXPECT_EQ(app.options.ReadOption(kKey), "blocker/marks.lkt");
  EXPECT_FALSE(user.Exists("fresh.lkt"));
}

// The option names the file the list is saved to: a list it does not name must not become current.
TEST_F(BookmarkFilesTest, NoOtherFileBecomesCurrentWhileTheOptionCannotBeWritten) {
  user.Write("mine.lkt", File(kSet, {"m1"}));
  Add(app.BookmarkRoot.get(), "precious");
  // Saving first leaves nothing pending, so the refusals below can come only from the option that
  // cannot be written.
  ASSERT_TRUE(SaveBookmarks(app));
  const std::string saved = user.Read("lkmarks.lkt");
  tb::testing::UnreadableFile unreadable(config.path() / "tomebox.ini");
  // Some processes, such as those run by root, can read a file whatever its permissions; the
  // situation cannot be set up then.
  if (!unreadable.active()) GTEST_SKIP() << "cannot make a file unreadable here";
  EXPECT_FALSE(CreateBookmarkFile(app, "fresh"));
  EXPECT_FALSE(SwitchBookmarkFile(app, "mine.lkt"));
  EXPECT_EQ(Labels(*app.BookmarkRoot), "precious");
  EXPECT_FALSE(app.BookmarkRoot->Modified);
  EXPECT_EQ(user.Read("lkmarks.lkt"), saved);
  EXPECT_EQ(ui.texts(Prompt::Kind::MessageBox).size(), 1u);  // the options file's problem, once
}

TEST_F(BookmarkFilesTest, ExportOntoTheCurrentFileIsRefused) {
  CDispList* folder = Add(app.BookmarkRoot.get(), "F", "+");
  Add(folder, "f1");
  Add(app.BookmarkRoot.get(), "b");
  ASSERT_TRUE(SaveBookmarks(app));
  const std::string current = user.Read("lkmarks.lkt");
  // The link has a name of its own but leads to the current file, so comparing names is not enough
  // to recognise it.
  std::filesystem::create_symlink(user.path() / "lkmarks.lkt", user.path() / "link.lkt");
  for (const std::string& name : {std::string("lkmarks.lkt"), user.dir() + "LKMARKS.LKT", std::string("link.lkt")}) {
    ui.prompts.clear();
    // Writing the folder's children here would leave the file with f1 alone and lose F and b.
    EXPECT_FALSE(ExportBookmarks(app, folder, name)) << name;
    EXPECT_EQ(user.Read("lkmarks.lkt"), current) << name;
    ASSERT_EQ(ui.prompts.size(), 1u) << name;
    EXPECT_EQ(ui.prompts[0].caption, "Problem");
  }
  EXPECT_FALSE(app.BookmarkRoot->Modified);
  // Nor onto a current file not written yet, whatever the case it is spelled in.
  app.options.WriteOption(kKey, "later.lkt");
  // There is no file on disk to compare with yet, so the names have to be compared, ignoring case.
  EXPECT_FALSE(ExportBookmarks(app, folder, "LATER.LKT"));
  EXPECT_FALSE(user.Exists("LATER.LKT"));
  app.options.WriteOption(kKey, kDefaultBookmarkFile);
  // The whole list onto its own file is simply a save.
  Add(app.BookmarkRoot.get(), "c");
  // Nothing is lost when the root is exported, since the file then holds the complete list.
  EXPECT_TRUE(ExportBookmarks(app, app.BookmarkRoot.get(), "lkmarks.lkt"));
  EXPECT_NE(user.Read("lkmarks.lkt").find("\r\nc\r\n"), std::string::npos);
}

// The user folder is kept lower-cased; on disk its components may be in any case.
TEST_F(BookmarkFilesTest, UserDirInAnyLetterCaseOnDisk) {
  std::filesystem::path real = user.path() / "Bob" / "MVS" / "Letters1.M14";
  std::filesystem::create_directories(real);
  // On a case-sensitive file system no folder of this spelling exists, so each component has to be
  // matched against the names on disk.
  app.UserDir = platform::AsciiLower(real.string()) + "/";
  // The stream is a temporary and closes at the end of this statement, so the text is on disk
  // before the next calls read it.
  std::ofstream(real / "Mine.lkt", std::ios::binary) << File(kSet, {"m1"});

  // The folder part matches in spite of its different case, while the rest keeps the case it was
  // given in.
  EXPECT_EQ(MakeUserRelative(app, real.string() + "/Mine.lkt"), "Mine.lkt");
  ASSERT_TRUE(SwitchBookmarkFile(app, "MINE.LKT"));
  EXPECT_EQ(Labels(*app.BookmarkRoot), "m1");
  Add(app.BookmarkRoot.get(), "m2");
  ASSERT_TRUE(SaveBookmarks(app));
  EXPECT_NE(Slurp(real / "Mine.lkt").find("m2"), std::string::npos);
  ASSERT_TRUE(CreateBookmarkFile(app, "second"));
  ASSERT_TRUE(SaveBookmarksIfModified(app));
  // The new file has to go into the existing mixed-case folder, not into a second, lower-case tree
  // beside it.
  EXPECT_TRUE(std::filesystem::exists(real / "second.lkt"));
  EXPECT_TRUE(ui.prompts.empty());
}

}  // namespace
}  // namespace tb::app
