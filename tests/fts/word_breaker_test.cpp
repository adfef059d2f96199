/*
 * Checks the word breakers, which cut text into words and numbers and report each with its raw
 * form, its normalized term and its offset. A word may be spread over several calls, because the
 * BreakerBuffer keeps the unfinished part until a separator or the closing null call ends it. A
 * stop list filters the normalized words before any stemming, and a nonzero callback result ends
 * the run.
 */
#include <gtest/gtest.h>

#include "fts/breaker.h"
#include "fts/fts_error.h"
#include "fts/stop_list.h"
#include "fts_test_util.h"

namespace tb::fts {
namespace {

using testing::BreakAll;
using V = std::vector<std::string>;

// In the expected entries ">term" is left out when the term equals the raw text.
struct BreakCase {
  const char* text;
  uint32_t flags;
  V expected;
};

TEST(WordBreaker, BreaksWordsNumbersJoinsAndLigatures) {
  // Letters such as e and C are written as \x65 and \x43 after a hex escape, since the compiler
  // would otherwise read them as further hex digits.
  const BreakCase cases[] = {
      {"Don't stop", 0, {"Don't>dont@0", "stop@6"}},
      {"1,250.50, next", 0, {"1,250.50>1250.50@0", "next@10"}},
      {"in 1863. Then", 0, {"in@0", "1863@3", "Then>then@9"}},
      {"Stra\xDF\x65 \x8Cuvre", 0, {"Stra\xDF\x65>strasse@0", "\x8Cuvre>oeuvre@7"}},
      {"\xC9\x43OLE \xC6sir", 0, {"\xC9\x43OLE>ecole@0", "\xC6sir>aesir@6"}},
      {"e.g. a\xD7\x62", 0, {"e@0", "g@2", "a@5", "b@7"}},
      {"abc123 123abc", 0, {"abc123@0", "123abc@7"}},
      {"12'b", 0, {"12@0", "b@3"}},
      {"3.5. and 7,,", 0, {"3.5@0", "and@5", "7@9"}},
      {"a\x01. b", 0, {"a\\x01.@0", "b@4"}},
      {"civ* ab?d", kBreakAllowWildcards, {"civ*@0", "ab?d@5"}},
      {"civ* ab?d", 0, {"civ@0", "ab@5", "d@8"}},
      {"  \t,. '", 0, {}},
  };
  for (const BreakCase& c : cases)
    EXPECT_EQ(BreakAll(FBreakWords, c.text, c.flags), c.expected) << c.text;
}

TEST(WordBreaker, DecimalCharacterStaysOnlyBeforeADigit) {
  // A copy is changed, so the shared default table keeps its comma class for other tests. The
  // quick table is rebuilt after the entry changes.
  CharTable t = DefaultCharTable();
  t.entries[','].cls = CC_NUM_DECIMAL;
  t.buildQuickTable();
  EXPECT_EQ(BreakAll(FBreakWords, "3,5 7,a 9,", 0, nullptr, &t), (V{"3,5>35@0", "7@4", "a@6", "9@8"}));
}

TEST(WordBreaker, WordContinuesAcrossCalls) {
  V out;
  BreakParams p;
  p.charTable = &DefaultCharTable();
  p.callback = [&](std::string_view raw, std::string_view term, uint32_t offset) {
    out.push_back(std::string(raw) + ">" + std::string(term) + "@" + std::to_string(offset));
    return 0;
  };
  BreakerBuffer b;
  const char* pieces[] = {"Stra", "\xDF\x65 wo", "rd 1,2", "00"};
  uint32_t base = 0;
  for (const char* piece : pieces) {
    // Unlike the number breaker's test, the base moves with each piece. "word" starts in the
    // second piece, at 4 + 3 = 7, and keeps that offset though it ends in the third.
    p.baseOffset = base;
    ASSERT_EQ(FBreakWords(b, reinterpret_cast<const uint8_t*>(piece), strlen(piece), p), 0);
    base += uint32_t(strlen(piece));
  }
  EXPECT_EQ(out, (V{"Stra\xDF\x65>strasse@0", "word>word@7"}));
  // The number could still grow, so it is held back until this closing call.
  ASSERT_EQ(FBreakWords(b, nullptr, 0, p), 0);
  EXPECT_EQ(out.back(), "1,200>1200@12");
  EXPECT_EQ(b.state, 0);
}

TEST(WordBreaker, LimitsAndCallbackResult) {
  EXPECT_EQ(BreakAll(FBreakWords, std::string(254, 'a')).size(), 1u);
  EXPECT_EQ(BreakAll(FBreakWords, std::string(255, 'a')), (V{"error 2006"}));
  // Each ligature doubles in the normalized form, which must still fit its length byte.
  EXPECT_EQ(BreakAll(FBreakWords, std::string(128, '\xDF')), (V{"error 2006"}));

  BreakParams p;
  p.charTable = &DefaultCharTable();
  int calls = 0;
  // The second call answers 77, which BreakText returns unchanged without reporting "three".
  p.callback = [&](std::string_view, std::string_view, uint32_t) { return ++calls == 2 ? 77 : 0; };
  EXPECT_EQ(BreakText(FBreakWords, "one two three", p), 77);
  EXPECT_EQ(calls, 2);
  p.charTable = nullptr;
  EXPECT_EQ(BreakText(FBreakWords, "one", p), ERR_BAD_ARGUMENT);
}

TEST(WordBreaker, StopWordsAreDroppedBeforeStemming) {
  StopList stop;
  ASSERT_EQ(stop.add("the"), 0);
  ASSERT_EQ(stop.add("caress"), 0);
  EXPECT_EQ(BreakAll(FBreakWords, "The caress", 0, &stop), (V{}));
  // "caresses" survives although its stem is on the stop list, because the list sees the unstemmed
  // word. Dropped words still count in the offsets.
  EXPECT_EQ(BreakAll(FBreakAndStemWords, "The caresses of caress ponies", 0, &stop),
            (V{"caresses>caress@4", "of@13", "ponies>poni@23"}));
}

}  // namespace
}  // namespace tb::fts
