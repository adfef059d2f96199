// The golden title sets' "|MVINDEX", made by an independent generator: header, codings and
// every entry (term, field, topic count, occurrence count) as expected.json lists them.

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>

#include "builder/index_writer.h"
#include "common/cp1252.h"
#include "fts/index_file.h"
#include "fts/search_file.h"
#include "support/mini_json.h"
#include "tomebox/search.h"
#include "tomebox/title.h"

namespace tb {
namespace {

// Golden indexes and titles are opened from disk and compared with expected.json, which is parsed
// once and then shared. The parameterized tests run for each set named at the end: they read the
// index directly, query it through an opened title, and rebuild it with the writer. The last test
// needs no listed results, since it checks narrowed queries against intersections of whole ones.
const test::JsonValue& Sets() {
  static const test::JsonValue v = test::LoadJsonFile(std::string(TOMEBOX_GOLDEN_DIR) + "/expected.json");
  return v["title_sets"];
}

// Gives null when either the file or the index inside it cannot be opened, so callers assert on
// the pointer before using it.
std::unique_ptr<fts::IndexFile> OpenGolden(const std::string& name) {
  const auto& t = Sets()[name];
  std::string path = std::string(TOMEBOX_GOLDEN_DIR) + "/" + name + "/" + t["title_file"].str;
  auto file = fts::OpenSearchFile(nullptr, path + "!", "|MVINDEX");
  if (!file.ok()) return nullptr;
  auto index = fts::IndexFile::open(std::move(file).value());
  return index.ok() ? std::move(index).value() : nullptr;
}

// The parameter is the set's name, which serves both as its folder and as its key in
// expected.json.
class GoldenIndex : public ::testing::TestWithParam<std::string> {};

TEST_P(GoldenIndex, HeaderAndCodings) {
  auto index = OpenGolden(GetParam());
  ASSERT_TRUE(index);
  const auto& want = Sets()[GetParam()]["index"];
  const fts::IndexHeader& h = index->header();
  EXPECT_EQ(h.version, want["version"].integer());
  EXPECT_EQ(h.levels, want["levels"].integer());
  EXPECT_EQ(h.rootPage, want["root_page"].integer());
  EXPECT_EQ(index->pageCount(), want["pages"].integer());
  EXPECT_EQ(h.flags, want["flags"].integer());
  // Pairs each coding's key in expected.json, a string, with the header field that must match it.
  const std::pair<const char*, fts::Coding> codings[] = {
      {"20", h.topicCountCoding}, {"22", h.occurrenceCountCoding}, {"24", h.wordGapCoding},
      {"30", h.addressGapCoding}, {"32", h.lengthCoding},          {"34", h.lengthRunCoding}};
  for (auto [offset, c] : codings) {
    EXPECT_EQ(c.scheme, want["codings"][offset]["scheme"].integer()) << offset;
    EXPECT_EQ(c.param, want["codings"][offset]["parameter"].integer()) << offset;
  }
}

TEST_P(GoldenIndex, EveryTermDecodesExactly) {
  auto index = OpenGolden(GetParam());
  ASSERT_TRUE(index);
  const auto& want = Sets()[GetParam()]["index_terms"];
  size_t i = 0;
  Status s = index->forEachEntry([&](std::string_view term, uint32_t field, fts::Postings&& p) {
    // Stops the walk before the list is read past its end. Missing entries are caught by the final
    // comparison of i with the list's size.
    if (i >= want.size()) return Fail(1, "more entries than expected");
    // Entries are matched by position, so the order of the index is checked along with its
    // contents.
    const auto& w = want[i++];
    size_t occurrences = 0;
    // A posting list's size counts topics; occurrences have to be summed over the hits.
    for (const auto& h : p.hits) occurrences += h.count;
    // Terms are held in code page 1252 and the JSON in UTF-8, so one side has to be converted.
    EXPECT_EQ(Cp1252ToUtf8(term), w[0].str);
    EXPECT_EQ(field, w[1].integer()) << w[0].str;
    EXPECT_EQ(p.size(), size_t(w[2].integer())) << w[0].str;
    EXPECT_EQ(occurrences, size_t(w[3].integer())) << w[0].str;
    return Status::success();
  });
  EXPECT_TRUE(s.ok()) << s.code << " " << s.where;
  EXPECT_EQ(i, want.size());
}

// Every term is found again by a plain lookup through the internal level, with its field.
TEST_P(GoldenIndex, EveryTermIsFoundByLookup) {
  auto index = OpenGolden(GetParam());
  ASSERT_TRUE(index);
  const auto& want = Sets()[GetParam()]["index_terms"];
  for (size_t i = 0; i < want.size(); ++i) {
    const auto& w = want[i];
    fts::TermQuery q{fts::TermQuery::Kind::Plain, Utf8ToCp1252(w[0].str), "", uint32_t(w[1].integer())};
    // Counts visitor calls. A term stored under several fields must still give one entry, the one
    // for the field asked.
    size_t found = 0, topics = 0;
    Status s = index->lookup(q, {}, [&](auto, auto, fts::Postings&& p) {
      ++found;
      topics = p.size();
      return Status::success();
    });
    ASSERT_TRUE(s.ok()) << w[0].str;
    EXPECT_EQ(found, 1u) << w[0].str;
    EXPECT_EQ(topics, size_t(w[2].integer())) << w[0].str;
  }
}


}  // namespace
}  // namespace tb

