// The builder's index step over a small title with fields, a data-type switch, a stop word and
// a soft hyphen, searched through the public interface; and the topic breaker's errors.

#include <gtest/gtest.h>

#include <algorithm>

#include "builder/index_words.h"
#include "builder/stop_list_writer.h"
#include "builder/title_set_builder.h"
#include "builder/topic_index_step.h"
#include "builder/topic_set_step.h"
#include "fts/breaker_table.h"
#include "fts/fts_error.h"
#include "support/temp_dir.h"
#include "tomebox/search.h"
#include "tomebox/title.h"

namespace tb {
namespace {

using builder::TextObject;
using builder::TopicSource;

// Non-scrolling region: a field left open at the end of a record, then a record in field 0
// again. Scrolling region: a soft
// hyphen, a stop word, the signer's field and a date in data type 2.
const std::string kHeading = "Letter of the day, from ";
const std::string kBody1 = "An extra-";
const std::string kBody2 = "ordinary report of the war, signed ";
const std::string kBody3 = " on ";
const std::string kBody4 = " at dawn.";

std::vector<TopicSource> Topics() {
  TopicSource contents;
  contents.title = "Contents";
  contents.context = "CONTENTS";
  contents.scrolling.push_back(TextObject().font(0).addText("Index of letters").paraEnd().end());
  TopicSource letter;
  letter.title = "A letter";
  letter.context = "LETTER";
  letter.nonScrolling.push_back(TextObject().font(0).addText(kHeading).field(13).addText("Lee").paraEnd().end());
  letter.nonScrolling.push_back(TextObject().font(0).addText("Dear sir").paraEnd().end());
  letter.scrolling.push_back(TextObject()
                                 .font(0)
                                 .addText(kBody1.substr(0, kBody1.size() - 1))
                                 .softHyphen()
                                 .addText(kBody2)
                                 .field(11)
                                 .addText("Grant")
                                 .field(0)
                                 .addText(kBody3)
                                 .dataType(2)
                                 .addText("5/3/1863")
                                 .dataType(0)
                                 .addText(kBody4)
                                 .paraEnd()
                                 .end());
  return {contents, letter};
}

class IndexStepTitle : public ::testing::Test {
 protected:
  void SetUp() override {
    builder::TitleSetBuilder set("STEP.M14");
    set.addBreaker(0, "FBreakWords", "|MVSTOP");
    set.addBreaker(2, "FBreakDate", "");
    set.addInternalFile("|MVSTOP", builder::WriteStopList({"the"}).value());
    builder::AddTopicIndexStep(set);  // before the topics: the step runs at build time
    ASSERT_TRUE(builder::AddTopicFiles(set, Topics(), {}, &built_).ok());
    Status s = set.build(dir_.path());
    ASSERT_TRUE(s.ok()) << s.code << " " << s.where;
    title_ = TitleOpen((dir_.path() / "STEP.M14").string());
    ASSERT_NE(title_, nullptr);
  }
  void TearDown() override {
    if (title_) TitleClose(title_);
  }

  // TopicAddress of the first character of `text` in the letter's record of `region`.
  uint32_t AddressOf(int region, const std::string& text) const {
    for (const auto& r : built_.records)
      if (r.topic == 1 && r.region == region && r.text.find(text) != std::string::npos)
        return r.topicAddress + uint32_t(r.text.find(text));
    ADD_FAILURE() << text;
    return 0;
  }

  struct Hits {
    uint16_t error = 0;
    std::vector<int32_t> topics;
    std::vector<std::pair<uint32_t, uint8_t>> letter;  // highlights in topic 1
  };
  Hits Run(const std::string& query) {
    Hits h;
    fts::HitListHandle* hits = nullptr;
    QueryError error;
    TopicList* list = QueryRun(title_, QUERY_IN_MEMORY, query, nullptr, 8, &hits, &error);
    h.error = error.code;
    if (!list) return h;
    for (int32_t i = 0; i < TopicListCount(list); ++i) h.topics.push_back(TopicListItem(list, i));
    std::sort(h.topics.begin(), h.topics.end());
    if (HighlightList* l = HitsOfTopic(hits, 1)) {
      for (const auto& e : l->entries) h.letter.push_back({e.address, e.length});
      HighlightListFree(l);
    }
    TopicListFree(list);
    return h;
  }

