#include "fts/query.h"

#include <gtest/gtest.h>

#include "builder/breaker_record_writer.h"
#include "builder/stop_list_writer.h"
#include "fts/fts_error.h"

namespace tb::fts {
namespace {

// Data type 0 words (stop words "of" and "the"), 2 dates, 4 numbers.
std::unique_ptr<WordBreakerTable> TestBreakers() {
  TitleTableSource s;
  const std::vector<uint8_t> stop = builder::WriteStopList({"of", "the"}).value();
  s.readFile = [stop](const std::string& name) -> std::optional<std::vector<uint8_t>> {
    if (name == "|MVSTOP") return stop;
    return std::nullopt;
  };
  for (auto r : {builder::BreakerRecord{0, "FBreakWords", "|MVSTOP"}, builder::BreakerRecord{2, "FBreakDate", ""},
                 builder::BreakerRecord{4, "FBreakNumber", ""}}) {
    auto bytes = builder::WriteBreakerRecord(r);
    s.breakerRecords.emplace_back(bytes.begin(), bytes.end());
  }
  return std::move(LoadBreakerTable(s).value());
}

class QueryParser : public ::testing::Test {
 protected:
  std::unique_ptr<Query> Run(std::string_view text, uint16_t flags = 0, const OpTable* ops = nullptr) {
    QueryParams p;
    p.text = text.data();
    p.length = text.size();
    p.breakers = breakers_.get();
    p.flags = flags;
    p.operators = ops;
    return ParseQuery(p, error_);
  }
  // The simplified tree, or "error CODE@POSITION".
  std::string Parse(std::string_view text, uint16_t flags = 0, const OpTable* ops = nullptr) {
    auto q = Run(text, flags, ops);
    if (!q) return "error " + std::to_string(error_.code) + "@" + std::to_string(error_.position);
    EXPECT_EQ(error_.code, 0);
    return DescribeQuery(*q);
  }
  const QueryWord* Word(const Query& q, std::string_view term) {
    for (const QueryWord& w : q.words)
      if (w.term == term) return &w;
    return nullptr;
  }

