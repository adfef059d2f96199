// tomebox-cli break and parse over a golden title (skipped when the tool is not built).

#include <gtest/gtest.h>

#include "support/run_cli.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace tb {
namespace {

using test::CliRun;
using test::RunCli;

// Also strips spaces inside JSON strings, so expected texts must be written without them.
std::string Flat(const std::string& s) {
  std::string flat;
  for (char c : s)
    if (c != ' ' && c != '\n') flat += c;
  return flat;
}

class FtsCli : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(std::string(TOMEBOX_BINARY_DIR) + "/tools/tomebox-cli"))
      GTEST_SKIP() << "tomebox-cli not built";
  }
  const std::string title_ = std::string(TOMEBOX_GOLDEN_DIR) + "/letters2/LETTERS2.M14";
};

TEST_F(FtsCli, BreakUsesTheTitlesStopList) {
  CliRun r = RunCli("break --json " + title_ + " 0 \"The Harbour of \xC3\x86neas, 1,200.\"");
  ASSERT_EQ(r.status, 0) << r.out;
  // The stop words The and of give no output but still count towards offsets. Æ counts as one
  // position although it is two bytes in the argument: it sits at 15 and 1,200 at 22, not 23.
  EXPECT_EQ(Flat(r.out),
            "[{\"raw\":\"Harbour\",\"term\":\"harbour\",\"offset\":4},"
            "{\"raw\":\"\xC3\x86neas\",\"term\":\"aeneas\",\"offset\":15},"
            "{\"raw\":\"1,200\",\"term\":\"1200\",\"offset\":22}]");
  // letters2 has a breaker for data type 0 only.
  EXPECT_NE(RunCli("break " + title_ + " 2 1863").status, 0);
  // February has no day 30, so the date is rejected; with --json the failure is still printed as
  // an object, beside a nonzero exit status.
  CliRun bad = RunCli("break --json - 2 2/30/1863");
  EXPECT_NE(bad.status, 0);
  EXPECT_EQ(Flat(bad.out), "{\"error\":2209}");
}

TEST_F(FtsCli, ParsePrintsTheTreeOrTheError) {
  CliRun r = RunCli("parse " + title_ + " \"the harbour OR fleet\" --or");
  ASSERT_EQ(r.status, 0) << r.out;
  // The stop word drops out of the tree without leaving an empty operand.
  EXPECT_EQ(r.out, "(harbour OR fleet)\n");
  // A query of nothing but a stop word is an error, not an empty result.
  CliRun e = RunCli("parse --json " + title_ + " the");
  EXPECT_NE(e.status, 0);
  EXPECT_EQ(Flat(e.out), "{\"error\":2200,\"position\":0}");
  CliRun n = RunCli("parse --json - x --near 3");
  ASSERT_EQ(n.status, 0) << n.out;
  // The near distance is printed even though the query has no NEAR operator.
  EXPECT_NE(Flat(n.out).find("\"near\":3"), std::string::npos) << n.out;
}

}  // namespace
}  // namespace tb
