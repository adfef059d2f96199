// The full-text tables of real titles: one built here, and the two golden title sets, whose
// index was made by an independent generator with the same breaker.

#include "fts/title_tables.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "../support/mini_json.h"
#include "../title/title_fixture.h"
#include "builder/char_table_writer.h"
#include "builder/op_table_writer.h"
#include "builder/stop_list_writer.h"
#include "builder/title_source.h"
#include "common/cp1252.h"
#include "fts/query.h"
#include "title/title_state.h"
#include "tomebox/title.h"

namespace tb::fts {
namespace {

using tb::testing::Build;
using tb::testing::TempDir;

// Builds a title with its own stop list, operators and character table, reads them back through
// TitleGetInfo, and then parses a query with them. The tables belong to the title, so they are
// used only before TitleClose.
TEST(TitleTables, LoadedOnFirstUseAndKeptInTheTitle) {
  TempDir dir;
  builder::TitleSetBuilder b("T.M14");
  b.addBreaker(0, "FBreakWords", "|MVSTOP");
  b.addBreaker(2, "FBreakDate", "");
  b.addInternalFile("|MVSTOP", builder::WriteStopList({"the"}).value());
  b.addInternalFile("|MVOPTAB", builder::WriteOpTable(OpTable{{{"UND", 3}, {"ODER", 2}}}));
  CharTable chars = DefaultCharTable();
  // Makes the hyphen a word character, so that "co-op" in the query below stays one term.
  chars.entries['-'].cls = CC_WORD;
  b.addInternalFile("|MVCHARTAB", builder::WriteCharTable(chars));
  Title* t = TitleOpen(Build(b, dir.path()).string());
  ASSERT_NE(t, nullptr);

  // TitleGetInfo returns the table's address as an integer. The second call must give the same
  // address, which shows the table is kept and not loaded again.
  auto* table = reinterpret_cast<const WordBreakerTable*>(TitleGetInfo(t, TI_BREAKERS, 0, nullptr));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(reinterpret_cast<const WordBreakerTable*>(TitleGetInfo(t, TI_BREAKERS, 0, nullptr)), table);
  EXPECT_EQ(table->entries[2].breaker, &FBreakDate);
  EXPECT_EQ(table->entries[0].charTable->cls['-'], CC_WORD);
  ASSERT_NE(table->entries[0].stopList, nullptr);
  EXPECT_TRUE(table->entries[0].stopList->contains("the"));

  auto* ops = reinterpret_cast<const OpTable*>(TitleGetInfo(t, TI_OPERATORS, 0, nullptr));
  ASSERT_NE(ops, nullptr);
  EXPECT_EQ(TitleGetInfo(t, TI_OPERATOR_COUNT, 0, nullptr), 2);
  char buf[16] = {};
  // The argument holds the operator's index in the high 16 bits and the buffer size in the low 16.
  // Here that is index 1 with 16 bytes, and the result 6 is the length of "2 ODER", the code and
  // the name.
  EXPECT_EQ(TitleGetInfo(t, TI_OPERATOR_TEXT, (1 << 16) | sizeof buf, buf), 6);
  EXPECT_STREQ(buf, "2 ODER");
  // Index 0 with a 4-byte buffer leaves room for three characters and the terminator. The result
  // is still 5, the full length of "3 UND", so a caller can tell that the text was cut.
  EXPECT_EQ(TitleGetInfo(t, TI_OPERATOR_TEXT, 0x00000004, buf), 5);
  EXPECT_STREQ(buf, "3 U");  // cut to the buffer
  // There are only operators 0 and 1, so index 2 gives -1.
  EXPECT_EQ(TitleGetInfo(t, TI_OPERATOR_TEXT, 2 << 16 | 16, buf), -1);

  // The tables parse a query as the title reads it.
  QueryParams p;
  const std::string q = "the co-op und harbour";
  // The parameters point into q, so q has to outlive the ParseQuery call.
  p.text = q.data();
  p.length = q.size();
  p.breakers = table;
  p.operators = ops;
  Status e;
  auto parsed = ParseQuery(p, e);
  ASSERT_NE(parsed, nullptr) << e.code;
  // All three tables show in the result: the stop list drops "the", the character table keeps
  // "co-op" whole, and the operator table turns "und" into AND.
  EXPECT_EQ(DescribeQuery(*parsed), "(co-op AND harbour)");
  TitleClose(t);
}

TEST(TitleTables, UnknownBreakerOrDamagedStopListGivesNoTable) {
  TempDir dir;
  for (auto [name, stop] : {std::pair{"FBreakRunes", ""}, std::pair{"FBreakWords", "|BADSTOP"}}) {
    builder::TitleSetBuilder b("T.M14");
    // Entry 0 is valid in both cases, so the test shows that one bad record costs the title its
    // whole table, not just that entry.
    b.addBreaker(0, "FBreakWords", "");
    b.addBreaker(1, name, stop);
    // Added in both rounds, but only the second breaker record refers to it.
    b.addInternalFile("|BADSTOP", {0x22, 0x22, 6, 0});
    Title* t = TitleOpen(Build(b, dir.path()).string());
    ASSERT_NE(t, nullptr);
    // Zero is the null table pointer. The title itself still opens, and its operators remain
    // available.
    EXPECT_EQ(TitleGetInfo(t, TI_BREAKERS, 0, nullptr), 0) << name;
    // Without "|MVOPTAB" the built-in operators apply.
    EXPECT_EQ(TitleGetInfo(t, TI_OPERATOR_COUNT, 0, nullptr), 7);
    TitleClose(t);
  }
  EXPECT_EQ(TitleWordBreakers(nullptr), nullptr);
  EXPECT_EQ(TitleOperators(nullptr), nullptr);
}

TEST(TitleTables, FromTitleSource) {
  TempDir dir;
  builder::TitleSetBuilder b("SRC.M14");
  // The context refers to b, so reading the source adds the breaker, stop list and operators
  // straight to the builder that Build uses below.
  builder::SourceContext ctx{b, dir.path(), {}};
  ASSERT_TRUE(builder::ReadTitleSource("breaker 0 FBreakWords |MVSTOP\n"
                                       "stop-list |MVSTOP The OF and\n"
                                       "operators |MVOPTAB UND=3 ODER=2 NAHE=6\n",
                                       ctx)
                  .ok());
  Title* t = TitleOpen(Build(b, dir.path()).string());
  ASSERT_NE(t, nullptr);
  const WordBreakerTable* table = TitleWordBreakers(t);
  ASSERT_NE(table, nullptr);
  ASSERT_NE(table->entries[0].stopList, nullptr);
  EXPECT_EQ(table->entries[0].stopList->wordCount(), 3u);
  // The source spells it "OF"; the stored stop word is in small letters.
  EXPECT_TRUE(table->entries[0].stopList->contains("of"));
  // The title's three operators replace the built-in seven and are not added to them.
  EXPECT_EQ(TitleGetInfo(t, TI_OPERATOR_COUNT, 0, nullptr), 3);
  TitleClose(t);

  // The bad lines are an operator without "=", one without a name, one whose code 70000 does not
  // fit in 16 bits, and a stop list without words.
  for (const char* bad : {"operators |MVOPTAB UND", "operators |MVOPTAB =3", "operators |MVOPTAB A=70000",
                          "stop-list |MVSTOP"}) {
    builder::TitleSetBuilder other("X.M14");
    builder::SourceContext c{other, dir.path(), {}};
    EXPECT_FALSE(builder::ReadTitleSource(bad, c).ok()) << bad;
  }
}

// Runs each test once per golden set, with the set's name as the parameter. SetUp reads the
// expected values from the JSON file and opens the matching title.
class GoldenTitle : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    std::ifstream in(std::string(TOMEBOX_GOLDEN_DIR) + "/expected.json");
    std::stringstream ss;
    ss << in.rdbuf();
    doc_ = test::JsonReader(ss.str()).parse();
    // Points into doc_, so doc_ must not be parsed again or changed while set_ is in use.
    set_ = &doc_["title_sets"][GetParam()];
    const std::string path = std::string(TOMEBOX_GOLDEN_DIR) + "/" + GetParam() + "/" + (*set_)["title_file"].str;
    title_ = TitleOpen(path);
    ASSERT_NE(title_, nullptr) << path;
    // The table is owned by the title and must not be used after TearDown closes it.
    breakers_ = TitleWordBreakers(title_);
    ASSERT_NE(breakers_, nullptr);
  }
  void TearDown() override { TitleClose(title_); }

