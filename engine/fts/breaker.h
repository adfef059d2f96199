#pragma once
// The breaker call: turns text into index terms, the same way at indexing and at query time.
//
// A breaker is fed text in pieces; a word still open at the end of a piece stays in the
// caller's BreakerBuffer so that it can continue in the next piece, and the call with a null
// text pointer flushes it. For every term the callback receives the raw word, the normalized
// word (the index term) and the offset of its first character plus the base offset; a nonzero
// callback result stops breaking and is returned.
//
// Typed terms (FBreakNumber/Date/Time/Epoch) sort correctly as byte strings:
//   0x01, type code (1 date, 2 epoch, 3 time, 4 number), sign ('1' negative, '2' otherwise),
//   3-digit exponent, significant digits without trailing '0'. Negative values have every
//   exponent and digit character d replaced by 9 - d.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "fts/char_table.h"

namespace tb::fts {

class StopList;

// Longest raw word (and longest collected typed-field text) a buffer holds.
inline constexpr size_t kMaxWordLength = 254;

struct BreakerBuffer {
  std::string norm;  // normalized word so far
  std::string raw;   // raw word so far; typed breakers collect their text here
  uint32_t offset = 0;
  uint8_t state = 0;  // 0 idle, 1 inside a word, 2 inside a number
  bool join = false;  // the previous character was CC_JOIN
  // Trailing characters that end-of-number trimming may drop: classes 4, 5, 8 (raw) and
  // class 5 (normalized); lastDecimal: the last raw character was CC_NUM_DECIMAL.
  uint16_t trailRaw = 0;
  uint16_t trailNorm = 0;
  bool lastDecimal = false;

  void reset() { *this = BreakerBuffer(); }
};

using WordCallback = std::function<int(std::string_view raw, std::string_view term, uint32_t offset)>;

inline constexpr uint32_t kBreakAllowWildcards = 0x1;

struct BreakParams {
  uint32_t baseOffset = 0;
  WordCallback callback;
  const StopList* stopList = nullptr;
  const CharTable* charTable = nullptr;
  uint32_t flags = 0;
};

// text == nullptr means end of input.
using BreakerFn = int (*)(BreakerBuffer& buffer, const uint8_t* text, size_t length, const BreakParams& params);

int FBreakWords(BreakerBuffer& buffer, const uint8_t* text, size_t length, const BreakParams& params);
int FBreakAndStemWords(BreakerBuffer& buffer, const uint8_t* text, size_t length, const BreakParams& params);
int FBreakNumber(BreakerBuffer& buffer, const uint8_t* text, size_t length, const BreakParams& params);
int FBreakDate(BreakerBuffer& buffer, const uint8_t* text, size_t length, const BreakParams& params);
int FBreakTime(BreakerBuffer& buffer, const uint8_t* text, size_t length, const BreakParams& params);
int FBreakEpoch(BreakerBuffer& buffer, const uint8_t* text, size_t length, const BreakParams& params);

// Convenience: breaks a whole text (one piece, then the flush).
inline int BreakText(BreakerFn fn, std::string_view text, const BreakParams& params) {
  BreakerBuffer buffer;
  int rc = fn(buffer, reinterpret_cast<const uint8_t*>(text.data()), text.size(), params);
  if (rc) return rc;
  return fn(buffer, nullptr, 0, params);
}

}  // namespace tb::fts
