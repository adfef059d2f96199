/*
 * Checks keyword lookup end to end against a title file built on disk. The fixture writes one
 * title with two keyword indexes, and each test opens it afresh and queries it by ordinal, by text
 * and by topic list. Expected values follow from the arithmetic in SampleKeywords, so changing
 * that generator means changing the numbers in the tests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "builder/keyword_index_writer.h"
#include "builder/title_set_builder.h"
#include "tomebox/keyword_index.h"

namespace tb {
namespace {

namespace stdfs = std::filesystem;

// Enough keywords for several leaves, so ordinals cross pages.
std::vector<builder::KeywordEntry> SampleKeywords() {
  // Entry i has the keyword number 2 * i and the topics i, i + 1000 and i + 2000, so kw010 is
  // entry 5 with topics 5, 1005 and 2005. The odd numbers stay free for lookups that must miss.
  std::vector<builder::KeywordEntry> k;
  for (int i = 0; i < 300; ++i) {
    char word[16];
    std::snprintf(word, sizeof word, "kw%03d", i * 2);  // kw000, kw002, ... kw598
    k.push_back({word, {uint32_t(i), uint32_t(i + 1000), uint32_t(i + 2000)}});
  }
  // Sorts after every kw entry, so it takes the last ordinal, 300, and its single topic differs
  // from the usual three.
  k.push_back({"zebra", {7}});
  return k;
}

class Keywords : public ::testing::Test {
 protected:
  // Runs once for the suite, so the tests share one built title and must not modify it. The
  // process id keeps concurrent runs out of each other's directory.
  static void SetUpTestSuite() {
    dir_ = stdfs::temp_directory_path() / ("tomebox_keywords_" + std::to_string(::getpid()));
    stdfs::remove_all(dir_);
    builder::TitleSetBuilder b("KW.M14");
    ASSERT_TRUE(builder::AddKeywordIndex(b, "|K", SampleKeywords()).ok());
    ASSERT_TRUE(builder::AddKeywordIndex(b, "WHEEL", {{"alpha", {1}}, {"beta", {2}}}).ok());
    ASSERT_TRUE(b.build(dir_).ok());
  }
  static void TearDownTestSuite() { stdfs::remove_all(dir_); }
  void SetUp() override {
    title_ = TitleOpen((dir_ / "KW.M14").string());
    ASSERT_NE(title_, nullptr);
    index_ = KeywordIndexOpen(title_, "|K", true);
    ASSERT_NE(index_, nullptr);
  }
  void TearDown() override {
    // The index was opened from title_, so it is closed first.
    KeywordIndexClose(index_);
    TitleClose(title_);
  }
  static stdfs::path dir_;
  Title* title_ = nullptr;
  KeywordIndex* index_ = nullptr;
};
stdfs::path Keywords::dir_;

TEST_F(Keywords, OrdinalsAndKeywordsAgree) {
  ASSERT_EQ(KeywordCount(index_), 301);
  std::string k;
  EXPECT_EQ(KeywordAt(index_, 0, &k, 64), 0);
  EXPECT_EQ(k, "kw000");
  EXPECT_EQ(KeywordAt(index_, 250, &k, 64), 0);
  EXPECT_EQ(k, "kw500");
  EXPECT_EQ(KeywordAt(index_, 300, &k, 64), 0);
  EXPECT_EQ(k, "zebra");
  EXPECT_EQ(KeywordAt(index_, 301, &k, 64), TITLE_ERR_ORDINAL_RANGE);
  EXPECT_EQ(KeywordAt(index_, -1, &k, 64), TITLE_ERR_ORDINAL_RANGE);
  // A limit of 3 leaves two characters of kw002, and the cut still counts as success.
  EXPECT_EQ(KeywordAt(index_, 1, &k, 3), 0);
  EXPECT_EQ(k, "kw");  // cut to the buffer
}

TEST_F(Keywords, IndexOfFindsTheKeywordOrTheOneBefore) {
  struct Case {
    const char* text;
    int32_t want;
  } cases[] = {
      {"kw000", 0}, {"KW500", 250},  // letter case folds
      {"kw501", 250},                // between two keywords: the one before
      {"kw", 0},                     // before every keyword
      {"zebra", 300}, {"zz", 300},   // after every keyword: count - 1
  };
  for (const auto& c : cases) EXPECT_EQ(KeywordIndexOf(index_, c.text), c.want) << c.text;
}

TEST_F(Keywords, TopicsOfAKeyword) {
  EXPECT_EQ(KeywordTopicCount(index_, "kw010"), 3);
  EXPECT_EQ(KeywordTopicCount(index_, "nothing"), kNoKeywordCount);
  std::vector<uint32_t> topics;
  // The result is a byte count: skipping topic 5 leaves two topics of 4 bytes each, hence 8.
  EXPECT_EQ(KeywordTopics(index_, "kw010", 1, 2, &topics), 8);
  EXPECT_EQ(topics, (std::vector<uint32_t>{1005, 2005}));
  EXPECT_EQ(KeywordTopics(index_, "Zebra", 0, 1, &topics), 4);
  EXPECT_EQ(topics, std::vector<uint32_t>{7});
  // A count past the data file reads only what is there.
  EXPECT_EQ(KeywordTopics(index_, "zebra", 0, 1 << 28, &topics), 4);
  EXPECT_EQ(KeywordTopics(index_, "nothing", 0, 1, &topics), -1);
  EXPECT_EQ(KeywordTopics(index_, "kw010", -1, 1, &topics), -1);
}

TEST_F(Keywords, WheelsWithoutDataAndBadHandles) {
  KeywordIndex* wheel = KeywordIndexOpen(title_, "WHEEL", true);
  ASSERT_NE(wheel, nullptr);
  EXPECT_EQ(KeywordCount(wheel), 2);
  EXPECT_EQ(KeywordTopicCount(wheel, "beta"), 1);
  std::vector<uint32_t> topics;
  EXPECT_EQ(KeywordTopics(wheel, "beta", 0, 1, &topics), -1);  // no data file
  KeywordIndexClose(wheel);

  EXPECT_EQ(KeywordIndexOpen(title_, "|MISSING", true), nullptr);
  // The name is 41 characters long with its bar.
  EXPECT_EQ(KeywordIndexOpen(title_, "|" + std::string(40, 'x'), true), nullptr);  // name too long
  EXPECT_EQ(KeywordIndexOpen(nullptr, "|K", true), nullptr);
  EXPECT_EQ(KeywordCount(nullptr), -1);
  EXPECT_EQ(KeywordIndexOf(nullptr, "a"), -1);
}

}  // namespace
}  // namespace tb
