// tomebox-cli topics and records over the independent title sets.

#include <gtest/gtest.h>

#include "support/run_cli.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/mini_json.h"

namespace tb {
namespace {

using test::CliRun;

// Standard error is dropped so that the output holds nothing but the JSON to be parsed.
CliRun Cli(const std::string& args) { return test::RunCli(args, /*withErrors=*/false); }

class CliTopics : public ::testing::Test {
 protected:
  // Without the tool the tests are skipped, not failed: a skip in SetUp also keeps the test body
  // from running, so exp_ is never used unloaded.
  void SetUp() override {
    if (!std::filesystem::exists(std::string(TOMEBOX_BINARY_DIR) + "/tools/tomebox-cli"))
      GTEST_SKIP() << "tomebox-cli is not built";
    exp_ = test::LoadJsonFile(std::string(TOMEBOX_GOLDEN_DIR) + "/expected.json")["title_sets"]["letters2"];
  }
  // The tests put this path in single quotes, since the command line goes through a shell.
  std::string title_ = std::string(TOMEBOX_GOLDEN_DIR) + "/letters2/LETTERS2.M14";
  test::JsonValue exp_;
};

TEST_F(CliTopics, TopicsListsEveryTopicWithItsAddresses) {
  CliRun r = Cli("topics '" + title_ + "' --json");
  ASSERT_EQ(r.status, 0);
  const auto got = test::JsonReader(r.out).parse();
  // The sizes must agree before the loop, which indexes both lists by the same number.
  ASSERT_EQ(got.size(), exp_["topics"].size());
  for (size_t i = 0; i < got.size(); ++i) {
    const auto& g = got[i];
    const auto& w = exp_["topics"][i];
    EXPECT_EQ(g["number"].integer(), w["number"].integer());
    EXPECT_EQ(g["topic_address"].integer(), w["topic_address"].integer());
    // The tool and the expected data use different key names for the same value, here and for the
    // header address and the next topic.
    EXPECT_EQ(g["record_address"].integer(), w["record_of_topic_address"].integer());
    EXPECT_EQ(g["header_address"].integer(), w["header_record_address"].integer());
    EXPECT_EQ(g["title"].str, w["title"].str);
    EXPECT_EQ(g["next"].integer(), w["browse_next"].integer());
  }
}

TEST_F(CliTopics, RecordsListsTheTopicOfAnAddress) {
  // Topic 5 of letters2 has its header at the end of block 0 and its first record in block 1.
  const auto& topic = exp_["topics"][5];
  // The tool is given just an address and has to find the topic that holds it; the header address
  // and length below show whether it found the right one.
  CliRun r = Cli("records '" + title_ + "' " + std::to_string(topic["sr_start"].integer()) + " --json");
  ASSERT_EQ(r.status, 0);
  const auto got = test::JsonReader(r.out).parse();
  EXPECT_EQ(got["header_address"].integer(), topic["header_record_address"].integer());
  EXPECT_EQ(got["topic_length"].integer(), topic["topic_length"].integer());
  ASSERT_EQ(got["records"].size(), topic["records"].size());
  for (size_t i = 0; i < got["records"].size(); ++i) {
    const auto& g = got["records"][i];
    const auto& w = topic["records"][i];
    EXPECT_EQ(g["record_address"].integer(), w["record_address"].integer());
    EXPECT_EQ(g["topic_address"].integer(), w["topic_address"].integer());
    EXPECT_EQ(g["type"].integer(), w["type"].integer());
    EXPECT_EQ(g["count"].integer(), w["count"].integer());
    EXPECT_EQ(g["phrase_compressed"].b, w["phrase_compressed"].b);
  }
  // 4000000000 is above the signed 32-bit maximum of 2147483647 but fits in 32 unsigned bits, so
  // it is a well-formed number that has to fail as an address. The word after it fails as a
  // number.
  EXPECT_NE(Cli("records '" + title_ + "' 4000000000").status, 0) << "an address in no block";
  EXPECT_NE(Cli("records '" + title_ + "' twelve").status, 0);
}

}  // namespace
}  // namespace tb
