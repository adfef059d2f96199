// The golden title sets' "|MVINDEX", made by an independent generator: header, codings and
// every entry (term, field, topic count, occurrence count) as expected.json lists them.

#include <gtest/gtest.h>

#include "common/cp1252.h"
#include "fts/index_file.h"
#include "fts/search_file.h"
#include "support/mini_json.h"

namespace tb {
namespace {

// The file is parsed once, on first use, and stays alive until the program ends, so the references
// into it that the tests hold remain valid.
const test::JsonValue& Sets() {
  static const test::JsonValue v = test::LoadJsonFile(std::string(TOMEBOX_GOLDEN_DIR) + "/expected.json");
  return v["title_sets"];
}

// Gives null when either step fails, opening the inner file or reading it as an index, so each
// test asserts the pointer before using it.
std::unique_ptr<fts::IndexFile> OpenGolden(const std::string& name) {
  const auto& t = Sets()[name];
  std::string path = std::string(TOMEBOX_GOLDEN_DIR) + "/" + name + "/" + t["title_file"].str;
  auto file = fts::OpenSearchFile(nullptr, path + "!", "|MVINDEX");
  if (!file.ok()) return nullptr;
  auto index = fts::IndexFile::Open(std::move(file).value());
  return index.ok() ? std::move(index).value() : nullptr;
}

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
  // The keys are strings because they are looked up as member names in the JSON; the same text
  // labels a failed check.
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
  // Entries are compared by position, so the index must yield them in exactly the order in which
  // expected.json lists them.
  Status s = index->forEachEntry([&](std::string_view term, uint32_t field, fts::Postings&& p) {
    // Stops a surplus entry before want is read past its end.
    if (i >= want.size()) return Fail(1, "more entries than expected");
    const auto& w = want[i++];
    size_t occurrences = 0;
    // One posting stands for one topic: two topics with 3 and 1 occurrences give a size of 2 and a
    // sum of 4.
    for (const auto& h : p) occurrences += h.occurrences.size();
    EXPECT_EQ(Cp1252ToUtf8(term), w[0].str);
    EXPECT_EQ(field, w[1].integer()) << w[0].str;
    EXPECT_EQ(p.size(), size_t(w[2].integer())) << w[0].str;
    EXPECT_EQ(occurrences, size_t(w[3].integer())) << w[0].str;
    return Status::Ok();
  });
  EXPECT_TRUE(s.ok()) << s.code << " " << s.where;
  // Catches an index with too few entries, which the check inside the callback cannot see.
  EXPECT_EQ(i, want.size());
}

// Every term is found again by a plain lookup through the internal level, with its field.
TEST_P(GoldenIndex, EveryTermIsFoundByLookup) {
  auto index = OpenGolden(GetParam());
  ASSERT_TRUE(index);
  const auto& want = Sets()[GetParam()]["index_terms"];
  for (size_t i = 0; i < want.size(); ++i) {
    const auto& w = want[i];
    // The JSON holds UTF-8 but the index is searched in code page 1252, so the term is converted
    // back first.
    fts::TermQuery q{fts::TermQuery::Kind::Plain, Utf8ToCp1252(w[0].str), "", uint32_t(w[1].integer())};
    size_t found = 0, topics = 0;
    Status s = index->lookup(q, {}, [&](auto, auto, fts::Postings&& p) {
      // Counts callbacks, not topics: a term with five topics must still arrive as one call with
      // five postings.
      ++found;
      topics = p.size();
      return Status::Ok();
    });
    ASSERT_TRUE(s.ok()) << w[0].str;
    EXPECT_EQ(found, 1u) << w[0].str;
    EXPECT_EQ(topics, size_t(w[2].integer())) << w[0].str;
  }
}

// Each name is both a key in expected.json and the folder that holds the title file.
INSTANTIATE_TEST_SUITE_P(Sets, GoldenIndex, ::testing::Values("letters1", "letters2"));

}  // namespace
}  // namespace tb
