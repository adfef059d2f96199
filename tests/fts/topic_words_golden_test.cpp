// The golden title sets' "|MVINDEX" made again from the topics' own text: every topic's records
// read back through the engine, broken with the title's breakers, written with the golden
// header codings, must give the independent generator's bytes.

#include <gtest/gtest.h>

#include <sstream>

#include "builder/index_words.h"
#include "common/cp1252.h"
#include "fts/index_file.h"
#include "fts/search_file.h"
#include "fts/title_tables.h"
#include "support/mini_json.h"
#include "title/topic_title.h"
#include "title/topic_walk.h"
#include "tomebox/title.h"

namespace tb {
namespace {

// The JSON is parsed on the first call and kept for the whole run, so references handed out here
// stay valid across the test's parameters.
const test::JsonValue& Sets() {
  static const test::JsonValue v = test::LoadJsonFile(std::string(TOMEBOX_GOLDEN_DIR) + "/expected.json");
  return v["title_sets"];
}

// Puts every field of a word into one string, so a failed comparison prints the whole word on both
// sides. The cast to int makes the length print as a number even if its type is a character-sized
// one.
std::string Describe(const builder::IndexWord& w) {
  std::ostringstream s;
  s << Cp1252ToUtf8(w.term) << " field " << w.field << " word " << w.word << " address " << w.address << " length "
    << int(w.length);
  return s.str();
}

class GoldenTopicWords : public ::testing::TestWithParam<std::string> {};

// The parameter serves both as the key in expected.json and as the directory of the title file.
// Words are compared first, because a wrong word is easier to trace than the differing byte it
// causes.
TEST_P(GoldenTopicWords, IndexFromTopicTextMatchesTheGoldenIndexByteForByte) {
  const auto& set = Sets()[GetParam()];
  const std::string path = std::string(TOMEBOX_GOLDEN_DIR) + "/" + GetParam() + "/" + set["title_file"].str;
  Title* title = TitleOpen(path);
  ASSERT_NE(title, nullptr);
  // Breakers and topic store both belong to the open title, so it is closed only after the last
  // topic has been broken into words.
  const fts::WordBreakerTable* breakers = fts::TitleWordBreakers(title);
  ASSERT_NE(breakers, nullptr);
  TopicStore* store = TitleTopicStore(title);
  ASSERT_NE(store, nullptr);
  auto topics = ListTopics(*store);
  ASSERT_TRUE(topics.ok()) << topics.code();

  std::map<uint32_t, std::vector<builder::IndexWord>> made;
  for (const TopicEntry& e : *topics) {
    auto chain = RecordChain(*store, e.headerAddress, e.header.topicEnd());
    ASSERT_TRUE(chain.ok()) << "topic " << e.number;
    // An IndexTextRecord refers to its text by pointer and size. All records are therefore loaded
    // before the first view is made, and they stay alive until the words exist.
    std::vector<FC> fcs;
    for (RecordAddress r : *chain) {
      auto fc = store->LoadFcObject(r);
      ASSERT_TRUE(fc.ok()) << "record " << r;
      fcs.push_back(std::move(*fc));
    }
    std::vector<builder::IndexTextRecord> records;
    for (const FC& fc : fcs) records.push_back(builder::IndexRecordOf(fc));
    auto words = builder::TopicIndexWords(records, *breakers);
    ASSERT_TRUE(words.ok()) << "topic " << e.number << ": " << words.status().where;
    made[e.number] = std::move(*words);
  }
  TitleClose(title);

  auto file = fts::OpenSearchFile(nullptr, path + "!", "|MVINDEX");
  ASSERT_TRUE(file.ok());
  std::vector<uint8_t> golden((*file)->size());
  ASSERT_TRUE((*file)->readAt(0, golden).ok());
  auto index = fts::IndexFile::open(fts::MemorySearchFile(golden));
  ASSERT_TRUE(index.ok());
  const uint32_t topicCount = (*index)->header().topicCount;
  // Each listed topic gets an entry in the map, even one that yields no words, so this compares
  // topics and not words.
  ASSERT_EQ(made.size(), topicCount);

  // The golden index's own words per topic, to name the first disagreement.
  std::map<uint32_t, std::vector<builder::IndexWord>> want;
  ASSERT_TRUE((*index)->forEachEntry([&](std::string_view term, uint32_t field, fts::Postings&& p) {
    for (const auto& hit : p.hits)
      for (const auto& o : p.occurrences(hit)) want[hit.topic].push_back({std::string(term), field, o.word, o.address, o.length});
    return Status::success();
  }));
  for (auto& [topic, words] : want) {
    // The index is walked term by term, while the words made above are in text order; sorting by
    // word number brings both into the same order.
    std::sort(words.begin(), words.end(), [](const auto& a, const auto& b) { return a.word < b.word; });
    const auto& mine = made[topic];
    ASSERT_EQ(mine.size(), words.size()) << "topic " << topic;
    for (size_t i = 0; i < words.size(); ++i)
      ASSERT_EQ(Describe(mine[i]), Describe(words[i])) << "topic " << topic << " word " << i;
  }

  builder::IndexWriterOptions options;
  // The offset strings fill the slots in order: "20" gives codings[0] and "34" gives codings[5].
  const auto& c = set["index"]["codings"];
  std::array<fts::Coding, 6> codings;
  const char* offsets[] = {"20", "22", "24", "30", "32", "34"};
  for (size_t i = 0; i < 6; ++i)
    codings[i] = {uint8_t(c[offsets[i]]["scheme"].integer()), uint8_t(c[offsets[i]]["parameter"].integer())};
  options.headerCodings = codings;
  builder::IndexWriter writer(options);
  // The map hands the topics to the writer in ascending number.
  for (const auto& [topic, words] : made) writer.addTopic(topic, words);
  auto written = writer.finish(topicCount);
  ASSERT_TRUE(written.ok()) << written.status().where;
  // Equal sizes are required first, since the loop below indexes both buffers up to the golden
  // size.
  ASSERT_EQ(written->size(), golden.size());
  size_t first = 0;
  while (first < golden.size() && (*written)[first] == golden[first]) ++first;
  EXPECT_EQ(first, golden.size()) << "first differing byte at " << first;
}

INSTANTIATE_TEST_SUITE_P(Sets, GoldenTopicWords, ::testing::Values("letters1", "letters2"));

}  // namespace
}  // namespace tb
