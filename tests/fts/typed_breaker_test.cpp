/*
 * Checks the breakers for numbers, epochs, dates and times, which turn a field's text into terms
 * whose plain string order is meant to follow the order of the values. Text is collected in a
 * BreakerBuffer over one or more calls, and a final call with a null pointer and zero length
 * converts it and reports each token to the callback. Errors in a value therefore surface at that
 * last call, while excess length is refused as the text arrives. BreakAll and TermOf hide this
 * sequence; the collecting test drives it by hand.
 */
#include <gtest/gtest.h>

#include "fts/breaker.h"
#include "fts/fts_error.h"
#include "fts/stop_list.h"
#include "fts/typed_term.h"
#include "fts_test_util.h"

namespace tb::fts {
namespace {

using testing::BreakAll;
using V = std::vector<std::string>;

// The index term of a one-token text.
std::string TermOf(BreakerFn fn, std::string_view text) {
  // Each token overwrites the last, so the text must hold just one. After an error the result may
  // be empty; the check is an EXPECT because a fatal assertion cannot be used in a function that
  // returns a value.
  std::string term;
  BreakParams p;
  p.callback = [&](std::string_view, std::string_view t, uint32_t) {
    term = t;
    return 0;
  };
  EXPECT_EQ(BreakText(fn, text, p), 0) << text;
  return term;
}

// An expected entry reads raw text, ">", term, "@", offset of the token in the text; a failure
// reads "error" and its code.
struct TypedCase {
  BreakerFn fn;
  const char* text;
  V expected;
};

// After the type prefix comes a sign digit, 2 for zero and above or 1 for negative, then three
// exponent digits biased by 500, then the significant digits. So 1,250.50 is 1.2505e3 and gives 2
// 503 12505. Dates and times store a count whose exponent is its number of digits: 1863 is day
// 680812, giving 2 506 680812. For negatives the exponent and digits are complemented to nine, so
// -5 turns 500 5 into 499 4.
TEST(TypedBreakers, WriteSortableTerms) {
  const TypedCase cases[] = {
      {FBreakNumber, "5", {"5>#4:25005@0"}},
      {FBreakNumber, "-5", {"-5>#4:14994@0"}},
      {FBreakNumber, "-0.5", {"-0.5>#4:15004@0"}},
      {FBreakNumber, "0", {"0>#4:20000@0"}},
      {FBreakNumber, "-0.000", {"-0.000>#4:20000@0"}},
      {FBreakNumber, "1,250.50", {"1,250.50>#4:250312505@0"}},
      {FBreakNumber, "+0.05", {"+0.05>#4:24985@0"}},
      {FBreakNumber, "1.5e3 2E-2", {"1.5e3>#4:250315@0", "2E-2>#4:24982@6"}},
      {FBreakNumber, "12x", {"error 2208"}},
      {FBreakNumber, "1e", {"error 2208"}},
      // A value without digits is zero, whatever its sign and exponent.
      {FBreakNumber, "- . E5 -.e-3 +", {"->#4:20000@0", ".>#4:20000@2", "E5>#4:20000@4", "-.e-3>#4:20000@7", "+>#4:20000@13"}},
      {FBreakNumber, "-E", {"error 2208"}},
      {FBreakNumber, "1e999", {"error 2209"}},
      {FBreakNumber, "1*", {"error 2215"}},
      {FBreakEpoch, "1", {"1>#2:25001@0"}},
      {FBreakEpoch, "100B 0", {"100B>#2:14978@0", "0>#2:20000@5"}},
      {FBreakEpoch, "B1", {"error 2208"}},
      {FBreakEpoch, "12a", {"error 2208"}},
      {FBreakDate, "1863", {"1863>#1:2506680812@0"}},
      {FBreakDate, "1863B", {"1863B>#1:1493319187@0"}},
      {FBreakDate, "1/1/0", {"1/1/0>#1:25011@0"}},
      {FBreakDate, "5/1863", {"error 2208"}},
      {FBreakDate, "x", {"error 2208"}},
      {FBreakDate, "2/30/1863", {"error 2209"}},
      {FBreakDate, "2/29/1900", {"error 2209"}},
      {FBreakDate, "13/1/1863", {"error 2209"}},
      {FBreakDate, "0/5/1863", {"error 2209"}},
      {FBreakDate, "0", {"error 2209"}},
      {FBreakDate, "11734884", {"error 2209"}},
      {FBreakTime, "1:30", {"1:30>#3:250654@0"}},
      {FBreakTime, "0:0", {"0:0>#3:20000\\x00@0"}},
      {FBreakTime, "12", {"error 2208"}},
      {FBreakTime, "1:2:3:4:5", {"error 2208"}},
  };
  for (const TypedCase& c : cases) EXPECT_EQ(BreakAll(c.fn, c.text), c.expected) << c.text;
}

TEST(TypedBreakers, DateArithmetic) {
  // A year alone counts to its end, a month with day 0 to the end of that month.
  EXPECT_EQ(TermOf(FBreakDate, "1863"), TermOf(FBreakDate, "12/31/1863"));
  // Day 0 is accepted only as this month-end form; month 0 is a range error in the table above.
  EXPECT_EQ(TermOf(FBreakDate, "5/0/1863"), TermOf(FBreakDate, "5/31/1863"));
  EXPECT_EQ(TermOf(FBreakDate, "1864"), TermOf(FBreakDate, "12:31:1864"));
  EXPECT_FALSE(TermOf(FBreakDate, "2/29/1864").empty());  // leap years: by 4, and by 400
  EXPECT_FALSE(TermOf(FBreakDate, "2/29/2000").empty());
  // Consecutive days follow each other across a month, a year and a century end.
  EXPECT_EQ(CountTerm(kTypeDate, false, 680812 + 1), TermOf(FBreakDate, "1/1/1864"));
  // These compare as plain strings, which works because the exponent digits come before the digits
  // of the count.
  EXPECT_LT(TermOf(FBreakDate, "12/31/1899"), TermOf(FBreakDate, "1/1/1900"));
  EXPECT_LT(TermOf(FBreakDate, "1/1/1863"), TermOf(FBreakDate, "1/2/1863"));
}

// The complement reverses the order of magnitudes below zero: -500 gives 1 497 4, -5 gives 1 499 4
// and -0.5 gives 1 500 4. All start with 1 and so stay below zero, 2 000 0.
TEST(TypedBreakers, NegativeValuesSortBelowZeroAndPositives) {
  const std::string zero = TermOf(FBreakNumber, "0");
  const std::string ordered[] = {TermOf(FBreakNumber, "-500"), TermOf(FBreakNumber, "-5"),
                                 TermOf(FBreakNumber, "-0.5"), zero, TermOf(FBreakNumber, "0.5"),
                                 TermOf(FBreakNumber, "5"), TermOf(FBreakNumber, "5.5"), TermOf(FBreakNumber, "50")};
  for (size_t i = 0; i + 1 < std::size(ordered); ++i)
    EXPECT_LT(ordered[i], ordered[i + 1]) << i;
  EXPECT_LT(TermOf(FBreakEpoch, "100B"), TermOf(FBreakEpoch, "1"));
  EXPECT_LT(TermOf(FBreakDate, "1863B"), TermOf(FBreakDate, "1863"));
  // Trailing zeros of a value do not change its term.
  EXPECT_EQ(TermOf(FBreakNumber, "-5.0"), TermOf(FBreakNumber, "-5"));
  EXPECT_NE(TermOf(FBreakNumber, "-5.9"), TermOf(FBreakNumber, "-5"));
}

TEST(TypedBreakers, CollectAcrossCallsAndResetAfterErrors) {
  V out;
  BreakParams p;
  // The base stays 10 for all calls. The second token starts at index 3 of the collected text,
  // hence 13, and its "4" from the next call joins the "3".
  p.baseOffset = 10;
  p.callback = [&](std::string_view raw, std::string_view, uint32_t offset) {
    out.push_back(std::string(raw) + "@" + std::to_string(offset));
    return 0;
  };
  BreakerBuffer b;
  ASSERT_EQ(FBreakNumber(b, reinterpret_cast<const uint8_t*>("12 3"), 4, p), 0);
  ASSERT_EQ(FBreakNumber(b, reinterpret_cast<const uint8_t*>("4"), 1, p), 0);
  EXPECT_TRUE(out.empty());  // nothing before the end of the text
  ASSERT_EQ(FBreakNumber(b, nullptr, 0, p), 0);
  EXPECT_EQ(out, (V{"12@10", "34@13"}));

  const std::string longText(253, '1');
  // 253 characters are still accepted; the next one exceeds the limit, and the error also empties
  // the buffer so that it can be used again.
  EXPECT_EQ(FBreakNumber(b, reinterpret_cast<const uint8_t*>(longText.data()), longText.size(), p), 0);
  EXPECT_EQ(FBreakNumber(b, reinterpret_cast<const uint8_t*>("1"), 1, p), ERR_WORD_TOO_LONG);
  EXPECT_TRUE(b.raw.empty());
  // Within the text limit but with more significant digits than a term can hold.
  EXPECT_EQ(BreakAll(FBreakEpoch, std::string(250, '7')), (std::vector<std::string>{"error 2006"}));
  EXPECT_EQ(BreakAll(FBreakEpoch, std::string(249, '7')).size(), 1u);
  // The impossible date is only collected here, so this call succeeds and the next one reports the
  // range error.
  EXPECT_EQ(FBreakDate(b, reinterpret_cast<const uint8_t*>("2/30/1863"), 9, p), 0);
  EXPECT_EQ(FBreakDate(b, nullptr, 0, p), ERR_FIELD_VALUE_RANGE);
  out.clear();
  EXPECT_EQ(FBreakDate(b, nullptr, 0, p), 0);  // the failed text is gone
  EXPECT_TRUE(out.empty());
}

TEST(TypedBreakers, StopListAppliesToTypedTerms) {
  StopList stop;
  // The list holds the finished term, not the text "1:30". An hour and a half is 5400 seconds, or
  // 540000 hundredths; 1:31 gives 546000 and passes.
  ASSERT_EQ(stop.add(CountTerm(kTypeTime, false, 540000)), 0);
  EXPECT_EQ(BreakAll(FBreakTime, "1:30 1:31", 0, &stop), (V{"1:31>#3:2506546@5"}));
}

}  // namespace
}  // namespace tb::fts
