// The built tomebox program: screenshot mode, and the exit codes main returns for fatal
// start-up conditions (with their message on standard error, as no window may wait).

#include <QImage>

#include <gmock/gmock.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>

#include "app_fixture.h"

namespace tb::app::test {
namespace {

namespace fs = std::filesystem;

struct ViewerRun {
  // Stays -1 if the program could not be started, and is set to -1 if it ended by a signal.
  int exitCode = -1;
  std::string output;  // standard error (and output)
};

// The command goes through the shell. Paths are put in single quotes here, so they must not
// contain one; args is inserted as it stands, so callers quote their own paths.
ViewerRun RunViewer(const fs::path& startDir, const std::string& args) {
  // The settings folder lies under the start folder, which keeps a run away from the user's own
  // settings. Standard error is joined to standard output because popen passes on only the latter.
  const std::string command = "cd '" + startDir.string() + "' && '" + std::string(TOMEBOX_BINARY_DIR) +
                              "/app/tomebox' --config-dir '" + (startDir / "cfg").string() + "' " + args + " 2>&1";
  ViewerRun r;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  // The pipe is read to its end before pclose waits for the program; a program with much to say
  // would otherwise stop on a full pipe.
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.output.append(buf, n);
  const int status = pclose(p);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

class ProgramTest : public ::testing::Test {
 protected:
  std::string CopyOfLetters1() {
    // A fresh folder for each call (set1, set2 and so on), so damage done for one case cannot
    // reach the next.
    const fs::path set = tmp.path() / ("set" + std::to_string(++copies));
    tb::testing::CopyTitleSet(tb::testing::GoldenSet("letters1"), set);
    return set.string();
  }
  tb::testing::TempDir tmp;
  int copies = 0;
};

TEST_F(ProgramTest, ScreenshotWritesTheMainWindowAtTheAskedSize) {
  const fs::path png = tmp.path() / "main.png";
  ViewerRun r = RunViewer(tmp.path(), "--screenshot '" + png.string() + "' '" + tb::testing::GoldenSet("letters2") +
                                    "' --topic VOL2_tp_3 --size 800x500");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  QImage image(QString::fromStdString(png.string()));
  ASSERT_FALSE(image.isNull());
  // Compared in device-independent pixels: at a ratio of 2, an image of 1600x1000 would count as
  // 800x500.
  EXPECT_EQ(image.size() / image.devicePixelRatio(), QSize(800, 500));
  // Not one flat colour: the frame and its panes were drawn.
  EXPECT_NE(image.pixel(5, 5), image.pixel(image.width() / 2, image.height() - 5));

  // An unknown topic is an error of its own: the run ends with code 2 and names the topic instead
  // of showing another one.
  ViewerRun missing = RunViewer(tmp.path(), "--screenshot '" + png.string() + "' '" + tb::testing::GoldenSet("letters2") +
                                          "' --topic NO_SUCH_TOPIC");
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_THAT(missing.output, ::testing::HasSubstr("NO_SUCH_TOPIC"));
}

TEST_F(ProgramTest, FatalStartUpEndsWithItsCodeAndMessage) {
  struct Case {
    std::function<void(const fs::path&)> damage;
    int exitCode;
    // Matched as a part of the output, so text that varies can be left off: the message for code
    // 1000 stops at the bracket.
    const char* message;
  } cases[] = {
      {[](const fs::path& s) { fs::remove(s / "contents.lkt"); }, 100,
       "Problem: Unable to open display list database. Aborting."},
      {[](const fs::path& s) { fs::remove(s / "LETTERS1.M14"); }, 1000, "Fatal error: Unable to open specified title ["},
      {[](const fs::path& s) { fs::resize_file(s / "vares.001", 20); }, 402, "Warning: Error reading required file vares.001"},
      {[](const fs::path& s) { fs::remove(s / "vares.000"); }, 403, "Warning: Unable to open required file vares.000"},
      {[](const fs::path& s) { std::ofstream(s / "vares.000", std::ios::trunc) << "NOPE\r\n"; }, 405,
       "Warning: Failed to find database group (NOPE) read from vares.000"},
  };
  for (const Case& c : cases) {
    const std::string set = CopyOfLetters1();
    c.damage(set);
    ViewerRun r = RunViewer(tmp.path(), "--screenshot '" + (tmp.path() / "x.png").string() + "' '" + set + "'");
    // The system keeps eight bits of a process's exit status: 402 is seen as 146. The full
    // code is on standard error.
    EXPECT_EQ(r.exitCode, c.exitCode & 0xFF) << r.output;
    EXPECT_THAT(r.output, ::testing::HasSubstr(c.message));
    EXPECT_THAT(r.output, ::testing::HasSubstr("exit code " + std::to_string(c.exitCode)));
    // All cases share one image path, so a file left by any of them would show here. A fatal start
    // must end before the screenshot is written.
    EXPECT_FALSE(fs::exists(tmp.path() / "x.png"));
  }
  // The image path is given but no title set, which is a usage error with the same code 2 as the
  // unknown topic.
  ViewerRun usage = RunViewer(tmp.path(), "--screenshot only.png");
  EXPECT_EQ(usage.exitCode, 2);
  EXPECT_THAT(usage.output, ::testing::HasSubstr("usage: tomebox"));
}

}  // namespace
}  // namespace tb::app::test
