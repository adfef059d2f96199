// Start-up without windows: the title-set folder, LoadTitleSet on the golden sets and its fatal
// conditions, the bookmark-file choice and the command line.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "app/startup/command_line.h"
#include "app/startup/load_title_set.h"
#include "app/startup/title_set_dir.h"
#include "app/core/bookmark_files.h"
#include "common/cp1252.h"
#include "platform/paths.h"
#include "platform/scripted_ui.h"
#include "support/mini_json.h"
#include "support/temp_dir.h"
#include "support/title_set_copy.h"
#include "tomebox/title.h"

namespace tb::app {
namespace {

namespace fs = std::filesystem;
using platform::MsgIcon;
using platform::Prompt;
using tb::test::JsonValue;
using tb::testing::CopyTitleSet;
using tb::testing::GoldenSet;
using tb::testing::ScopedCurrentDir;
using tb::testing::TempDir;

// Each row pins one step of the normalising: letters go to lower case, a "/" is appended unless
// the text already ends in a separator, and the first pair of backslashes shrinks to one. Later
// code relies on the closing separator, because it joins a file name straight onto the result.
TEST(TitleSetDir, NormalisedAsStartUpKeepsIt) {
  struct Case {
    const char* argument;
    const char* dir;
  } cases[] = {
      {"", "/"},                          // the root, as an empty argument always meant
      {"/Data/Titles", "/data/titles/"},  // lower case, separator appended
      {"/data/titles/", "/data/titles/"},
      {"C:\\\\", "c:\\"},                 // drive, colon and two backslashes: one backslash
      {"D:\\\\Sets\\\\One", "d:\\sets\\\\one/"},  // only the first occurrence
      {"e:\\set\\", "e:\\set\\"},
  };
  // The argument is streamed into the message so that a failure names its row.
  for (const Case& c : cases) EXPECT_EQ(NormaliseTitleSetDir(c.argument), c.dir) << c.argument;
}

// A file's path gives the folder it lies in, and a relative folder is resolved against the current
// folder.
TEST(TitleSetDir, FilesStandForTheirFolderAndFoldersBecomeAbsolute) {
  TempDir tmp;
  tmp.Write("set/LETTERS.M14", "x");
  tmp.Write("set/contents.lkt", "x");
  EXPECT_EQ(TitleSetFolderOf((tmp.path() / "set/LETTERS.M14").string()), (tmp.path() / "set").string());
  // A file manager's name in another letter case still finds the file.
  EXPECT_EQ(TitleSetFolderOf((tmp.path() / "set/CONTENTS.LKT").string()), (tmp.path() / "set").string());
  // The folder with the title and its contents list counts as a title set. The parent does not, so
  // the check does not search below the folder it is given.
  EXPECT_TRUE(LooksLikeTitleSet((tmp.path() / "set").string()));
  EXPECT_FALSE(LooksLikeTitleSet(tmp.path().string()));
  // The relative name "set" below only means tmp/set while tmp is the current folder.
  ScopedCurrentDir here(tmp.path());
  EXPECT_EQ(TitleSetFolderOf("set"), (tmp.path() / "set").string());
  // An empty argument stays empty instead of turning into the current folder.
  EXPECT_EQ(TitleSetFolderOf(""), "");
}

// Each separator of either kind becomes an underscore, so the result is a single path component:
// "../../etc" gives ".._.._etc". The names "." and ".." have no separator to replace but would
// still resolve to the root itself or its parent, so they become "_".
TEST(TitleSetDir, UserFolderNamesCannotLeaveTheUserRoot) {
  EXPECT_EQ(UserFolderName("LETTERS.M14"), "LETTERS.M14");
  EXPECT_EQ(UserFolderName("../../etc"), ".._.._etc");
  EXPECT_EQ(UserFolderName("a\\b"), "a_b");
  EXPECT_EQ(UserFolderName(".."), "_");
  EXPECT_EQ(UserFolderName("."), "_");
}

class LoadTitleSetTest : public ::testing::Test {
 protected:
  // Runs LoadTitleSet on `set` from a start folder inside the temporary folder.
  StartupResult Load(const std::string& set) {
    // Does nothing if the folder exists, which lets a test put bookmark files below it before
    // calling Load.
    fs::create_directories(tmp.path() / "start");
    ScopedCurrentDir here(tmp.path() / "start");
    app.TitleSetDir = NormaliseTitleSetDir(set);
    StartupResult r = LoadTitleSet(app);
    // A successful load moves the process into the user's folder, so the path is read while `here`
    // is still in scope.
    cwdAfter = fs::current_path().string();
    return r;
  }
  // The handle is null when no title was opened. Closing in the destructor's body comes before any
  // member goes, so the app and the title's folder still exist.
  ~LoadTitleSetTest() override {
    if (app.TitleHandle) TitleClose(app.TitleHandle);
  }
  // Tests work on a copy so that changing a file leaves the golden set as it was. The copy lies
  // beside "start", not in it.
  std::string CopyOfLetters1() {
    CopyTitleSet(GoldenSet("letters1"), tmp.path() / "set");
    return (tmp.path() / "set").string();
  }