  test::JsonValue doc_;
  const test::JsonValue* set_ = nullptr;
  Title* title_ = nullptr;
  const WordBreakerTable* breakers_ = nullptr;
};

TEST_P(GoldenTitle, StopListMatches) {
  const auto& words = (*set_)["stop_words"];
  const StopList* stop = breakers_->entries[0].stopList;
  // A set without stop words must have no stop list at all, rather than an empty one.
  if (words.size() == 0) {
    EXPECT_EQ(stop, nullptr);
    return;
  }
  ASSERT_NE(stop, nullptr);
  EXPECT_EQ(stop->wordCount(), words.size());
  // The expected words are UTF-8 while the title's tables use code page 1252, so they are
  // converted before the lookup. With the equal count above, this also rules out extra words.
  for (const auto& w : words.items) EXPECT_TRUE(stop->contains(Utf8ToCp1252(w.str))) << w.str;
}

// Breaking every topic's plain text yields the index's terms with their occurrence counts.
// Plain text drops a soft hyphen that the indexed text kept as a separator, so "extra-" and
// "ordinary" read as one word there; that one word is set aside.
TEST_P(GoldenTitle, BreakingThePlainTextGivesTheIndexTerms) {
  std::map<std::string, int64_t> expected;
  // Counts are added up because the same term may appear in more than one index entry.
  for (const auto& entry : (*set_)["index_terms"].items) expected[Utf8ToCp1252(entry[0].str)] += entry[3].integer();
  std::map<std::string, int64_t> got;
  BreakParams p;
  p.charTable = breakers_->entries[0].charTable;
  p.stopList = breakers_->entries[0].stopList;
  p.callback = [&](std::string_view, std::string_view term, uint32_t) {
    // The term arrives as a view, so it is copied into a string to serve as a key that lasts
    // beyond the callback.
    ++got[std::string(term)];
    return 0;
  };
  // The two regions of a topic are broken separately, so no word can run from one into the other.
  for (const auto& topic : (*set_)["topics"].items)
    for (const char* region : {"plain_text_nsr", "plain_text_sr"})
      ASSERT_EQ(BreakText(breakers_->entries[0].breaker, Utf8ToCp1252(topic[region].str), p), 0);
  int joined = 0;
  if (auto it = got.find("extraordinary"); it != got.end()) {
    // Moves the joined word's count to its two halves: if it was read twice, it is erased and
    // "extra" and "ordinary" each gain 2.
    joined = int(it->second);
    got.erase(it);
    got["extra"] += joined;
    got["ordinary"] += joined;
  }
  // The exception must really occur in each set; otherwise the special handling above would no
  // longer be needed.
  EXPECT_GT(joined, 0);
  // Comparing whole maps catches missing terms, additional terms and wrong counts alike.
  EXPECT_EQ(got, expected);
}

