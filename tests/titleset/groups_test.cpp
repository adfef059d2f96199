/*
 * Checks how one group record is parsed into a key and title, and how numbered records are loaded
 * into a table by key.
 */
#include "titleset/groups.h"

#include <gtest/gtest.h>

namespace tb::app {
namespace {

// Keys come out in upper case and end at the first stop, so A.B. gives A, while stops inside the
// title are kept.
TEST(ParseGroupEntry, KeyBeforeFirstStopTitleBetweenQuotes) {
  struct Case {
    const char* record;
    bool valid;
    const char* key;
    const char* title;
  } cases[] = {
      {"VOL1.GRP \"Volume I. Letters, 1861\"", true, "VOL1", "Volume I. Letters, 1861"},
      {"vol2.grp \"Second\" trailing \"ignored\"", true, "VOL2", "Second"},
      {"A.B.\"x.y\"", true, "A", "x.y"},
      {"NOSTOP \"Title\"", false, "", ""},
      {"\"Q\" KEY.GRP", false, "", ""},  // the quotation mark must follow the stop
      {"KEY.GRP no quote", false, "", ""},
      {"KEY.GRP \"\"", false, "", ""},  // empty title
      {"KEY.GRP \"unclosed", false, "", ""},
  };
  for (const Case& c : cases) {
    auto g = ParseGroupEntry(c.record);
    // Stops the test on a mismatch; for invalid records the key and title in the table are not
    // compared.
    ASSERT_EQ(g.has_value(), c.valid) << c.record;
    if (g) {
      EXPECT_EQ(g->key, c.key);
      EXPECT_EQ(g->title, c.title);
      EXPECT_EQ(g->selected, 0);
      EXPECT_FALSE(g->pageTable);
    }
  }
}

// The malformed record is passed over without ending the load, and vol1 replaces VOL1 because both
// give the same key.
TEST(LoadGroups, SkipsMalformedAndKeepsTheLaterOfTwoEqualKeys) {
  GroupTable groups;
  LoadGroups(groups, GroupEntriesFrom({"VOL1.GRP \"First\"", "broken", "vol1.grp \"Second\"", "VOL2.GRP \"Other\""}));
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups.at("VOL1").title, "Second");
  EXPECT_EQ(groups.at("VOL2").title, "Other");
}

TEST(LoadGroups, StopsAtTheFirstMissingRecord) {
  int asked = 0;
  GroupTable groups;
  LoadGroups(groups, [&](uint16_t n) -> std::optional<std::string> {
    ++asked;
    if (n < 3) return "G" + std::to_string(n) + ".GRP \"t\"";
    return std::nullopt;
  });
  // Records 0 to 2 exist and the request for 3 ends the load, hence three groups from four calls.
  EXPECT_EQ(groups.size(), 3u);
  EXPECT_EQ(asked, 4);
}

}  // namespace
}  // namespace tb::app