  // Declared first because the options path of `app` is built from it; members are initialised in
  // this order and destroyed in reverse.
  TempDir tmp;
  CtomeboxApp app{Options(platform::ProfileFile(tmp.path() / "cfg" / "tomebox.ini"))};
  platform::ScriptedUi ui;
  // Refers to `ui`, which therefore has to be declared before it and outlive it.
  platform::ScopedUi useUi{ui};
  std::string cwdAfter;
};

// The file is parsed on the first call only. Returning a reference to the static object also keeps
// the members valid while a test loops over them.
const JsonValue& Expected() {
  static const JsonValue v = tb::test::LoadJsonFile(std::string(TOMEBOX_GOLDEN_DIR) + "/expected.json");
  return v;
}

// Every set gets its own app object, but they all use one options file, as a user's successive
// starts would.
TEST_F(LoadTitleSetTest, GoldenSetsStartInOrder) {
  for (const auto& [name, set] : Expected()["title_sets"].members) {
    SCOPED_TRACE(name);
    CtomeboxApp fresh{Options(platform::ProfileFile(tmp.path() / "cfg" / "tomebox.ini"))};
    fs::create_directories(tmp.path() / "start");
    ScopedCurrentDir here(tmp.path() / "start");
    fresh.TitleSetDir = NormaliseTitleSetDir(GoldenSet(name));
    ASSERT_TRUE(LoadTitleSet(fresh).ok());

    // The first line of the contents list is the title's file name, and the checks below derive
    // paths and option keys from it.
    std::ifstream contents(GoldenSet(name) + "/contents.lkt");
    std::string header;
    std::getline(contents, header);
    // getline removes only the "\n", so a list with CRLF line ends leaves a "\r" that would spoil
    // each comparison.
    if (!header.empty() && header.back() == '\r') header.pop_back();
    EXPECT_EQ(fresh.TitleSetName, header);
    EXPECT_EQ(fresh.TitlePath, fresh.TitleSetDir + header);
    EXPECT_FALSE(fresh.DisplayListRoot->Children.empty());
    // The user root is "mvs" below the folder the start was made from, with the whole path in
    // lower case.
    const std::string root = platform::AsciiLower((tmp.path() / "start" / "mvs").string());
    EXPECT_EQ(fresh.UserRootDir, root);
    EXPECT_EQ(fresh.UserDir, platform::AsciiLower(root + "/" + header + "/"));
    // UserDir is lower case and ends in "/", while the system reports the real letter case and no
    // closing separator. Hence the added "/" and the comparison without case.
    EXPECT_TRUE(platform::EqualsNoCase(fs::current_path().string() + "/", fresh.UserDir));
    ASSERT_TRUE(TitleIsValid(fresh.TitleHandle));
    EXPECT_EQ(fresh.GroupTable.size(), set["groups_expected"].items.size());
    EXPECT_TRUE(fresh.PagesAvailable);
    // The key contains the title's name, so each title remembers its own bookmark file. With
    // nothing stored yet the choice falls on lkmarks.lkt.
    EXPECT_EQ(fresh.CurMarkFileKey, "CurMarkFile_" + header);
    EXPECT_EQ(fresh.options.ReadOption(fresh.CurMarkFileKey), "lkmarks.lkt");
    // No bookmark file exists on a first start: the tree is empty, and that must not count as a
    // change to be saved.
    EXPECT_TRUE(fresh.BookmarkRoot->Children.empty());
    EXPECT_FALSE(fresh.BookmarkRoot->Modified);
    // The fixture's destructor closes only the handle of `app`, so each `fresh` has to be closed
    // here.
    TitleClose(fresh.TitleHandle);
  }
  EXPECT_TRUE(ui.prompts.empty());
  // The defaults were written once, and a value already set is kept.
  EXPECT_EQ(app.options.ReadOption("LeftPrintMargin"), "0.5");
  // `app` never ran LoadTitleSet. It sees the values the `fresh` objects wrote because they share
  // the options file.
  EXPECT_EQ(app.options.ReadOption("NEAR_SEARCH"), "8");
  EXPECT_EQ(app.options.ReadOption("WordPadPath"), kDefaultWordPadPath);
  app.options.WriteOption("NEAR_SEARCH", "20");
  // Only absent options are filled in, so the 20 written above is not put back to 8.
  WriteDefaultOptions(app.options);
  EXPECT_EQ(app.options.ReadOption("NEAR_SEARCH"), "20");
}

// Each row damages a new copy in one way and expects one exit code and exactly one prompt.
TEST_F(LoadTitleSetTest, FatalConditionsTellTheUserAndReturnTheirCode) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& set)> damage;
    int exitCode;
    Prompt::Kind kind;
    std::string text;  // "$SET" stands for the set's folder as TitleSetDir holds it
    const char* caption;
  };
  // A missing and an unreadable title end alike with 1000, while the page files have a code for
  // each kind of failure. The last row writes "vol7" and expects VOL7 in the message, so group
  // names are reported in upper case.
  const Case cases[] = {
      {"no contents list", [](const fs::path& s) { fs::remove(s / "contents.lkt"); }, 100, Prompt::Kind::MessageBox,
       "Unable to open display list database. Aborting.", "Problem"},
      {"title file missing", [](const fs::path& s) { fs::remove(s / "LETTERS1.M14"); }, 1000,
       Prompt::Kind::MessageBox, "Unable to open specified title [$SETLETTERS1.M14]", "Fatal error"},
      {"title file damaged",
       [](const fs::path& s) { std::ofstream(s / "LETTERS1.M14", std::ios::binary | std::ios::trunc) << "not a title"; },
       1000, Prompt::Kind::MessageBox, "Unable to open specified title [$SETLETTERS1.M14]", "Fatal error"},
      {"page records past the end",
       [](const fs::path& s) { fs::resize_file(s / "vares.001", fs::file_size(s / "vares.001") - 4); }, 402,
       Prompt::Kind::Warning, "Error reading required file vares.001", "Warning"},
      {"page keys missing", [](const fs::path& s) { fs::remove(s / "vares.000"); }, 403, Prompt::Kind::Warning,
       "Unable to open required file vares.000", "Warning"},
      {"unknown group", [](const fs::path& s) { std::ofstream(s / "vares.000", std::ios::trunc) << "VOL1\r\nvol7\r\n"; },
       405, Prompt::Kind::Warning, "Failed to find database group (VOL7) read from vares.000", "Warning"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each row keeps one row's damage out of the next.
    TempDir setDir;
    CopyTitleSet(GoldenSet("letters1"), setDir.path());
    c.damage(setDir.path());
    CtomeboxApp fresh{Options(platform::ProfileFile(tmp.path() / "cfg" / "tomebox.ini"))};
    // Collects the prompts of this row alone, so the count below does not depend on earlier rows.
    platform::ScriptedUi seen;
    platform::ScopedUi use(seen);
    fresh.TitleSetDir = NormaliseTitleSetDir(setDir.path().string());
    fs::create_directories(tmp.path() / "start");
    ScopedCurrentDir here(tmp.path() / "start");
    EXPECT_EQ(LoadTitleSet(fresh).exitCode, c.exitCode);
    // Stops here if nothing was recorded, because the checks below index the first prompt.
    ASSERT_EQ(seen.prompts.size(), 1u);
    std::string text = c.text;
    // TitleSetDir brings its own closing separator, which is why the texts have none after "$SET":
    // with "/t/set/" the text reads "[/t/set/LETTERS1.M14]".
    if (auto at = text.find("$SET"); at != std::string::npos) {
      text.replace(at, 4, fresh.TitleSetDir);
    }
    EXPECT_EQ(seen.prompts[0].kind, c.kind);
    EXPECT_EQ(seen.prompts[0].text, text);
    EXPECT_EQ(seen.prompts[0].caption, c.caption);
    // The other rows arrive through ShowWarning, which takes no icon.
    if (c.kind == Prompt::Kind::MessageBox) {
      EXPECT_EQ(seen.prompts[0].icon, MsgIcon::Error);
    }
    // A load can fail after the title was opened, and the handle is then left to the caller.
    if (fresh.TitleHandle) TitleClose(fresh.TitleHandle);
  }
}

