// KeywordSearch over a keyword index's own full-text index, built here by the index writer.

#include <gtest/gtest.h>

#include <filesystem>

#include "builder/index_writer.h"
#include "builder/keyword_index_writer.h"
#include "builder/title_set_builder.h"
#include "fts/breaker.h"
#include "fts/title_tables.h"
#include "tomebox/keyword_index.h"
#include "tomebox/search.h"

namespace tb {
namespace {

namespace stdfs = std::filesystem;

// Keyword full-text topics 0 "apple pie", 1 "apple tart", 2 "pear".
std::vector<uint8_t> KeywordWordsIndex() {
  // The last two numbers of an occurrence are where the word starts and its length: in "apple
  // pie", "pie" starts at 6 and has 3 characters. The topics start at 0, 100 and 200, so their
  // text never overlaps.
  builder::IndexWriter w;
  w.addTopic(0, {{"apple", 0, 0, 0, 5}, {"pie", 0, 1, 6, 3}});
  w.addTopic(1, {{"apple", 0, 0, 100, 5}, {"tart", 0, 1, 106, 4}});
  w.addTopic(2, {{"pear", 0, 0, 200, 4}});
  auto bytes = w.finish(3);
  // A failed build becomes an empty vector, which the suite setup rejects before it adds the index
  // to a title.
  return bytes.ok() ? std::move(bytes).value() : std::vector<uint8_t>{};
}

// The title set is built on disk once for the suite, but every test opens its own Title. That
// matters because a search changes the breaker table the title holds, and a shared handle would
// carry the change into the next test.
class KeywordSearchTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id keeps test processes that run at the same time out of each other's directory.
    dir_ = stdfs::temp_directory_path() / ("tomebox_kwsearch_" + std::to_string(::getpid()));
    stdfs::remove_all(dir_);
    builder::TitleSetBuilder b("KS.M14");
    // Topic text of data type 0 is broken as numbers: the keyword search must not depend on it.
    b.addBreaker(0, "FBreakNumber", "");
    // A keyword's place in this list is its topic number in the full-text index. The listed topics
    // 10 to 12 differ from places 0 to 2 on purpose of the check: a result of {0, 1} can only mean
    // keyword places.
    const std::vector<builder::KeywordEntry> keywords = {{"apple pie", {10}}, {"apple tart", {11}}, {"pear", {12}}};
    const std::vector<uint8_t> words = KeywordWordsIndex();
    ASSERT_FALSE(words.empty());
    ASSERT_TRUE(builder::AddKeywordIndex(b, "|K", keywords).ok());
    // The full-text file is found by name: "|K" takes the suffix "KWINDEX", while "WHEEL" takes
    // ".WWI". The cases below open both.
    b.addInternalFile("|KKWINDEX", words);
    ASSERT_TRUE(builder::AddKeywordIndex(b, "WHEEL", keywords).ok());
    b.addInternalFile("WHEEL.WWI", words);
    ASSERT_TRUE(builder::AddKeywordIndex(b, "|N", keywords).ok());  // no full-text index
    ASSERT_TRUE(b.build(dir_).ok());
  }
  static void TearDownTestSuite() { stdfs::remove_all(dir_); }
  void SetUp() override {
    title_ = TitleOpen((dir_ / "KS.M14").string());
    ASSERT_NE(title_, nullptr);
  }
  void TearDown() override { TitleClose(title_); }

  // Copies the list in its own order, so comparisons check order too. The caller still has to free
  // the list.
  static std::vector<int32_t> Items(TopicList* l) {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < TopicListCount(l); ++i) out.push_back(TopicListItem(l, i));
    return out;
  }
  static stdfs::path dir_;
  Title* title_ = nullptr;
};
stdfs::path KeywordSearchTest::dir_;

