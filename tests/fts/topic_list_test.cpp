// Topic lists and the title's index, catalog and topic titles, on the golden title sets:
// groups, single topics, combinations, query results limited to a volume, hits of a topic.

#include <gtest/gtest.h>

#include <algorithm>

#include "common/cp1252.h"
#include "fts/search_api.h"
#include "fts/search_error.h"
#include "fts/title_search.h"
#include "support/mini_json.h"
#include "tomebox/search.h"
#include "tomebox/title.h"

namespace tb {
namespace {

const test::JsonValue& Letters1() {
  static const test::JsonValue v = test::LoadJsonFile(std::string(TOMEBOX_GOLDEN_DIR) + "/expected.json");
  return v["title_sets"]["letters1"];
}

class TitleFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    title_ = TitleOpen(std::string(TOMEBOX_GOLDEN_DIR) + "/letters1/" + Letters1()["title_file"].str);
    ASSERT_NE(title_, nullptr);
  }
  void TearDown() override { TitleClose(title_); }

  static std::vector<int32_t> Items(TopicList* l) {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < TopicListCount(l); ++i) out.push_back(TopicListItem(l, i));
    return out;
  }
  Title* title_ = nullptr;
};

TEST_F(TitleFixture, InfoCodesAnswerFromIndexCatalogAndTitles) {
  EXPECT_EQ(TitleGetInfo(title_, TI_INDEX, 0, nullptr), 1);
  EXPECT_NE(TitleGetInfo(title_, TI_INDEX_HANDLE, 0, nullptr), 0);
  for (const auto& t : Letters1()["topics"].items) {
    int32_t n = int32_t(t["number"].integer());
    EXPECT_EQ(TitleGetInfo(title_, TI_CATALOG_LOOKUP, n, nullptr), t["topic_address"].integer());
    EXPECT_EQ(TitleLookupTopic(title_, n), t["topic_address"].integer());
    std::string name;
    EXPECT_EQ(TitleGetInfo(title_, TI_TOPIC_TITLE, n, &name), intptr_t(Utf8ToCp1252(t["title"].str).size()));
    EXPECT_EQ(Cp1252ToUtf8(name), t["title"].str);
    // Any address inside the topic names it (the key at or before the address).
    std::string at;
    EXPECT_EQ(TitleGetInfo(title_, TI_TITLE_AT, int32_t(t["topic_address"].integer() + 5), &at), 0);
    EXPECT_EQ(Cp1252ToUtf8(at), t["title"].str);
  }
  int32_t count = int32_t(TitleGetInfo(title_, TI_TOPIC_COUNT, 0, nullptr));
  EXPECT_EQ(TitleGetInfo(title_, TI_CATALOG_LOOKUP, count, nullptr), -1);
  EXPECT_EQ(TitleLookupTopic(title_, -1), -1);
  std::string none;
  EXPECT_EQ(TitleGetInfo(title_, TI_TOPIC_TITLE, count, &none), -1);
}

TEST_F(TitleFixture, GroupsTopicsAndCombinations) {
  TopicList* vol1 = TopicListOfGroup(title_, "vol1");
  TopicList* vol2 = TopicListOfGroup(title_, "VOL2");
  TopicList* missing = TopicListOfGroup(title_, "VOL9");
  EXPECT_EQ(Items(vol1), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(TopicListCount(vol2), 10);
  EXPECT_EQ(TopicListCount(missing), -1);
  EXPECT_EQ(TopicListItem(vol1, 10), -1);  // n = count
  EXPECT_EQ(TopicListItem(vol1, 3), 4);    // after a walk, backwards still answers
  TopicList* one = TopicListOfTopic(title_, 20);
  EXPECT_EQ(Items(one), std::vector<int32_t>{20});
  EXPECT_EQ(TopicListOfTopic(title_, 21), nullptr);  // the topic count itself
  TopicList* both = TopicListCombine(1, vol1, one);
  EXPECT_EQ(TopicListCount(both), 11);
  TopicList* none = TopicListCombine(0, vol1, vol2);
  EXPECT_EQ(TopicListCount(none), 0);
  TopicList* without = TopicListCombine(2, vol2, one);
  EXPECT_EQ(Items(without), (std::vector<int32_t>{11, 12, 13, 14, 15, 16, 17, 18, 19}));
  EXPECT_EQ(TopicListCombine(3, vol1, vol2), nullptr);
  for (TopicList* l : {vol1, vol2, missing, one, both, none, without}) TopicListFree(l);
}

TEST_F(TitleFixture, QueryLimitedToAVolumeAndItsHits) {
  fts::HitListHandle* hits = nullptr;
  QueryError error;
  TopicList* all = QueryRun(title_, 0, "harbour", nullptr, 8, &hits, &error);
  ASSERT_NE(all, nullptr);
  // Hit-list order: topic 11 has two occurrences, the others one each in topic order.
  EXPECT_EQ(Items(all), (std::vector<int32_t>{11, 2, 8, 14, 18, 20}));
  HighlightList* h = HitsOfTopic(hits, 11);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->topic, 11u);
  ASSERT_EQ(HighlightCount(h), 2u);
  EXPECT_EQ(h->entries[0].address, 132270u);
  EXPECT_EQ(h->entries[1].length, 7);
  HighlightListFree(h);
  EXPECT_EQ(HitsOfTopic(hits, 3), nullptr);

  TopicList* vol1 = TopicListOfGroup(title_, "VOL1");
  TopicList* limited = QueryRun(title_, QUERY_SET_GROUP, "harbour", vol1, 8, nullptr, &error);
  EXPECT_EQ(Items(limited), (std::vector<int32_t>{2, 8}));
  TopicList* rest = TopicListCombine(2, all, limited);  // a result takes part as a group
  EXPECT_EQ(Items(rest), (std::vector<int32_t>{11, 14, 18, 20}));

  TopicList* bad = QueryRun(title_, 0, "harbour and", nullptr, 8, nullptr, &error);
  EXPECT_EQ(bad, nullptr);
  EXPECT_EQ(error.code, 2201);  // an operand missing
  EXPECT_EQ(error.position, 11u);
  for (TopicList* l : {all, vol1, limited, rest}) TopicListFree(l);
}