TEST_F(LoadTitleSetTest, PageImageTooLargeForMemoryEndsWith401) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator stops the process on a request of this size";
#else
  // Only where the system refuses what it cannot back; with unlimited overcommit the request
  // would be granted and filled.
  std::ifstream overcommit("/proc/sys/vm/overcommit_memory");
  int mode = 1;
  // Where the setting cannot be read, the extraction fails and the test is skipped just as for
  // mode 1.
  if (!(overcommit >> mode) || mode == 1) GTEST_SKIP() << "memory overcommit is unlimited here";
  const std::string set = CopyOfLetters1();
  std::error_code ec;
  // The cast is needed because shifting a plain int by 43 is undefined. Passing `ec` turns a
  // refusal by the file system into a skip instead of an exception.
  fs::resize_file(fs::path(set) / "vares.001", uintmax_t(1) << 43, ec);  // sparse: 8 TiB
  if (ec) GTEST_SKIP() << "this file system cannot hold the sparse file";
  EXPECT_EQ(Load(set).exitCode, 401);
  EXPECT_THAT(ui.texts(Prompt::Kind::Warning),
              ::testing::ElementsAre("Unable to load required file vares.001 -- not enough memory"));
  fs::remove(fs::path(set) / "vares.001");
#endif
}

TEST_F(LoadTitleSetTest, FirstStartMakesTheUserFolderAndFindsNoBookmarks) {
  ASSERT_TRUE(Load(CopyOfLetters1()).ok());
  // The folder bears the title's name in lower case, though the contents list has LETTERS1.M14.
  EXPECT_TRUE(fs::is_directory(tmp.path() / "start" / "mvs" / "letters1.m14"));
  EXPECT_EQ(cwdAfter, (tmp.path() / "start" / "mvs" / "letters1.m14").string());
  EXPECT_TRUE(app.BookmarkRoot->Children.empty());
  EXPECT_TRUE(ui.prompts.empty());
}