  std::unique_ptr<WordBreakerTable> breakers_ = TestBreakers();
  Status error_;
};

struct ParseCase {
  const char* query;
  const char* expected;
  uint16_t flags = 0;
};

TEST_F(QueryParser, OperatorsPrecedenceAndPhrases) {
  const ParseCase cases[] = {
      {"cannon ball", "(cannon AND ball)"},
      {"cannon ball", "(cannon OR ball)", 1},
      {"Cannon, Ball!", "(cannon AND ball)"},
      // Equal precedence from the left; a term is moved left of an operator node.
      {"a AND b OR c", "(c OR (a AND b))"},
      {"a OR b AND c", "(c AND (a OR b))"},
      {"a OR (b AND c)", "(a OR (b AND c))"},
      {"x and y", "(x AND y)"},
      {"x And y", "(x AND y)"},
      {"x NEAR y NOT z", "((x NEAR y) NOT z)"},
      {"(a OR b) NOT c", "((a OR b) NOT c)"},
      {"bandit andante", "(bandit AND andante)"},
      // Inside quotes operator names are words; stop words are dropped before the phrase.
      {"\"battle of shiloh\"", "(battle PHRASE shiloh)"},
      {"\"battle and shiloh\"", "((battle PHRASE and) PHRASE shiloh)"},
      {"lee \"grant army\"", "(lee AND (grant PHRASE army))"},
      {"\"civ*\"", "civ*"},
      {"civ* ab?d", "(civ* AND ab?d)"},
      {"vfld 12 grant lee", "(grant@12 AND lee@12)"},
      {"vfld 13 grant vfld 0 lee", "(grant@13 AND lee)"},
      // Only the number after VFLD is kept from operator replacement.
      {"VFLD 5 and", "error 2201@7"},
      // Plain-text mode: no operators, no quotes, OR between the words.
      {"a AND (b", "(b OR (a OR and))", kQueryPlainText},
  };
  for (const ParseCase& c : cases) EXPECT_EQ(Parse(c.query, c.flags), c.expected) << c.query;
}

TEST_F(QueryParser, DataTypesAndRanges) {
  const ParseCase cases[] = {
      {"dtype 2 1861 THRU 1865", "[#1:2506680082..#1:2506681543]"},
      {"dtype 2 1865 thru 1861 dtype 0 lee", "([#1:2506680082..#1:2506681543] AND lee)"},
      {"dtype 4 5 THRU -5", "[#4:14994..#4:25005]"},
      {"b THRU a", "[a..b]"},
      {"ab THRU a", "[a..ab]"},
      {"civ* THRU war", "error 2212@5"},
      {"war THRU civ*", "error 2212@4"},
      {"(a THRU b) THRU c", "error 2212@11"},
      {"dtype 2 1861 THRU dtype 0 war", "error 2210@13"},
      {"dtype 2 1861*", "error 2215@7"},
      {"grant dtype 2 5/40/1863", "error 2209@13"},
      {"dtype 3 x", "error 2209@0"},
      {"dtype 17 x", "error 2209@0"},
      {"dtype x", "error 2209@0"},
      {"vfld", "error 2209@0"},
  };
  for (const ParseCase& c : cases) EXPECT_EQ(Parse(c.query, c.flags), c.expected) << c.query;
}

TEST_F(QueryParser, Simplifications) {
  const ParseCase cases[] = {
      // Duplicates are removed only when the query has no explicit syntax.
      {"lee lee grant", "(lee AND grant)"},
      {"lee grant lee", "(lee AND grant)"},
      {"(lee grant) lee", "(lee AND grant)"},
      {"lee AND lee", "lee"},
      {"lee OR lee", "lee"},
      {"lee NOT lee", "<empty>"},
      {"lee NEAR lee", "(lee NEAR lee)"},
      {"\"lee lee\"", "(lee PHRASE lee)"},
      {"a OR (b NOT b)", "a"},
      {"a AND (b NOT b)", "<empty>"},
      {"a NEAR (b NOT b)", "<empty>"},
      {"a NOT (b NOT b)", "a"},
      {"(b NOT b) NOT a", "<empty>"},
      // Absorption.
      {"a AND (a AND b)", "(a AND b)"},
      {"a OR (a OR b)", "(a OR b)"},
      {"a OR (a AND b)", "(a OR (a AND b))"},
      {"a AND (a OR b)", "(a AND (a OR b))"},
      {"a AND (a NOT b)", "(a NOT b)"},
      {"a AND (a NEAR b)", "(a NEAR b)"},
      {"(a NEAR b) AND a", "(a NEAR b)"},
      // a AND (b NOT a) matches nothing; it must not become b NOT a.
      {"a AND (b NOT a)", "(a AND (b NOT a))"},
      // Commutation: terms first for AND, OR and NEAR only.
      {"(a OR b) NEAR c", "(c NEAR (a OR b))"},
      {"(a OR b) \x05 c", "((a OR b) PHRASE c)"},
  };
  for (const ParseCase& c : cases) EXPECT_EQ(Parse(c.query, c.flags), c.expected) << c.query;
}

TEST_F(QueryParser, ErrorsAndTheirPositions) {
  const ParseCase cases[] = {
      {"NOT grant", "error 2201@0"},
      {"grant NOT", "error 2201@9"},
      {"a AND OR b", "error 2201@6"},
      {"()", "error 2201@1"},
      {"a \"\"", "error 2201@3"},
      {"a (b c", "error 2205@2"},
      {"(a (b) c", "error 2205@0"},
      {"a b) c", "error 2204@3"},
      {"a \"b c", "error 2203@2"},
      {"", "error 2200@0"},
      {"the of", "error 2200@0"},
      {"  ", "error 2200@0"},
      {"a ***", "error 2213@2"},
      {"*?", "error 2213@0"},
      {"a \x08xy", "error 2201@2"},
      {"a", "error 2015@0", 2},
  };
  for (const ParseCase& c : cases) EXPECT_EQ(Parse(c.query, c.flags), c.expected) << c.query;
  // Wildcards only without "*" are a pattern, not an error.
  EXPECT_EQ(Parse("??"), "??");
}

TEST_F(QueryParser, OperatorStackAndNodeLimits) {
  std::string nested;
  for (int i = 0; i < 7; ++i) nested += "a AND ( ";
  EXPECT_NE(Parse(nested + "b" + std::string(7, ')')).substr(0, 5), "error");
  // The eighth level's "(" is the sixteenth pending entry.
  EXPECT_EQ(Parse(nested + "a AND ( b" + std::string(8, ')')), "error 2206@62");

  // A long run of words keeps the stack shallow (default operators group from the left).
  std::string words;
  for (int i = 0; i < 512; ++i) words += "w" + std::to_string(i) + " ";
  auto q = Run(words);
  ASSERT_NE(q, nullptr) << error_.code;
  EXPECT_EQ(q->nodes.size(), 1023u);
  EXPECT_EQ(q->depth, 512);
  EXPECT_EQ(Parse(words + "w512"), "error 2012@" + std::to_string(words.size()));
}

TEST_F(QueryParser, WordTableCountsWeightsAndGroup) {
  auto q = Run("lee AND lee AND grant");
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(DescribeQuery(*q), "(lee AND grant)");
  ASSERT_NE(Word(*q, "lee"), nullptr);
  EXPECT_EQ(Word(*q, "lee")->count, 2);
  EXPECT_EQ(Word(*q, "lee")->weight, 16383 * 2 + 32767);
  EXPECT_EQ(Word(*q, "grant")->weight, 16383 + 32767);
  EXPECT_EQ(q->nearDistance, 8);
  EXPECT_EQ(q->depth, 15);

  auto dedup = Run("lee lee grant");
  ASSERT_NE(dedup, nullptr);
  EXPECT_EQ(Word(*dedup, "lee")->count, 1);

  const std::string withGroup = std::string("a \x08") + "ABCD b";
  auto g = Run(withGroup);
  ASSERT_NE(g, nullptr);
  ASSERT_TRUE(g->group.has_value());
  EXPECT_EQ(*g->group, 0x44434241u);
  const QueryNode& right = g->nodes[size_t(g->nodes[size_t(g->root)].right)];
  EXPECT_EQ(right.group, g->group);
  EXPECT_FALSE(g->nodes[size_t(g->nodes[size_t(g->root)].left)].group.has_value());

  // The four bytes after GROUP are a reference, not text: they are never an operator word,
  // a quote or a parenthesis, whatever they spell.
  struct RawCase {
    std::string text;
    uint32_t group;
    const char* tree;
  };
  const RawCase raw[] = {
      {std::string("\x08") + "and x y", 0x20646E61u, "(x AND y)"},
      {std::string("\x08") + "\"or(" + " x and y", 0x28726F22u, "(x AND y)"},
      {std::string("x \x08") + "))((" + " or y", 0x28282929u, "(x OR y)"},
  };
  for (const RawCase& c : raw) {
    auto q = Run(c.text);
    ASSERT_NE(q, nullptr) << c.tree << " error " << error_.code;
    EXPECT_EQ(q->group, c.group) << c.tree;
    EXPECT_EQ(DescribeQuery(*q), c.tree);
  }
}

TEST_F(QueryParser, TitleOperatorTablesAndMissingTables) {
  const OpTable german{{{"UND", 3}, {"ODER", 2}, {"MIT", 9}}};
  EXPECT_EQ(Parse("a und b", 0, &german), "(a AND b)");
  EXPECT_EQ(Parse("a oder b und c", 0, &german), "(c AND (a OR b))");
  // "and" is a word now; a name mapped to an unknown code is a separator in a word run.
  EXPECT_EQ(Parse("a and b", 0, &german), "(b AND (a AND and))");
  EXPECT_EQ(Parse("a mit b", 0, &german), "(a AND b)");

  QueryParams p;
  p.text = "a";
  p.length = 1;
  EXPECT_EQ(ParseQuery(p, error_), nullptr);
  EXPECT_EQ(error_.code, ERR_NO_BREAKERS);
  WordBreakerTable empty;
  p.breakers = &empty;
  EXPECT_EQ(ParseQuery(p, error_), nullptr);
  EXPECT_EQ(error_.code, ERR_NO_BREAKERS);
}

}  // namespace
}  // namespace tb::fts
