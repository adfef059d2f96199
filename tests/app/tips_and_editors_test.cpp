// The tip-of-the-day file and the external editors, without windows.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "app/startup/editor_launch.h"
#include "app/startup/tip_file.h"
#include "platform/process_start.h"
#include "platform/scripted_ui.h"
#include "support/temp_dir.h"

namespace tb::app {
namespace {

namespace fs = std::filesystem;
using platform::Prompt;
using tb::testing::TempDir;
using ::testing::ElementsAre;

class TipFileTest : public ::testing::Test {
 protected:
  std::vector<std::string> Tips(int n) {
    TipFile tips(profile, tmp.dir());
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back(tips.nextTip().value_or("<none>"));
    return out;
  }
  // Sets the access and modification times to a whole second, so a test decides when a file counts
  // as edited without waiting.
  void SetModified(const char* name, time_t when) {
    struct timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (tmp.path() / name).c_str(), times, 0), 0);
  }

  TempDir tmp;
  platform::ProfileFile profile{tmp.path() / "tomebox.ini"};
  platform::ScriptedUi ui;
  platform::ScopedUi useUi{ui};
};

TEST_F(TipFileTest, SkipsBlankLedAndCommentLinesAndStartsAgainAtTheEnd) {
  tmp.Write("tips.txt", "; comment\r\nFirst tip\r\n  indented\r\n\t\tTwo tabs\r\nSecond tip\r\n\r\n\tTabbed\r\n");
  // The line reader drops one leading tab: a line with one is a tip, with two it is skipped.
  // The empty line is an empty tip.
  EXPECT_THAT(Tips(5), ElementsAre("First tip", "Second tip", "", "Tabbed", "First tip"));
  EXPECT_TRUE(ui.prompts.empty());
}

// The position is stored when the TipFile is destroyed at the end of Tips, and the next one reads
// it back.
TEST_F(TipFileTest, TheNextWindowGoesOnWhereTheLastOneStopped) {
  tmp.Write("tips.txt", "One\nTwo\nThree\n");
  EXPECT_THAT(Tips(2), ElementsAre("One", "Two"));
  // "One\n" and "Two\n" take four bytes each, so reading goes on at byte 8, the start of "Three".
  EXPECT_EQ(profile.getString(kTipSection, "FilePos"), "8");
  EXPECT_THAT(Tips(2), ElementsAre("Three", "One"));
}

// The position is only good for the file it was taken from, so it is stored with the file's
// modification time.
TEST_F(TipFileTest, AnEditedFileStartsFromItsFirstTip) {
  tmp.Write("tips.txt", "One\nTwo\nThree\n");
  SetModified("tips.txt", 1000000000);
  EXPECT_THAT(Tips(2), ElementsAre("One", "Two"));
  EXPECT_EQ(profile.getString(kTipSection, "TimeStamp"), ModificationTimeText((tmp.path() / "tips.txt").string()));
  SetModified("tips.txt", 1000000060);
  // With an unchanged time this would be "Three". The new time makes the stored position void.
  EXPECT_THAT(Tips(1), ElementsAre("One"));
}

// The three cases differ in what they report: a missing file and one without tips raise no message
// box, and only the bad position does, as the single text at the end shows.
TEST_F(TipFileTest, MissingUnreadableAndTiplessFiles) {
  {
    // The inner scope destroys this object before the profile is checked, because that is when a
    // position would be stored.
    TipFile missing(profile, tmp.dir());
    EXPECT_EQ(missing.state(), TipFile::State::Missing);
    EXPECT_FALSE(missing.nextTip());
  }
  EXPECT_EQ(profile.getString(kTipSection, "FilePos"), "");  // nothing was open

  tmp.Write("tips.txt", "; only\n  comments\n");
  // Every line is skipped, so going back to the start at the end of the file could repeat for
  // ever. The search gives up with an empty tip instead.
  EXPECT_THAT(Tips(2), ElementsAre("", ""));  // the search still ends

  // A stored position that cannot be taken: reported, and no tip.
  profile.writeString(kTipSection, "TimeStamp", ModificationTimeText((tmp.path() / "tips.txt").string()));
  // The time stamp written just before has to match the file. Otherwise the position would be
  // dropped as that of an edited file and -5 would never be tried.
  profile.writeString(kTipSection, "FilePos", "-5");
  TipFile bad(profile, tmp.dir());
  EXPECT_EQ(bad.state(), TipFile::State::Unreadable);
  EXPECT_FALSE(bad.nextTip());
  EXPECT_THAT(ui.texts(Prompt::Kind::MessageBox), ElementsAre("Trouble reading the tips file"));
}