// A GROUP operator code in the query text, followed by a list's four-byte reference, limits
// the query to that list's topics; it takes the place of the caller's limit.
TEST_F(TitleFixture, GroupPrefixInTheQueryTextLimitsIt) {
  TopicList* vol1 = TopicListOfGroup(title_, "VOL1");
  TopicList* vol2 = TopicListOfGroup(title_, "VOL2");
  TopicList* gone = TopicListOfGroup(title_, "VOL2");
  const uint32_t ref1 = TopicListReference(vol1);
  const uint32_t goneRef = TopicListReference(gone);
  TopicListFree(gone);
  EXPECT_NE(ref1, 0u);
  EXPECT_EQ(TopicListReference(vol1), ref1);
  EXPECT_NE(TopicListReference(vol2), ref1);
  EXPECT_EQ(TopicListReference(nullptr), 0u);
  auto withGroup = [](uint32_t ref, const char* rest) {
    std::string text = "\x08";
    for (int k = 0; k < 4; ++k) text.push_back(char(ref >> (8 * k)));
    return text + rest;
  };
  // Each query with its prefix must give what its text gives when VOL1 is the caller's limit.
  struct Case {
    const char* name;
    std::string text;
    TopicList* limit;
    const char* plain;  // the text without the prefix
    uint16_t error;
  };
  const Case cases[] = {
      {"prefix", withGroup(ref1, " harbour"), nullptr, "harbour", 0},
      {"prefix before an operator", withGroup(ref1, "harbour or fleet"), nullptr, "harbour or fleet", 0},
      {"prefix after an operand", "harbour " + withGroup(ref1, " or fleet"), nullptr, "harbour or fleet", 0},
      {"prefix replaces the caller's limit", withGroup(ref1, " harbour"), vol2, "harbour", 0},
      {"a freed list's reference", withGroup(goneRef, " harbour"), nullptr, "", fts::ERR_BAD_ARGUMENT},
      {"no reference at all", withGroup(0, " harbour"), nullptr, "", fts::ERR_BAD_ARGUMENT},
  };
  for (const Case& c : cases) {
    QueryError error;
    TopicList* r = QueryRun(title_, QUERY_TOPIC_ORDER, c.text, c.limit, 8, nullptr, &error);
    EXPECT_EQ(error.code, c.error) << c.name;
    if (c.error) {
      EXPECT_EQ(r, nullptr) << c.name;
      EXPECT_EQ(error.position, c.text.find('\x08')) << c.name;
      continue;
    }
    TopicList* want = QueryRun(title_, QUERY_TOPIC_ORDER, c.plain, vol1, 8, nullptr, &error);
    EXPECT_EQ(Items(r), Items(want)) << c.name;
    TopicListFree(want);
    TopicListFree(r);
  }
  QueryError error;
  TopicList* r = QueryRun(title_, QUERY_TOPIC_ORDER, withGroup(ref1, " harbour"), nullptr, 8, nullptr, &error);
  EXPECT_EQ(Items(r), (std::vector<int32_t>{2, 8}));
  TopicListFree(r);
  TopicListFree(vol1);
  TopicListFree(vol2);
}

}  // namespace
}  // namespace tb