TEST_P(GoldenTitle, GoldenQueriesParse) {
  const OpTable* ops = TitleOperators(title_);
  ASSERT_NE(ops, nullptr);
  std::set<std::string> indexTerms;
  for (const auto& entry : (*set_)["index_terms"].items) indexTerms.insert(Utf8ToCp1252(entry[0].str));
  for (const auto& query : (*set_)["queries"].items) {
    const std::string text = Utf8ToCp1252(query["query"].str);
    QueryParams p;
    p.text = text.data();
    p.length = text.size();
    p.breakers = breakers_;
    p.operators = ops;
    p.nearDistance = uint16_t(query["near_distance"].integer());
    Status e;
    auto q = ParseQuery(p, e);
    // For a query that should fail, the parser must return null and the exact error code; there is
    // no tree to look at, so the loop moves on.
    if (query.has("error")) {
      EXPECT_EQ(q, nullptr) << text;
      EXPECT_EQ(e.code, query["error"].integer()) << text;
      continue;
    }
    ASSERT_NE(q, nullptr) << text << " error " << e.code;
    // Every plain term of a query with hits is a term of the index.
    if (query["topics"].size() == 0) continue;
    // Walks the flat node table rather than the tree. Only plain terms are looked up, because a
    // pattern or range need not itself be a word of the index.
    for (const QueryNode& n : q->nodes)
      if (n.kind == NodeKind::Term && n.termKind == TermKind::Plain) {
        EXPECT_TRUE(indexTerms.count(q->words[size_t(n.word)].term)) << text << ": " << q->words[size_t(n.word)].term;
      }
  }
}

INSTANTIATE_TEST_SUITE_P(Sets, GoldenTitle, ::testing::Values("letters1", "letters2"));

}  // namespace
}  // namespace tb::fts