// The stored value is the reverse of the question: "0" or nothing means show the tip, "1" means do
// not.
TEST_F(TipFileTest, ShowAtStartUpIsZeroOrAbsent) {
  EXPECT_TRUE(TipFile::showAtStartup(profile));
  TipFile::writeShowAtStartup(profile, false);
  EXPECT_EQ(profile.getString(kTipSection, "StartUp"), "1");
  EXPECT_FALSE(TipFile::showAtStartup(profile));
  TipFile::writeShowAtStartup(profile, true);
  EXPECT_EQ(profile.getString(kTipSection, "StartUp"), "0");
  EXPECT_TRUE(TipFile::showAtStartup(profile));
}

class EditorTest : public ::testing::Test {
 protected:
  struct Start {
    std::string program;
    std::vector<std::string> argv;
  };
  // Returns a starter that records each call and runs nothing. `result` plays the system's error
  // number, with 0 for success. The lambda holds `this`, so it must not outlive the fixture.
  ProgramStarter Fake(int result) {
    return [this, result](const std::string& program, const std::vector<std::string>& argv) {
      starts.push_back({program, argv});
      return result;
    };
  }

  TempDir tmp;
  Options options{platform::ProfileFile(tmp.path() / "tomebox.ini")};
  platform::ScriptedUi ui;
  platform::ScopedUi useUi{ui};
  std::vector<Start> starts;
};

// No defaults are written to these options, so both paths are empty. The notes file is then
// created if need be and handed to xdg-open, which picks the program.
TEST_F(EditorTest, EmptyPathsOpenTheNotesThroughTheDesktop) {
  EXPECT_EQ(LaunchEditor(options, kNotePad, tmp.dir(), Fake(0)), 0);
  EXPECT_EQ(LaunchEditor(options, kWordPad, tmp.dir(), Fake(0)), 0);
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(starts[0].program, "xdg-open");
  EXPECT_THAT(starts[0].argv, ElementsAre("xdg-open", (tmp.path() / "notes.txt").string()));
  EXPECT_THAT(starts[1].argv, ElementsAre("xdg-open", (tmp.path() / "notes.rtf").string()));
  EXPECT_TRUE(tmp.Exists("notes.txt"));
  // rfind with position 0 can match only at the start, so this checks that the new file begins
  // with an RTF header.
  EXPECT_EQ(tmp.Read("notes.rtf").rfind("{\\rtf1", 0), 0u);
  EXPECT_TRUE(ui.prompts.empty());
}

// With a path set, the arguments hold just the program's base name as argv[0], and the notes file
// is not passed on.
TEST_F(EditorTest, ANamedProgramGetsOnlyItsName) {
  options.WriteOption("NotePadPath", "/opt/editor/bin/edit");
  LaunchEditor(options, kNotePad, tmp.dir(), Fake(0));
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].program, "/opt/editor/bin/edit");
  EXPECT_THAT(starts[0].argv, ElementsAre("edit"));
}

// The codes are Linux error numbers: 2 and 12 have messages of their own, and others, such as 13,
// get the general one with the number. The paths are empty, so xdg-open is what fails, yet the
// message names the editor.
TEST_F(EditorTest, EachFailureHasItsMessage) {
  struct Case {
    int error;
    const EditorProgram& editor;
    const char* message;
  } cases[] = {
      {2, kWordPad, "Couldn't find wordpad. Check path settings in General Options"},
      {12, kNotePad, "Not enough memory to run notepad"},
      {13, kNotePad, "Couldn't run notepad, error code=13"},
  };
  for (const Case& c : cases) {
    platform::ScriptedUi seen;
    platform::ScopedUi use(seen);
    EXPECT_EQ(LaunchEditor(options, c.editor, tmp.dir(), Fake(c.error)), c.error);
    ASSERT_EQ(seen.prompts.size(), 1u);
    EXPECT_EQ(seen.prompts[0].text, c.message);
    EXPECT_EQ(seen.prompts[0].caption, "Problem");
    EXPECT_EQ(seen.prompts[0].icon, platform::MsgIcon::Warning);
  }
}

