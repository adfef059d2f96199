// The independent golden title sets: system information and groups as a faithful reader
// reports them (values from their expected.json).

#include <gtest/gtest.h>

#include "support/run_cli.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "title/group_loader.h"
#include "title/title_state.h"
#include "tomebox/title.h"

namespace tb {
namespace {

// What one title set must report. Lengths in records count the terminating zero of text records:
// text1 of the first set has 60 characters, TitleGetInfo returns 61, and its record is {1, 61}. A
// change to a string therefore needs the matching length changed too.
struct GoldenSystem {
  const char* file;
  uint32_t topicCount;
  bool compressed;
  std::string text1;
  // The value TitleGetInfo returns for the second text, terminator included; it equals the length
  // of the type 2 record, 62 and 64 in the two sets.
  intptr_t text2Result;
  std::string breaker;
  std::vector<std::string> groupEntries;
  std::vector<std::pair<uint16_t, uint16_t>> records;  // type, length
  // Both ends of a range belong to the group. Topic numbers start at 0, so a set of 21 topics ends
  // at 20, and topic 0 lies in none of the listed groups.
  std::vector<std::pair<const char*, std::pair<uint32_t, uint32_t>>> groups;  // key, first..last
};

// The key vol2 in the first set is lower case although its entry reads VOL2.GRP; it must load the
// group just the same.
const GoldenSystem kSets[] = {
    {"letters1/LETTERS1.M14", 21, false, "Letters and Reports of the Northern Department, First Series", 62,
     "0 0 FBreakWords  ",
     {"VOL1.GRP \"Volume I. Letters and Reports, 1861\"", "VOL2.GRP \"Volume II. Letters and Reports, 1862\""},
     {{1, 61}, {2, 62}, {3, 4}, {11, 4}, {12, 18}, {13, 47}, {13, 48}, {14, 111}},
     {{"VOL1", {1, 10}}, {"vol2", {11, 20}}}},
    {"letters2/LETTERS2.M14", 51, true, "Letters, Reports and Returns of the Northern Department, Second Series", 64,
     "0 0 FBreakWords |MVSTOP ",
     {"VOL1.GRP \"Volume I. Letters, Reports and Returns, 1862\"",
      "VOL2.GRP \"Volume II. Letters, Reports and Returns, 1863\"",
      "VOL3.GRP \"Volume III. Letters, Reports and Returns, 1864\""},
     {{1, 71}, {2, 64}, {3, 4}, {11, 4}, {12, 25}, {13, 56}, {13, 57}, {13, 58}, {14, 111}},
     {{"VOL1", {1, 17}}, {"VOL2", {18, 34}}, {"VOL3", {35, 50}}}},
};

TEST(GoldenTitles, SystemInformationAndGroups) {
  for (const GoldenSystem& g : kSets) {
    SCOPED_TRACE(g.file);
    Title* t = TitleOpen(std::string(TOMEBOX_GOLDEN_DIR) + "/" + g.file);
    ASSERT_NE(t, nullptr);
    char buf[256];
    EXPECT_EQ(TitleGetInfo(t, TI_TOPIC_COUNT, 0, nullptr), intptr_t(g.topicCount));
    EXPECT_EQ(t->compressed, g.compressed);
    EXPECT_EQ(TitleGetInfo(t, SYSREC_TEXT_1, sizeof buf, buf), intptr_t(g.text1.size() + 1));
    EXPECT_EQ(buf, g.text1);
    EXPECT_EQ(TitleGetInfo(t, SYSREC_TEXT_2, sizeof buf, buf), g.text2Result);
    EXPECT_EQ(ContentsTopicAddress(t), 0u);
    // The result here is 1 rather than a length, and the window name arrives in the buffer.
    EXPECT_EQ(TitleGetInfo(t, TI_WINDOW, sizeof buf, buf), 1);
    EXPECT_STREQ(buf, "main");
    TitleGetInfo(t, SYSREC_BREAKER, sizeof buf, buf);
    EXPECT_EQ(buf, g.breaker);

    std::vector<std::pair<uint16_t, uint16_t>> records;
    // The order of the records counts as well as their content, since the two vectors are compared
    // element by element.
    for (const SystemRecord& r : t->system.records()) records.emplace_back(r.type, uint16_t(r.data.size()));
    EXPECT_EQ(records, g.records);
    for (size_t i = 0; i < g.groupEntries.size(); ++i) {
      // The size argument carries two values: the high 16 bits choose among records of the same
      // type and the low 16 bits give the buffer size. For i = 1 and 256 bytes it is 0x10100. The
      // calls above pass a bare size, which selects index 0.
      TitleGetInfo(t, SYSREC_APP_STRING, int32_t(i << 16 | sizeof buf), buf);
      EXPECT_EQ(buf, g.groupEntries[i]);
    }

    for (const auto& [key, range] : g.groups) {
      auto group = LoadTitleGroup(t, key);
      ASSERT_TRUE(group.ok()) << key << ": " << group.status().where;
      std::vector<uint32_t> want;
      for (uint32_t n = range.first; n <= range.second; ++n) want.push_back(n);
      EXPECT_EQ(group->topics(), want) << key;
      // Capacity follows the topic count of the title, not the size of the group: VOL1 of the
      // first set holds 10 topics but has capacity 21.
      EXPECT_EQ(group->capacity, g.topicCount) << key;
    }
    TitleClose(t);
  }
}

// tomebox-cli info --json over the same sets (skipped when the tool is not built).
using test::CliRun;
using test::RunCli;

TEST(GoldenTitles, CliInfoJson) {
  if (!std::filesystem::exists(std::string(TOMEBOX_BINARY_DIR) + "/tools/tomebox-cli")) GTEST_SKIP() << "tomebox-cli not built";
  for (const GoldenSystem& g : kSets) {
    SCOPED_TRACE(g.file);
    CliRun r = RunCli("info " + std::string(TOMEBOX_GOLDEN_DIR) + "/" + g.file + " --json");
    ASSERT_EQ(r.status, 0) << r.out;
    // Spaces and newlines are dropped so that the searches below do not depend on how the tool
    // indents its JSON. The strings searched for contain neither.
    std::string flat;
    for (char c : r.out)
      if (c != ' ' && c != '\n') flat += c;
    std::string records = "\"records\":[";
    for (size_t i = 0; i < g.records.size(); ++i)
      records += (i ? ",{\"type\":" : "{\"type\":") + std::to_string(g.records[i].first) + ",\"length\":" +
                 std::to_string(g.records[i].second) + "}";
    // The closing bracket makes the match cover the complete array; an extra record at the end
    // would break it.
    records += "]";
    EXPECT_NE(flat.find(records), std::string::npos) << r.out;
    // The trailing comma ends the number, so 21 cannot match the start of 210.
    EXPECT_NE(flat.find("\"topic_count\":" + std::to_string(g.topicCount) + ","), std::string::npos) << r.out;
  }
  CliRun missing = RunCli("info " + std::string(TOMEBOX_GOLDEN_DIR) + "/NO_SUCH_TITLE");
  EXPECT_NE(missing.status, 0);
  EXPECT_NE(missing.out.find("cannot open title"), std::string::npos) << missing.out;
}

}  // namespace
}  // namespace tb