// A bookmark file names its title in its first line. A mismatch is not fatal: the start succeeds
// with an empty tree.
TEST_F(LoadTitleSetTest, BookmarkFileOfAnotherSetIsReportedAndNotLoaded) {
  fs::create_directories(tmp.path() / "start" / "mvs" / "letters1.m14");
  tmp.Write("start/mvs/letters1.m14/other.lkt",
            "OTHER.M14\r\n@\r\n1000.0001\r\n+\r\n\r\n\r\n\r\n\r\nFolder\r\n0\r\n0\r\n0\r\n0\r\n!\r\n");
  // The key keeps the letter case of the contents list, unlike the folder above.
  app.options.WriteOption("CurMarkFile_LETTERS1.M14", "other.lkt");
  ASSERT_TRUE(Load(CopyOfLetters1()).ok());
  EXPECT_THAT(ui.texts(Prompt::Kind::MessageBox),
              ::testing::ElementsAre("Bookmark file is associated with [OTHER.M14], cannot open"));
  EXPECT_TRUE(app.BookmarkRoot->Children.empty());
  // The stored choice is left alone rather than replaced by lkmarks.lkt.
  EXPECT_EQ(app.options.ReadOption("CurMarkFile_LETTERS1.M14"), "other.lkt");
}

TEST_F(LoadTitleSetTest, OwnBookmarkFileIsLoadedUnmodified) {
  fs::create_directories(tmp.path() / "start" / "mvs" / "letters1.m14");
  tmp.Write("start/mvs/letters1.m14/mine.lkt",
            "LETTERS1.M14\r\n@\r\n1000.0001\r\n+\r\n\r\n\r\n\r\n\r\nMy folder\r\n0\r\n0\r\n0\r\n0\r\n!\r\n");
  app.options.WriteOption("CurMarkFile_LETTERS1.M14", "mine.lkt");
  ASSERT_TRUE(Load(CopyOfLetters1()).ok());
  ASSERT_EQ(app.BookmarkRoot->Children.size(), 1u);
  EXPECT_EQ(app.BookmarkRoot->Children[0]->Label, "My folder");
  // Loading adds a child to the root, but only a later edit may mark the tree as modified.
  EXPECT_FALSE(app.BookmarkRoot->Modified);
}