// Uses the real starter, whose "no such file" error must arrive as the same 2 that the fake
// returns above.
TEST_F(EditorTest, AWrongPathIsNotFoundByTheSystemStarter) {
  options.WriteOption("WordPadPath", (tmp.path() / "no" / "wordpad").string());
  EXPECT_EQ(LaunchEditor(options, kWordPad, tmp.dir(), SystemProgramStarter()), 2);
  EXPECT_THAT(ui.texts(Prompt::Kind::MessageBox),
              ElementsAre("Couldn't find wordpad. Check path settings in General Options"));
}

// The search takes the first match that may be run: a/tool lacks the permission, the empty entry
// does not end the search, and b/tool wins over c/tool by its place in the list.
TEST(ProcessStart, BareNamesAreSearchedAlongThePath) {
  TempDir tmp;
  tmp.Write("a/tool", "#!/bin/sh\n");
  tmp.Write("b/tool", "#!/bin/sh\n");
  tmp.Write("c/tool", "#!/bin/sh\n");
  fs::permissions(tmp.path() / "b/tool", fs::perms::owner_all);
  fs::permissions(tmp.path() / "c/tool", fs::perms::owner_all);
  // The first folder's file may not be run: the search goes on.
  const std::string path = (tmp.path() / "a").string() + "::" + (tmp.path() / "b").string() + ":" +
                           (tmp.path() / "c").string();
  EXPECT_EQ(platform::FindProgram("tool", path), tmp.path() / "b/tool");
  EXPECT_FALSE(platform::FindProgram("absent", path));
  // A name with a slash is not searched for, so the empty path list does not matter. This file is
  // found although it may not be run.
  EXPECT_EQ(platform::FindProgram((tmp.path() / "a/tool").string(), ""), tmp.path() / "a/tool");
  EXPECT_FALSE(platform::FindProgram((tmp.path() / "a").string(), ""));  // a folder is no program
}

TEST(ProcessStart, StartsWithoutAShellAndReportsTheSystemsError) {
  TempDir tmp;
  const fs::path marker = tmp.path() / "ran";
  tmp.Write("plain.txt", "no program");
  tmp.Write("noexec", "#!/bin/sh\n");
  fs::permissions(tmp.path() / "noexec", fs::perms::owner_read | fs::perms::owner_write);
  tmp.Write("garbage", "\x01\x02\x03 not a program");
  fs::permissions(tmp.path() / "garbage", fs::perms::owner_all);

  // An argument with shell syntax reaches the program as it is.
  EXPECT_EQ(platform::StartDetached("/bin/touch", {"touch", marker.string() + ";x"}), 0);
  // The program runs on its own after the call returns, so the test polls for its file: 200 waits
  // of 10 ms, about two seconds at most.
  for (int i = 0; i < 200 && !fs::exists(marker.string() + ";x"); ++i) ::usleep(10000);
  EXPECT_TRUE(fs::exists(marker.string() + ";x"));
  EXPECT_FALSE(fs::exists(marker));

  EXPECT_EQ(platform::StartDetached(tmp.path() / "absent", {"absent"}), ENOENT);
  EXPECT_EQ(platform::StartDetached(tmp.path() / "noexec", {"noexec"}), EACCES);
  // The file may be run but has no format the system knows. A starter that fell back to a shell,
  // as execvp does, would not report this error.
  EXPECT_EQ(platform::StartDetached(tmp.path() / "garbage", {"garbage"}), ENOEXEC);
  // The third argument is the folder to start in. Its absence is reported like a missing program,
  // though /bin/true exists.
  EXPECT_EQ(platform::StartDetached("/bin/true", {"true"}, tmp.path() / "absent-folder"), ENOENT);
}

}  // namespace
}  // namespace tb::app
