// tomebox-cli ls and cat over the golden titles and over broken files.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>

#include "fixture.h"

namespace tb::fs {
namespace {

using namespace testing_support;

// Runs the built command-line tool through the shell and judges it by exit status, standard output
// and standard error. Both streams go to fixed names in the test's temporary folder and are read
// back at once, so a later run overwrites them. What cat prints is compared with a direct read
// through the container library, and the damaged title is a golden one with one byte changed.
struct CliRun {
  int status;
  std::string out, err;
};

// Runs tomebox-cli with arguments (single-quoted for the shell; none contains a quote).
CliRun Cli(const TempDir& dir, const std::vector<std::string>& args) {
  std::string cmd = "'" + std::string(TOMEBOX_BINARY_DIR) + "/tools/tomebox-cli'";
  for (const auto& a : args) cmd += " '" + a + "'";
  cmd += " >'" + (dir / "out").string() + "' 2>'" + (dir / "err").string() + "'";
  int rc = std::system(cmd.c_str());
  auto out = ReadBytes(dir / "out"), err = ReadBytes(dir / "err");
  // Only a normal exit carries an exit code; any other ending gives -1, which cannot pass for the
  // 0 of success.
  return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, std::string(out.begin(), out.end()), std::string(err.begin(), err.end())};
}

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(std::string(TOMEBOX_BINARY_DIR) + "/tools/tomebox-cli"))
      GTEST_SKIP() << "tomebox-cli is not built";
  }
  TempDir dir_;
  const std::string golden_ = std::string(TOMEBOX_GOLDEN_DIR) + "/letters1/LETTERS1.M14";
};

TEST_F(CliTest, CatWritesTheInternalFileAndLsListsIt) {
  CliRun cat = Cli(dir_, {"cat", golden_, "|CONTEXT"});
  ASSERT_EQ(cat.status, 0) << cat.err;
  ContainerPtr c(ContainerOpen(golden_, CONTAINER_READ_ONLY));
  std::string want;
  ASSERT_TRUE(SubfileReadAll(c.get(), "|CONTEXT", want));
  EXPECT_EQ(cat.out, want);

  CliRun ls = Cli(dir_, {"ls", golden_, "--json"});
  ASSERT_EQ(ls.status, 0) << ls.err;
  EXPECT_NE(ls.out.find("\"name\": \"|CONTEXT\""), std::string::npos) << ls.out;
  EXPECT_NE(ls.out.find("\"size\": " + std::to_string(want.size())), std::string::npos) << ls.out;
}

TEST_F(CliTest, MissingAndDamagedFilesFailWithAMessage) {
  auto bytes = ReadBytes(golden_);
  // Only this copy changes, so the golden title still opens for the case below that looks up an
  // absent name in it.
  bytes[2] = 9;  // version
  { std::ofstream(dir_ / "bad.m14", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size())); }
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"ls", (dir_ / "none.m14").string()}, "no such title file"},
      {{"ls", (dir_ / "bad.m14").string()}, "damaged (container error 10)"},
      {{"cat", golden_, "|context"}, "no internal file named |context"},
      {{"cat", (dir_ / "bad.m14").string(), "|SYSTEM"}, "damaged"},
  };
  // The third case differs from the stored |CONTEXT only in letter case, so it holds only while
  // lookup is case-sensitive.
  for (const auto& tc : cases) {
    CliRun r = Cli(dir_, tc.args);
    EXPECT_NE(r.status, 0) << tc.args[1];
    EXPECT_NE(r.err.find(tc.message), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace tb::fs
