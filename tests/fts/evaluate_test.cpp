// Query evaluation over an index written from a few short topics: each operator's topics and
// kept occurrences, the empty-operand rules, NEAR limits, ranking, group limits and hit memory.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <sstream>

#include "builder/index_writer.h"
#include "fts/evaluate.h"
#include "fts/search_error.h"
#include "index_test_util.h"

namespace tb {
namespace {

using fts::SearchNode;
using Tree = std::unique_ptr<SearchNode>;
// topic → word numbers of the kept occurrences
using Hits = std::map<uint32_t, std::vector<uint32_t>>;

// Small topics are indexed in memory, a query tree is built by hand and evaluated, and the hits
// are flattened into a map from topic to word numbers that is compared with literal values. Word
// numbers are positions in these strings, counted from 0, so inserting a word here shifts the
// expectations below. Tests without special needs share one index; those on weights and hit memory
// write their own. The hit memory and OR tests use random data and compare two ways of reaching
// the same answer.
const std::vector<std::string> kTopics = {
    "the harbour fleet sailed from the harbour",          // 0
    "fleet of the general assembly",                      // 1
    "general assembly met near the harbour",              // 2
    "colonel of the regiment",                            // 3
    "the regiment colonel",                               // 4
    "colonel a b c d e f g regiment",                     // 5: 8 words apart
    "colonel a b c d e f g h regiment",                   // 6: 9 words apart
    "harlow@11 wrote to morrow@13 about the general",     // 7: words in fields 11 and 13
};

// Turns each string into indexed words. A suffix such as "@11" gives the word's field and is cut
// off before the word is stored; without one the field is 0.
testing::Corpus FixtureCorpus() {
  testing::Corpus c;
  c.topicCount = uint32_t(kTopics.size()) + 2;  // two topics without indexed words
  c.topics.resize(c.topicCount);
  for (uint32_t t = 0; t < kTopics.size(); ++t) {
    std::istringstream in(kTopics[t]);
    std::string w;
    // Topics start 32,768 addresses apart, and each word moves the address on by its length plus
    // one. In topic 0 "the" is at 0, "harbour" at 4 and "fleet" at 12.
    uint32_t word = 0, address = t * 32768;
    while (in >> w) {
      uint32_t field = 0;
      if (auto at = w.find('@'); at != std::string::npos) {
        // The number has to be read before the resize below removes it. The shortened word also
        // sets the stored length and the next address.
        field = uint32_t(std::stoul(w.substr(at + 1)));
        w.resize(at);
      }
      c.topics[t].push_back({w, field, word++, address, uint8_t(w.size())});
      address += uint32_t(w.size()) + 1;
    }
  }
  return c;
}

// Built on the first call and kept for the whole run, so the tests that use it must not change it.
fts::IndexFile& Fixture() {
  static auto index = testing::OpenBytes(testing::WriteIndex(FixtureCorpus()));
  return *index;
}

// Wildcards go through the same call as plain words: "harb*" is just another term text.
Tree T(const char* w, uint32_t field = 0) { return SearchNode::makeTerm(w, field); }
// Takes over both operands, so a subtree belongs to one query and must be built anew for the next.
Tree Op(uint8_t op, Tree a, Tree b) { return SearchNode::makeOp(op, std::move(a), std::move(b)); }
// A node with no query in it at all, unlike T("zebra"), which is a real term that the index lacks.
// The cases below cover both kinds of nothing.
Tree Empty() { return std::make_unique<SearchNode>(); }

// Topic order is forced on top of the caller's flags. An error returns an empty map, which would
// equal the want of a no-hit case; the expectation on ok() is what tells the two apart.
Hits Search(const SearchNode& root, fts::EvalParams p = {}) {
  p.flags |= fts::SEARCH_TOPIC_ORDER;
  auto r = fts::Evaluate(Fixture(), root, p);
  EXPECT_TRUE(r.ok()) << r.code();
  Hits out;
  if (!r.ok()) return out;
  for (const auto& h : r->hits) {
    // Creates the topic's entry before any occurrence is read, so a hit without occurrences still
    // shows up, with an empty list.
    auto& words = out[h.topic];
    for (const auto& o : r->occurrences(h)) words.push_back(o.word);
  }
  return out;
}

TEST(Evaluate, OperatorsKeepTheRightTopicsAndOccurrences) {
  using fts::OP_AND, fts::OP_OR, fts::OP_NOT, fts::OP_PHRASE, fts::OP_NEAR;
  struct Case {
    const char* name;
    Tree query;
    Hits want;
  };
  std::vector<Case> cases;
  cases.push_back({"term", T("harbour"), {{0, {1, 6}}, {2, {5}}}});
  // Only topic 0 has both words. The occurrences of both operands are kept and merged by word
  // number: 1 and 6 from "harbour", 2 from "fleet".
  cases.push_back({"and", Op(OP_AND, T("harbour"), T("fleet")), {{0, {1, 2, 6}}}});
  cases.push_back({"or", Op(OP_OR, T("harbour"), T("fleet")), {{0, {1, 2, 6}}, {1, {0}}, {2, {5}}}});
  // Topic 0 falls out because it also has "fleet"; topic 2 keeps only the first operand's
  // occurrences.
  cases.push_back({"not", Op(OP_NOT, T("harbour"), T("fleet")), {{2, {5}}}});
  cases.push_back({"phrase", Op(OP_PHRASE, T("general"), T("assembly")), {{1, {3, 4}}, {2, {0, 1}}}});
  // Longer phrases nest to the left. Topic 7 also has "the general", at words 5 and 6, but no
  // "assembly" follows, so the outer phrase drops it.
  cases.push_back({"phrase of three", Op(OP_PHRASE, Op(OP_PHRASE, T("the"), T("general")), T("assembly")), {{1, {2, 3, 4}}}});
  cases.push_back({"phrase in wrong order", Op(OP_PHRASE, T("assembly"), T("general")), {}});
  cases.push_back({"phrase read ends first", Op(OP_PHRASE, Op(OP_PHRASE, T("harbour"), T("fleet")), T("sailed")),
                   {{0, {1, 2, 3}}}});
  // In topic 0 "the" is at 0 and "harbour" at 1, where the third word of this phrase would have to
  // be at 2. All three words occur in the topic, yet there is no hit.
  cases.push_back({"phrase whose ends stand too near", Op(OP_PHRASE, Op(OP_PHRASE, T("the"), T("fleet")), T("harbour")),
                   {}});
  // Distance is the difference of word numbers in either direction: 3 in topic 3, 1 in topic 4
  // where "regiment" comes first, 8 in topic 5. Topic 6 has 9 and is past the default limit.
  cases.push_back({"near 1..8", Op(OP_NEAR, T("colonel"), T("regiment")), {{3, {0, 3}}, {4, {1, 2}}, {5, {0, 8}}}});
  // Both operands match the same single word, which gives distance 0, below the lower bound of 1.
  cases.push_back({"near never the same word", Op(OP_NEAR, T("colonel"), T("col*")), {}});
  cases.push_back({"wildcard", T("harb*"), {{0, {1, 6}}, {2, {5}}}});
  cases.push_back({"wildcard ?", T("?leet"), {{0, {2}}, {1, {0}}}});
  // Both ends belong to the range: "fleet" at word 2 and "from" at word 4 are kept.
  cases.push_back({"range", SearchNode::makeRange("fleet", "from"), {{0, {2, 4}}, {1, {0}}}});
  cases.push_back({"field 0 misses field 11", T("harlow"), {}});
  cases.push_back({"field 11", T("harlow", 11), {{7, {0}}}});
  // Each term carries its own field, and AND joins by topic: "morrow" in field 13 is word 3,
  // "general" in field 0 is word 6.
  cases.push_back({"field in an operand", Op(OP_AND, T("morrow", 13), T("general")), {{7, {3, 6}}}});
  cases.push_back({"absent term", T("zebra"), {}});
  cases.push_back({"and with empty", Op(OP_AND, T("harbour"), Empty()), {}});
  cases.push_back({"or with empty", Op(OP_OR, Empty(), T("fleet")), {{0, {2}}, {1, {0}}}});
  cases.push_back({"not empty", Op(OP_NOT, T("fleet"), T("zebra")), {{0, {2}}, {1, {0}}}});
  cases.push_back({"empty not", Op(OP_NOT, T("zebra"), T("fleet")), {}});
  // Either word of the OR may be the near one. Topic 0 uses "fleet" at 2 with "harbour" at 1 and
  // 6, topic 2 uses "met" at 2 with "harbour" at 5. Topic 1 has "fleet" but no "harbour".
  cases.push_back({"near with a compound operand", Op(OP_NEAR, Op(OP_OR, T("met"), T("fleet")), T("harbour")),
                   {{0, {1, 2, 6}}, {2, {2, 5}}}});
  for (const Case& c : cases) EXPECT_EQ(Search(*c.query), c.want) << c.name;
}

TEST(Evaluate, NearDistanceIsTheCallers) {
  auto q = Op(fts::OP_NEAR, T("colonel"), T("regiment"));
  fts::EvalParams p;
  p.nearDistance = 9;
  // Topic 6 has its words exactly 9 apart, so the limit itself still counts as near.
  EXPECT_EQ(Search(*q, p).count(6), 1u);
  p.nearDistance = 2;
  // Only topic 4, with distance 1, is left; topic 3 has distance 3.
  EXPECT_EQ(Search(*q, p), (Hits{{4, {1, 2}}}));
}

TEST(Evaluate, GroupLimitsTheTopics) {
  // One bit per topic, lowest bit first: topic t is bit t % 8 of byte t / 8.
  const uint8_t group[] = {0b0000'0100};  // topic 2
  fts::EvalParams p;
  p.group = group;
  p.limitToGroup = true;
  EXPECT_EQ(Search(*T("harbour"), p), (Hits{{2, {5}}}));
}

TEST(Evaluate, RankingByOccurrenceCountKeepsTopicOrderForTies) {
  auto q = Op(fts::OP_OR, T("the"), T("harbour"));
  // Evaluate is called directly because Search would force topic order and hide the ranking.
  auto r = fts::Evaluate(Fixture(), *q, {});
  ASSERT_TRUE(r.ok());
  std::vector<uint32_t> order;
  for (auto& h : r->hits) order.push_back(h.topic);
  // topic 0: 4 occurrences, 2: 2; then 1, 3, 4, 7 with one each, in topic order.
  EXPECT_EQ(order, (std::vector<uint32_t>{0, 2, 1, 3, 4, 7}));
  // Asking for weights from an index without them changes nothing.
  fts::EvalParams weighted;
  weighted.flags = fts::SEARCH_WEIGHTS;
  auto w = fts::Evaluate(Fixture(), *q, weighted);
  ASSERT_TRUE(w.ok());
  std::vector<uint32_t> worder;
  for (auto& h : w->hits) worder.push_back(h.topic);
  EXPECT_EQ(worder, order);
}

TEST(Evaluate, WeightsRankByScoreWhenTheIndexHasThem) {
  builder::IndexWriterOptions o;
  // Topic 1's "fleet" weighs most, then topic 0.
  o.weight = [](const std::string&, uint32_t, uint32_t topic, size_t) { return uint16_t(topic == 1 ? 60000 : 1000 + topic); };
  auto index = testing::OpenBytes(testing::WriteIndex(FixtureCorpus(), o));
  ASSERT_TRUE(index);
  fts::EvalParams weighted;
  weighted.flags = fts::SEARCH_WEIGHTS;
  auto r = fts::Evaluate(*index, *T("fleet"), weighted);
  ASSERT_TRUE(r.ok());
  // Each topic has "fleet" once, so counting occurrences would tie and put topic 0 first. Topic 1
  // in front therefore shows that the weights decided.
  ASSERT_EQ(r->size(), 2u);
  EXPECT_EQ((*r)[0].topic, 1u);
  EXPECT_EQ((*r)[0].score, 60000);
  EXPECT_EQ((*r)[1].score, 1000);
}

TEST(Evaluate, HitMemoryGivesOnlyRealHitsOfTheWholeQuery) {
  using fts::OP_AND, fts::OP_OR, fts::OP_NOT, fts::OP_PHRASE, fts::OP_NEAR;
  // "a", "bb" and "ccc" are the corpus's most common words.
  testing::Corpus c = testing::RandomCorpus(3, 200, 50, 20);
  auto index = testing::OpenBytes(testing::WriteIndex(c));
  ASSERT_TRUE(index);
  std::vector<std::pair<const char*, Tree>> queries;
  queries.push_back({"wildcard", T("?*")});
  queries.push_back({"not", Op(OP_NOT, T("a"), T("bb"))});
  queries.push_back({"not of compounds", Op(OP_NOT, Op(OP_OR, T("a"), T("ccc")), Op(OP_AND, T("bb"), T("?*")))});
  queries.push_back({"and", Op(OP_AND, T("a"), T("bb"))});
  queries.push_back({"and of compounds", Op(OP_AND, Op(OP_OR, T("a"), T("bb")), Op(OP_OR, T("ccc"), T("d*")))});
  queries.push_back({"or", Op(OP_OR, T("a"), T("bb"))});
  queries.push_back({"near", Op(OP_NEAR, T("a"), T("bb"))});
  queries.push_back({"near of compounds", Op(OP_NEAR, Op(OP_OR, T("a"), T("ccc")), Op(OP_OR, T("bb"), T("d*")))});
  queries.push_back({"phrase", Op(OP_PHRASE, Op(OP_PHRASE, T("a"), T("bb")), T("?*"))});
  for (const auto& [name, q] : queries) {
    // With no limit set, this run gives the reference that every limited run is checked against.
    fts::EvalParams all;
    all.flags = fts::SEARCH_TOPIC_ORDER;
    auto full = fts::Evaluate(*index, *q, all);
    ASSERT_TRUE(full.ok()) << name;
    ASSERT_FALSE(full->empty()) << name;
    std::map<uint32_t, std::vector<std::pair<uint32_t, uint32_t>>> real;
    for (const auto& h : full->hits)
      for (const auto& o : full->occurrences(h)) real[h.topic].push_back({o.word, o.address});
    bool ranOut = false;
    // Budgets from a few records to nearly enough: the memory runs out in each operand.
    for (size_t budget = 1; budget < 20000; budget += 1 + budget / 4) {
      fts::EvalParams p;
      p.flags = fts::SEARCH_TOPIC_ORDER;
      p.maxRecords = budget;
      auto part = fts::Evaluate(*index, *q, p);
      // A result can carry a value and an error code together. Running out of hit memory must
      // still deliver what was found, so has_value() is asked here and not ok().
      ASSERT_TRUE(part.has_value()) << name << " " << budget << " error " << part.code();
      if (part.ok()) continue;
      EXPECT_EQ(part.code(), fts::ERR_HIT_MEMORY);
      ranOut = true;
      // Topics and occurrences both count against the limit.
      size_t records = part->hits.size();
      for (const auto& h : part->hits) records += part->occurrences(h).size();
      EXPECT_LE(records, budget) << name;
      for (const auto& h : part->hits) {
        // A partial result may lack topics but must not invent any. NOT shows why this matters: if
        // its second operand is cut short, topics holding "bb" could slip through as hits.
        auto want = real.find(h.topic);
        if (want == real.end()) {
          ADD_FAILURE() << name << ", budget " << budget << ": topic " << h.topic << " is no hit";
          continue;
        }
        for (const auto& o : part->occurrences(h))
          EXPECT_NE(std::find(want->second.begin(), want->second.end(), std::make_pair(o.word, o.address)), want->second.end())
              << name << ", budget " << budget << ": topic " << h.topic << " word " << o.word;
      }
    }
    // If no budget had been too small, the checks above would never have run for this query.
    EXPECT_TRUE(ranOut) << name;
  }
  // A wildcard read that runs out still hands over the topics it has read.
  fts::EvalParams p;
  p.flags = fts::SEARCH_TOPIC_ORDER;
  p.maxRecords = 500;
  auto part = fts::Evaluate(*index, *T("?*"), p);
  ASSERT_TRUE(part.has_value());
  EXPECT_EQ(part.code(), fts::ERR_HIT_MEMORY);
  EXPECT_FALSE(part->empty());
}

// The one-pass OR of a wildcard's entries must give exactly what joining them one by one
// gives: same topics, summed (capped) weights, merged occurrences with the earliest list's
// copy of a shared word kept.
TEST(Evaluate, OrOfManyListsEqualsJoiningThemOneByOne) {
  // The fixed seed makes a failure repeatable.
  std::mt19937 rng(7);
  // Topics 0..59 are joined by bucketing; spread 100,000 apart they take the other way.
  for (auto [lists, spread] : {std::pair<size_t, uint32_t>{0, 1}, {1, 1}, {2, 1}, {5, 1}, {40, 1}, {5, 100000}}) {
    std::vector<fts::Postings> parts(lists);
    for (size_t l = 0; l < lists; ++l) {
      for (uint32_t topic = 0; topic < 60; ++topic) {
        if (rng() % 3) continue;
        // Half of the weights are 65,000, so a topic found in two lists often sums to 130,000,
        // past the 65,535 that 16 bits hold, and the cap is exercised.
        parts[l].startHit(topic * spread, uint16_t(rng() % 2 ? 65000 : rng() % 100));
        // Every occurrence from list l gets length l + 1. Where lists share a word, the length
        // shows below whose copy was kept.
        for (uint32_t word = 0; word < 12; ++word)
          if (rng() % 4 == 0) parts[l].addOccurrence({.word = word, .address = word * 7, .length = uint8_t(l + 1)});
      }
    }
    fts::Postings folded;
    // The earlier lists are always on the left, which fixes whose copy should win. The parts are
    // only read here, so the call below sees the same input.
    for (const fts::Postings& p : parts) folded = fts::CombineOr(std::move(folded), p);
    const fts::Postings all = fts::CombineOrAll(parts);
    ASSERT_EQ(all.hits.size(), folded.hits.size()) << lists << " lists";
    for (size_t i = 0; i < all.hits.size(); ++i) {
      EXPECT_EQ(all[i].topic, folded[i].topic);
      EXPECT_EQ(all[i].weight, folded[i].weight) << "topic " << all[i].topic;
      auto a = all.occurrences(i), b = folded.occurrences(i);
      ASSERT_EQ(a.size(), b.size()) << "topic " << all[i].topic;
      for (size_t j = 0; j < a.size(); ++j) {
        EXPECT_EQ(a[j].word, b[j].word);
        EXPECT_EQ(a[j].length, b[j].length) << "topic " << all[i].topic << " word " << a[j].word;
      }
    }
  }
}

// The node is filled in by hand because a tree with missing operands is wanted. Evaluation has to
// answer with an error code before it follows them.
TEST(Evaluate, DamagedTreeIsRefused) {
  SearchNode op;
  op.kind = SearchNode::Kind::Operator;
  op.op = fts::OP_AND;  // no operands
  EXPECT_EQ(fts::Evaluate(Fixture(), op, {}).code(), fts::ERR_BAD_OPERATOR);
}

}  // namespace
}  // namespace tb