TEST_F(LoadTitleSetTest, BookmarkOptionsBelowTheOldRootAreReplaced) {
  // Set by hand because LoadTitleSet, which normally does it, is not run here.
  app.CurMarkFileKey = "CurMarkFile_X";
  struct Case {
    const char* stored;
    const char* chosen;
    const char* storedAfter;
  } cases[] = {
      {"", "lkmarks.lkt", "lkmarks.lkt"},
      {"mvs\\x.m14\\old.lkt", "lkmarks.lkt", "lkmarks.lkt"},
      {"mvs/x.m14/old.lkt", "lkmarks.lkt", "lkmarks.lkt"},
      {"MVS\\x.m14\\old.lkt", "MVS\\x.m14\\old.lkt", "MVS\\x.m14\\old.lkt"},  // the test is case-sensitive
      {"work.lkt", "work.lkt", "work.lkt"},
  };
  // An empty value, or one starting with "mvs" and either separator, is replaced by lkmarks.lkt,
  // and the replacement is written back to the option. Any other value is returned and kept as
  // stored.
  for (const Case& c : cases) {
    app.options.WriteOption(app.CurMarkFileKey, c.stored);
    EXPECT_EQ(ChooseBookmarkFile(app), c.chosen) << c.stored;
    EXPECT_EQ(app.options.ReadOption(app.CurMarkFileKey), c.storedAfter) << c.stored;
  }
}

TEST(CommandLine, OptionsAndTheTitleSet) {
  CommandLine a = ParseCommandLine({"/media/cdrom"});
  EXPECT_EQ(a.titleSet, "/media/cdrom");
  EXPECT_TRUE(a.splash);
  EXPECT_FALSE(a.screenshot);

  // The title set may stand between options, since each option takes only the word after it.
  CommandLine b = ParseCommandLine({"--screenshot", "out.png", "set", "--topic", "VOL1_tp_2", "--size", "800x600"});
  // Checked first because the next line dereferences the optional.
  ASSERT_TRUE(b.error.empty()) << b.error;
  EXPECT_EQ(*b.screenshot, "out.png");
  EXPECT_EQ(b.titleSet, "set");
  EXPECT_EQ(b.topic, "VOL1_tp_2");
  EXPECT_EQ(b.width, 800);
  EXPECT_EQ(b.height, 600);
  EXPECT_FALSE(b.splash);  // nothing waits for a person

  EXPECT_FALSE(ParseCommandLine({"--no-splash", "--config-dir", "/tmp/c"}).splash);
  EXPECT_EQ(ParseCommandLine({"--no-splash", "--config-dir", "/tmp/c"}).configDir, "/tmp/c");
  // Any bad line is reported through a filled `error`. The size 80x60 is refused although it has
  // the right form, and 800 lacks a height.
  for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
           {"--screenshot", "out.png"},                 // no title set
           {"--screenshot"},                            // no file
           {"--screenshot", "o.png", "s", "--size", "80x60"},
           {"--screenshot", "o.png", "s", "--size", "800"},
           {"one", "two"},
           {"--topic", "X", "set"},                     // only with a screenshot
           {"--bogus"}})
    EXPECT_FALSE(ParseCommandLine(bad).error.empty()) << bad[0];
}

}  // namespace
}  // namespace tb::app