TEST_F(KeywordSearchTest, QueriesFindTheKeywordTopics) {
  struct Case {
    const char* index;
    uint16_t flags;
    const char* query;
    std::vector<int32_t> topics;
  };
  // With flags 0, adjacent words must all match: no keyword has both "pie" and "pear", so the
  // result is empty, while the OR flag gives topics 0 and 2.
  const Case cases[] = {
      {"|K", 0, "apple", {0, 1}},
      {"|K", 0, "apple pie", {0}},
      {"|K", 0, "pie pear", {}},
      {"|K", QUERY_DEFAULT_OR, "pie pear", {0, 2}},  // bit 0 reaches the parser
      {"|K", 0, "plum", {}},
      {"WHEEL", 0, "tart", {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.index) + " / " + c.query);
    KeywordIndex* index = KeywordIndexOpen(title_, c.index, true);
    ASSERT_NE(index, nullptr);
    TopicList* list = nullptr;
    EXPECT_EQ(KeywordSearch(index, c.flags, c.query, 0, &list), 0);
    // A search without hits, such as "plum", still succeeds and hands back an empty list, not
    // null.
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Items(list), c.topics);
    TopicListFree(list);
    KeywordIndexClose(index);
  }
}

TEST_F(KeywordSearchTest, DataTypeZeroStaysPlainWordBreaking) {
  ASSERT_NE(fts::TitleWordBreakers(title_), nullptr);
  // The title starts with the number breaker from its own record. The search replaces entry 0 in
  // the title's table, and the last check sees the word breaker there even after the index is
  // closed.
  EXPECT_EQ(fts::TitleWordBreakers(title_)->entries[0].breaker, &fts::FBreakNumber);
  KeywordIndex* index = KeywordIndexOpen(title_, "|K", true);
  ASSERT_NE(index, nullptr);
  TopicList* list = nullptr;
  EXPECT_EQ(KeywordSearch(index, 0, "pear", 0, &list), 0);
  EXPECT_EQ(Items(list), std::vector<int32_t>{2});
  TopicListFree(list);
  KeywordIndexClose(index);
  EXPECT_EQ(fts::TitleWordBreakers(title_)->entries[0].breaker, &fts::FBreakWords);
}

TEST_F(KeywordSearchTest, ErrorsLeaveNoList) {
  KeywordIndex* noFullText = KeywordIndexOpen(title_, "|N", true);
  ASSERT_NE(noFullText, nullptr);
  // The pointer starts out non-null so that a failing call that never writes to it is noticed.
  TopicList* list = reinterpret_cast<TopicList*>(&list);  // must be cleared
  EXPECT_EQ(KeywordSearch(noFullText, 0, "apple", 0, &list), TITLE_ERR_NO_KEYWORD_INDEX);
  EXPECT_EQ(list, nullptr);
  KeywordIndexClose(noFullText);

  EXPECT_EQ(KeywordSearch(nullptr, 0, "apple", 0, &list), TITLE_ERR_BAD_ARGUMENT);
  KeywordIndex* index = KeywordIndexOpen(title_, "|K", true);
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(KeywordSearch(index, 0, "apple", 0, nullptr), TITLE_ERR_BAD_ARGUMENT);
  // A parser rejection comes back with its own code.
  EXPECT_NE(KeywordSearch(index, 0, "apple and", 0, &list), 0);
  EXPECT_EQ(list, nullptr);
  KeywordIndexClose(index);
}

TEST_F(KeywordSearchTest, UnusableBreakerTableIsNotAvailable) {
  // Lies inside the suite's directory, so the suite teardown removes it as well.
  const stdfs::path dir = dir_ / "bad_breaker";
  builder::TitleSetBuilder b("BB.M14");
  b.addBreaker(0, "FBreakNothing", "");  // unknown breaker: the title has no breaker table
  ASSERT_TRUE(builder::AddKeywordIndex(b, "|K", {{"apple", {1}}}).ok());
  b.addInternalFile("|KKWINDEX", KeywordWordsIndex());
  ASSERT_TRUE(b.build(dir).ok());
  Title* title = TitleOpen((dir / "BB.M14").string());
  ASSERT_NE(title, nullptr);
  KeywordIndex* index = KeywordIndexOpen(title, "|K", true);
  ASSERT_NE(index, nullptr);
  TopicList* list = nullptr;
  // A number breaker is replaced by the search, but with no table at all there is nothing to
  // replace, so the search fails.
  EXPECT_EQ(KeywordSearch(index, 0, "apple", 0, &list), QUERY_ERR_NOT_AVAILABLE);
  EXPECT_EQ(list, nullptr);
  KeywordIndexClose(index);
  TitleClose(title);
}

}  // namespace
}  // namespace tb