namespace tb {
namespace {

// Every golden query through QueryRun: the hit topics and, per topic, the highlighted
// addresses and lengths; rejected queries give the parser's code.
TEST_P(GoldenIndex, QueriesGiveTheExpectedHits) {
  const auto& set = Sets()[GetParam()];
  std::string path = std::string(TOMEBOX_GOLDEN_DIR) + "/" + GetParam() + "/" + set["title_file"].str;
  Title* title = TitleOpen(path);
  ASSERT_NE(title, nullptr);
  for (const auto& q : set["queries"].items) {
    const std::string text = Utf8ToCp1252(q["query"].str);
    SCOPED_TRACE(q["query"].str);
    fts::HitListHandle* hits = nullptr;
    QueryError error;
    TopicList* list = QueryRun(title, 0, text, nullptr, uint16_t(q["near_distance"].integer()), &hits, &error);
    // The error may be absent, null or 0 for a query that succeeds; only a number other than 0
    // marks one that must be rejected.
    if (q.has("error") && q["error"].kind == test::JsonValue::Number && q["error"].integer() != 0) {
      EXPECT_EQ(list, nullptr);
      EXPECT_EQ(error.code, q["error"].integer());
      continue;
    }
    ASSERT_NE(list, nullptr) << error.code;
    EXPECT_EQ(error.code, 0);
    std::vector<int64_t> topics;
    for (int32_t i = 0; i < TopicListCount(list); ++i) topics.push_back(TopicListItem(list, i));
    // Flags of 0 do not ask for topic order, so the result is sorted first. The list in
    // expected.json is used as it stands and has to be ascending.
    std::sort(topics.begin(), topics.end());
    std::vector<int64_t> want;
    for (const auto& t : q["topics"].items) want.push_back(t.integer());
    EXPECT_EQ(topics, want);
    // The JSON keys are topic numbers written as strings.
    for (const auto& [topic, occurrences] : q["occurrences"].members) {
      HighlightList* h = HitsOfTopic(hits, uint32_t(std::stoul(topic)));
      ASSERT_NE(h, nullptr) << topic;
      std::vector<std::pair<int64_t, int64_t>> got, expected;
      for (const auto& e : h->entries) got.push_back({e.address, e.length});
      for (const auto& o : occurrences.items) expected.push_back({o[1].integer(), o[2].integer()});
      // Only the expected pairs are sorted. The highlight list must therefore already come by
      // ascending address, and by length where addresses are equal.
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(got, expected) << "topic " << topic;
      HighlightListFree(h);
    }
    TopicListFree(list);
  }
  TitleClose(title);
}

// The index writer, given the golden index's words and header codings, writes the same bytes
// as the independent generator: page layout, front coding, data lengths, continuations,
// per-term codings and the internal level all agree.
TEST_P(GoldenIndex, WriterReproducesTheGoldenIndexByteForByte) {
  const auto& t = Sets()[GetParam()];
  auto file = fts::OpenSearchFile(nullptr, std::string(TOMEBOX_GOLDEN_DIR) + "/" + GetParam() + "/" + t["title_file"].str + "!",
                                  "|MVINDEX");
  ASSERT_TRUE(file.ok());
  // The raw bytes are kept for the comparison at the end, while the index is read from memory.
  std::vector<uint8_t> golden((*file)->size());
  ASSERT_TRUE((*file)->readAt(0, golden).ok());
  auto index = fts::IndexFile::open(fts::MemorySearchFile(golden));
  ASSERT_TRUE(index.ok());
  const fts::IndexHeader& h = (*index)->header();
  // Sized by the header's topic count, so topics without words keep an empty list and are still
  // passed to the writer.
  std::vector<std::vector<builder::IndexWord>> topics(h.topicCount);
  // Turns the index back into words per topic. They arrive term by term, so a topic's list is not
  // in reading order when the writer gets it.
  ASSERT_TRUE((*index)->forEachEntry([&](std::string_view term, uint32_t field, fts::Postings&& p) {
    for (const auto& hit : p.hits)
      for (const auto& o : p.occurrences(hit)) topics[hit.topic].push_back({std::string(term), field, o.word, o.address, o.length});
    return Status::success();
  }));
  builder::IndexWriterOptions options;
  // The codings come from the golden header, so the writer does not have to arrive at the same
  // ones itself.
  options.headerCodings = std::array<fts::Coding, 6>{h.topicCountCoding, h.occurrenceCountCoding, h.wordGapCoding,
                                                     h.addressGapCoding,  h.lengthCoding,          h.lengthRunCoding};
  builder::IndexWriter writer(options);
  for (uint32_t n = 0; n < topics.size(); ++n) writer.addTopic(n, topics[n]);
  auto written = writer.finish(h.topicCount);
  ASSERT_TRUE(written.ok());
  // Must hold before the loop below, which indexes both buffers up to the golden size.
  ASSERT_EQ(written->size(), golden.size());
  size_t first = 0;
  while (first < golden.size() && (*written)[first] == golden[first]) ++first;
  EXPECT_EQ(first, golden.size()) << "first differing byte at " << first;
}

// Reads that stop inside entries whose streams cross leaf pages (a group or the other operand
// leaves few topics wanted) give what the whole read gives, narrowed afterwards.
TEST(GoldenIndexLetters2, StoppedReadsAcrossLeafPagesAgreeWithWholeReads) {
  const auto& set = Sets()["letters2"];
  Title* title = TitleOpen(std::string(TOMEBOX_GOLDEN_DIR) + "/letters2/" + set["title_file"].str);
  ASSERT_NE(title, nullptr);
  // Runs one query, optionally limited to a topic list, and returns its topics as a set. A null
  // result is recorded as a failure and gives an empty set.
  auto topics = [&](const std::string& text, TopicList* limit) {
    QueryError error;
    TopicList* l = QueryRun(title, QUERY_TOPIC_ORDER, text, limit, 8, nullptr, &error);
    EXPECT_NE(l, nullptr) << text << ": " << error.code;
    std::set<int32_t> out;
    for (int32_t i = 0; l && i < TopicListCount(l); ++i) out.insert(TopicListItem(l, i));
    TopicListFree(l);
    return out;
  };
  // std::set_intersection needs sorted input, which the sets provide.
  auto both = [](const std::set<int32_t>& a, const std::set<int32_t>& b) {
    std::set<int32_t> out;
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::inserter(out, out.end()));
    return out;
  };
  TopicList* vol1 = TopicListOfGroup(title, "VOL1");
  std::set<int32_t> vol1Topics;
  for (int32_t i = 0; i < TopicListCount(vol1); ++i) vol1Topics.insert(TopicListItem(vol1, i));
  // With an empty group each narrowed result would be empty too, and the comparison would prove
  // nothing.
  ASSERT_FALSE(vol1Topics.empty());
  for (const char* q : {"*o*", "1 thru zzzz", "?r*"}) {
    auto whole = topics(q, nullptr);
    ASSERT_FALSE(whole.empty()) << q;
    // The limit is applied during the read on the left and after it on the right; both must leave
    // the same topics.
    EXPECT_EQ(topics(q, vol1), both(whole, vol1Topics)) << q;
  }
  // Terms side by side mean AND, so the combined query has to equal the intersection of its parts
  // run alone.
  EXPECT_EQ(topics("orders (1 thru zzzz)", nullptr), both(topics("orders", nullptr), topics("1 thru zzzz", nullptr)));
  EXPECT_EQ(topics("orders *o*", nullptr), both(topics("orders", nullptr), topics("*o*", nullptr)));
  TopicListFree(vol1);
  TitleClose(title);
}

// A further set needs its own folder and an entry under "title_sets" in expected.json.
INSTANTIATE_TEST_SUITE_P(Sets, GoldenIndex, ::testing::Values("letters1", "letters2"));

}  // namespace
}  // namespace tb
