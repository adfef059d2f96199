// FBreakNumber, FBreakEpoch, FBreakDate, FBreakTime: typed field text to sortable typed terms.
// The text is collected across calls and broken at the final flush.

#include <algorithm>
#include <cstdio>
#include <vector>

#include "fts/breaker.h"
#include "fts/fts_error.h"
#include "fts/stop_list.h"
#include "fts/typed_term.h"

namespace tb::fts {
namespace {

bool IsBlank(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

struct Token {
  std::string_view text;
  size_t position;
};

// A typed term, or an error code.
struct TermOrError {
  // Meaningful only when `error` is 0.
  std::string term;
  uint16_t error = 0;
};

using TokenParser = TermOrError (*)(std::string_view token);

// Significant digits of an integer run: leading zeros and ',' skipped.
std::string IntegerDigits(std::string_view s) {
  // "0,012,300" gives "12300". A run of zeros gives an empty string, which the callers treat as
  // the value zero.
  std::string d;
  for (char c : s) {
    if (c == ',') continue;
    if (c == '0' && d.empty()) continue;
    d.push_back(c);
  }
  return d;
}

// Reads the value as 0.DIGITS times ten to the power n, and stores n + 499 as the exponent.
// "1,234.50" has n = 4 and digits "12345", so its exponent is 503.
TermOrError ParseNumber(std::string_view t) {
  size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  size_t intStart = i;
  while (i < t.size() && (IsDigit(t[i]) || t[i] == ',')) ++i;
  std::string intDigits = IntegerDigits(t.substr(intStart, i - intStart));
  std::string_view fraction;
  if (i < t.size() && t[i] == '.') {
    size_t f = ++i;
    while (i < t.size() && IsDigit(t[i])) ++i;
    fraction = t.substr(f, i - f);
  }
  long written = 0;
  if (i < t.size() && (t[i] == 'E' || t[i] == 'e')) {
    ++i;
    bool expNegative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) expNegative = t[i++] == '-';
    size_t e = i;
    while (i < t.size() && IsDigit(t[i])) {
      if (written < 100000) written = written * 10 + (t[i] - '0');  // saturates: out of range anyway
      ++i;
    }
    // An exponent mark needs at least one digit after it: "5E" and "5E+" are refused.
    if (i == e) return {{}, ERR_BAD_FIELD_VALUE};
    if (expNegative) written = -written;
  }
  if (i != t.size()) return {{}, ERR_BAD_FIELD_VALUE};

  long n = long(intDigits.size());
  std::string digits = intDigits;
  if (intDigits.empty()) {
    // With no integer digits, zeros after the point lower n: "0.0025" has n = -2 and digits "25",
    // exponent 497.
    size_t zeros = 0;
    while (zeros < fraction.size() && fraction[zeros] == '0') ++zeros;
    n = -long(zeros);
    digits.append(fraction.substr(zeros));
  } else {
    digits.append(fraction);
  }
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  // Zero, and a value written without any digit ("-", ".", "E5"), whatever sign and exponent.
  if (digits.empty()) return {TypedTerm(kTypeNumber, false, 0, "0"), 0};
  // The term has room for three exponent digits. A value too small is an error just like one too
  // large; it is not rounded to zero.
  long exponent = n + written + 499;
  if (exponent < 0 || exponent > 999) return {{}, ERR_FIELD_VALUE_RANGE};
  return {TypedTerm(kTypeNumber, negative, int(exponent), digits), 0};
}

// Digits with an optional 'B'/'b' suffix (before the era). Returns the digit run's end.
bool SplitEraSuffix(std::string_view& t) {
  // Shortens the caller's view by the suffix and returns whether there was one; ParseEpoch and
  // ParseDate take that as the negative sign.
  if (!t.empty() && (t.back() == 'B' || t.back() == 'b')) {
    t.remove_suffix(1);
    return true;
  }
  return false;
}

TermOrError ParseEpoch(std::string_view t) {
  // Tested before the suffix is removed, so a lone "B" or a leading comma is refused.
  if (t.empty() || !IsDigit(t[0])) return {{}, ERR_BAD_FIELD_VALUE};
  bool negative = SplitEraSuffix(t);
  for (char c : t)
    if (!IsDigit(c) && c != ',') return {{}, ERR_BAD_FIELD_VALUE};
  std::string digits = IntegerDigits(t);
  // Zero has one form: "0B" gives the same term as "0".
  if (digits.empty()) return {TypedTerm(kTypeEpoch, false, 0, "0"), 0};
  // "500B" has three digits, so its exponent is 502 and its digits shrink to "5". The size must be
  // taken before trailing zeros are dropped, or 5 and 500 would be the same term.
  int exponent = int(digits.size()) + 499;
  while (digits.back() == '0') digits.pop_back();
  return {TypedTerm(kTypeEpoch, negative, exponent, digits), 0};
}

// Splits "a/b/c" (either of '/' and ':' between parts) into decimal numbers. Parts longer than
// nine digits saturate at 10^9 so that the arithmetic below cannot overflow.
bool SplitNumbers(std::string_view t, std::vector<uint64_t>& out) {
  out.clear();
  size_t i = 0;
  for (;;) {
    size_t start = i;
    uint64_t v = 0;
    while (i < t.size() && IsDigit(t[i])) {
      v = std::min<uint64_t>(v * 10 + uint64_t(t[i] - '0'), 1000000000ull);
      ++i;
    }
    // Each part needs a digit, so empty text, "1//2" and "1/" all fail here.
    if (i == start) return false;
    out.push_back(v);
    if (i == t.size()) return true;
    if (t[i] != '/' && t[i] != ':') return false;
    ++i;
  }
}

bool IsLeap(uint64_t y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }

// `month` must be 1 to 12, as it indexes the table; ParseDate checks that before calling.
uint64_t MonthLength(uint64_t month, uint64_t year) {
  static constexpr uint8_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

// Days of the years before and including Y, counted from year 0 in 400- and 100-year cycles.
uint64_t DaysThroughYear(int64_t y) {
  if (y < 0) return 0;
  uint64_t Y = uint64_t(y);
  // A century is counted as 36524 days, one short for the first, which holds leap year 0. The loop
  // gives that day back, as its k = 0 always counts as a leap year. For Y = 100: 36524 + 366 =
  // 36890, the same as 36525 days for years 0 to 99 plus 365 for year 100.
  uint64_t days = (Y / 400) * 146097 + ((Y % 400) / 100) * 36524;
  for (uint64_t k = 0; k <= Y % 100; ++k) days += IsLeap(k) ? 366 : 365;
  return days;
}

// Accepts a year alone or month/day/year, and turns it into a day count. "3/1/2000" is 1 + 31 + 29
// + 730485 (the days through 1999) = 730546.
TermOrError ParseDate(std::string_view t) {
  bool negative = SplitEraSuffix(t);
  std::vector<uint64_t> parts;
  if (!SplitNumbers(t, parts) || (parts.size() != 1 && parts.size() != 3)) return {{}, ERR_BAD_FIELD_VALUE};
  uint64_t month = 0, day = 0, year = parts.back();
  if (parts.size() == 3) {
    month = parts[0];
    day = parts[1];
  }
  // The order matters: month > 12 is refused before MonthLength could index past its table.
  if ((year == 0 && month == 0 && day == 0) || month > 12 || year > 11734883 || (day > 0 && month == 0) ||
      (month > 0 && day > MonthLength(month, year)))
    return {{}, ERR_FIELD_VALUE_RANGE};
  uint64_t count = day;
  if (month > 0) {
    // Day 0 stands for the whole month and counts to its end, so "2/0/2000" equals "2/29/2000".
    // Likewise, a year alone counts to the end of that year.
    uint64_t through = day == 0 ? month : month - 1;
    for (uint64_t m = 1; m <= through; ++m) count += MonthLength(m, year);
  }
  // Year 0 with a month passes -1, for which DaysThroughYear returns 0.
  count += DaysThroughYear(month > 0 ? int64_t(year) - 1 : int64_t(year));
  return {CountTerm(kTypeDate, negative, count), 0};
}

// Weights the parts as hours, minutes, seconds and hundredths: "1:30" is 360000 + 180000 = 540000.
// Parts are not limited to 59, so "0:90" gives the same term.
TermOrError ParseTime(std::string_view t) {
  std::vector<uint64_t> parts;
  if (!SplitNumbers(t, parts) || parts.size() < 2 || parts.size() > 4) return {{}, ERR_BAD_FIELD_VALUE};
  static constexpr uint64_t kScale[] = {360000, 6000, 100, 1};
  uint64_t value = 0;
  for (size_t i = 0; i < parts.size(); ++i) value += parts[i] * kScale[i];
  return {CountTerm(kTypeTime, false, value), 0};
}

// Non-null text is only collected, and a null `text` is the flush that produces the terms. Because
// pieces are joined first, a value split over two calls, "12" then "34", is read as 1234.
int BreakTyped(BreakerBuffer& b, const uint8_t* text, size_t length, const BreakParams& p, TokenParser parse) {
  if (!p.callback) return ERR_BAD_ARGUMENT;
  if (text) {
    // Only the first piece sets the offset; positions in later pieces follow from their place in
    // the joined text.
    if (b.raw.empty()) b.offset = p.baseOffset;
    // The collected text must stay under the raw-word limit.
    if (length >= kMaxWordLength - b.raw.size()) {
      // Drops what was collected, so the next field does not start with the remains of this one.
      b.reset();
      return ERR_WORD_TOO_LONG;
    }
    b.raw.append(reinterpret_cast<const char*>(text), length);
    return 0;
  }
  // The buffer is emptied before parsing, so it is ready for the next field however the flush
  // ends.
  std::string collected = std::move(b.raw);
  uint32_t base = b.offset;
  b.reset();
  // Checked over the whole text before any callback, so a wildcard in the last value also keeps
  // the earlier ones from being delivered.
  if (collected.find('*') != std::string::npos) return ERR_WILDCARD_IN_FIELD;
  size_t i = 0;
  while (i < collected.size()) {
    while (i < collected.size() && IsBlank(collected[i])) ++i;
    size_t start = i;
    while (i < collected.size() && !IsBlank(collected[i])) ++i;
    if (i == start) break;
    std::string_view token(collected.data() + start, i - start);
    TermOrError r = parse(token);
    // Stops at the first bad value; terms already passed to the callback are not taken back.
    if (r.error) return r.error;
    // Terms are stored behind a length byte; 250 significant digits and more do not fit.
    if (r.term.size() > 255) return ERR_WORD_TOO_LONG;
    // The stop list is asked for the encoded term, not for the text as written.
    if (p.stopList && IsStopWord(*p.stopList, r.term)) continue;
    // A non-zero result from the callback ends the flush and becomes the return value.
    if (int rc = p.callback(token, r.term, base + uint32_t(start))) return rc;
  }
  return 0;
}

}  // namespace

// After the 0x01 and type bytes come a sign, '1' for negative so that it sorts below '2', three
// exponent digits and the value's digits. 1234.5 ends in "250312345", and -1234.5 in "149687654".
// `exponent` must be 0 to 999 to fit its three places.
std::string TypedTerm(uint8_t type, bool negative, int exponent, std::string_view digits) {
  std::string s;
  s.push_back('\x01');
  s.push_back(char(type));
  s.push_back(negative ? '1' : '2');
  char e[4];
  std::snprintf(e, sizeof e, "%03d", exponent);
  std::string body = std::string(e, 3) + std::string(digits);
  // More negative values must sort lower: complement every digit.
  if (negative)
    for (char& c : body) c = char('9' - (c - '0'));
  return s + body;
}

std::string CountTerm(uint8_t type, bool negative, uint64_t count) {
  // The explicit length 6 keeps the trailing zero byte, which is part of this term; the sign is
  // ignored for a zero count.
  if (count == 0) return std::string("\x01", 1) + char(type) + std::string("20000\0", 6);
  std::string digits = std::to_string(count);
  // The base is 500 here, against 499 in ParseNumber and ParseEpoch. A count of 540000 gets
  // exponent 506 and digits "54".
  int exponent = 500 + int(digits.size());
  while (digits.back() == '0') digits.pop_back();
  return TypedTerm(type, negative, exponent, digits);
}

// This and the three breakers below differ only in the parser they pass; collecting, flushing and
// errors are the same for all four.
int FBreakNumber(BreakerBuffer& buffer, const uint8_t* text, size_t length, const BreakParams& params) {
  return BreakTyped(buffer, text, length, params, ParseNumber);
}
int FBreakEpoch(BreakerBuffer& buffer, const uint8_t* text, size_t length, const BreakParams& params) {
  return BreakTyped(buffer, text, length, params, ParseEpoch);
}
int FBreakDate(BreakerBuffer& buffer, const uint8_t* text, size_t length, const BreakParams& params) {
  return BreakTyped(buffer, text, length, params, ParseDate);
}
int FBreakTime(BreakerBuffer& buffer, const uint8_t* text, size_t length, const BreakParams& params) {
  return BreakTyped(buffer, text, length, params, ParseTime);
}

}  // namespace tb::fts