  testing::TempDir dir_;
  builder::TopicFile built_;
  Title* title_ = nullptr;
};

TEST_F(IndexStepTitle, WordsAreFoundAtTheirAddresses) {
  using Occ = std::vector<std::pair<uint32_t, uint8_t>>;
  struct Case {
    std::string query;
    std::vector<int32_t> topics;
    Occ letter;
  };
  const Case cases[] = {
      {"index", {0}, {}},
      {"report", {1}, {{AddressOf(2, "report"), 6}}},
      // The soft hyphen splits the word; the hyphen itself is no character of either part.
      {"extra", {1}, {{AddressOf(2, "extra"), 5}}},
      {"ordinary", {1}, {{AddressOf(2, "ordinary"), 8}}},
      {"extraordinary", {}, {}},
      // The signer's field, and a field left open at the end of the heading's record.
      {"( vfld 11 grant vfld 0 )", {1}, {{AddressOf(2, "Grant"), 5}}},
      {"grant", {}, {}},
      {"( vfld 13 lee vfld 0 )", {1}, {{AddressOf(1, "Lee"), 3}}},
      {"dear", {1}, {{AddressOf(1, "Dear"), 4}}},
      {"an", {1}, {{AddressOf(2, "An"), 2}}},
      // The date is a date term, not a word; the text after the switch back is words again.
      {"( dtype 2 5/3/1863 dtype 0 )", {1}, {{AddressOf(2, "5/3/1863"), 8}}},
      {"1863", {}, {}},
      {"dawn", {1}, {{AddressOf(2, "dawn"), 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    Hits h = Run(c.query);
    EXPECT_EQ(h.error, 0);
    EXPECT_EQ(h.topics, c.topics);
    EXPECT_EQ(h.letter, c.letter);
  }
}

// Word numbers run on from the non-scrolling region into the scrolling one, and the stop word
// takes none: "sir" and "an" are neighbours, as are "report", "of" and "war".
TEST_F(IndexStepTitle, WordNumbersSkipStopWordsAndCrossRegions) {
  for (const std::string query : {"\"letter of the day\"", "\"sir an\"", "\"report of the war\"", "\"of war\""}) {
    SCOPED_TRACE(query);
    Hits h = Run(query);
    EXPECT_EQ(h.error, 0);
    EXPECT_EQ(h.topics, std::vector<int32_t>{1});
  }
  EXPECT_TRUE(Run("\"day lee\"").topics.empty());
  EXPECT_EQ(TitleLookupTopic(title_, 1), int64_t(built_.topics[1].topicAddress));
}

// The callback given to TitleOpenEx reaches the index: it sees every read with its value, and
// a nonzero answer abandons the search with that code.
TEST_F(IndexStepTitle, OpenExCallbackWatchesAndCancelsIndexReads) {
  TitleClose(title_);
  title_ = nullptr;
  const std::string path = (dir_.path() / "STEP.M14").string();
  std::vector<uintptr_t> seen;
  uint16_t answer = 0;
  title_ = TitleOpenEx(path, [&](uintptr_t value) { seen.push_back(value); return answer; }, 77);
  ASSERT_NE(title_, nullptr);
  ASSERT_NE(TitleGetInfo(title_, TI_INDEX, 0, nullptr), 0);  // opens the index: its header is read
  ASSERT_FALSE(seen.empty());

  answer = 1234;  // the first page read of the search is refused
  Hits cancelled = Run("report");
  EXPECT_EQ(cancelled.error, 1234);
  EXPECT_TRUE(cancelled.topics.empty());

  answer = 0;
  EXPECT_EQ(Run("letter").topics, std::vector<int32_t>{1});
  EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](uintptr_t v) { return v == 77; }));
}

TEST(IndexStep, BuildFailsWithoutTopicsOrWithAMissingStopList) {
  testing::TempDir dir;
  {
    builder::TitleSetBuilder set("NONE.M14");
    set.addBreaker(0, "FBreakWords", "");
    builder::AddTopicIndexStep(set);
    EXPECT_FALSE(set.build(dir.path()).ok());
  }
  {
    builder::TitleSetBuilder set("NOSTOP.M14");
    set.addBreaker(0, "FBreakWords", "|MVSTOP");
    builder::AddTopicIndexStep(set);
    ASSERT_TRUE(builder::AddTopicFiles(set, Topics(), {}).ok());
    EXPECT_FALSE(set.build(dir.path()).ok());
  }
}

// Records made directly from text objects, as the topic writer stores them.
struct Record {
  std::vector<uint8_t> object;
  std::string text;
  explicit Record(const TextObject& t) : text(t.text()) {
    const auto data = t.data();
    object = builder::EncodeObjectHeader(t.type(), int32_t(data.size()), uint16_t(text.size()));
    object.insert(object.end(), data.begin(), data.end());
  }
  builder::IndexTextRecord view(uint32_t address) const {
    return {address, object, {reinterpret_cast<const uint8_t*>(text.data()), text.size()}};
  }
};

TEST(TopicIndexWords, ErrorsOfDamagedRecordsAndFieldText) {
  fts::WordBreakerTable table;
  table.entries[0].breaker = fts::FBreakWords;
  table.entries[2].breaker = fts::FBreakDate;
  Record cut(TextObject().font(0).addText("words").paraEnd().end());
  cut.text.insert(2, std::string(1, '\0'));  // a NUL without its command
  struct Case {
    const char* what;
    Record record;
    uint16_t code;
  };
  const Case cases[] = {
      {"command stream runs out", cut, fts::ERR_BAD_FORMAT},
      {"data type without a breaker", Record(TextObject().dataType(3).addText("x").end()), fts::ERR_FIELD_VALUE_RANGE},
      {"bad date", Record(TextObject().dataType(2).addText("5/3/18x3").end()), fts::ERR_BAD_FIELD_VALUE},
      {"impossible date", Record(TextObject().dataType(2).addText("2/30/1863").end()), fts::ERR_FIELD_VALUE_RANGE},
  };
  for (const Case& c : cases) {
    const builder::IndexTextRecord r[] = {c.record.view(0)};
    auto words = builder::TopicIndexWords(r, table);
    EXPECT_EQ(words.code(), c.code) << c.what;
  }
  fts::WordBreakerTable none;
  Record plain(TextObject().addText("word").end());
  const builder::IndexTextRecord r[] = {plain.view(0)};
  EXPECT_EQ(builder::TopicIndexWords(r, none).code(), fts::ERR_NO_BREAKERS);
}

}  // namespace
}  // namespace tb
