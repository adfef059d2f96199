// FBreakWords and FBreakAndStemWords: text to words and numbers through the quick table.

#include "fts/breaker.h"
#include "fts/fts_error.h"
#include "fts/stemmer.h"
#include "fts/stop_list.h"

namespace tb::fts {
namespace {

enum State : uint8_t { kIdle = 0, kWord = 1, kNumber = 2 };

bool StartsToken(uint8_t cls) {
  return cls == CC_WORD || cls == CC_NORMALIZE || cls == CC_DIGIT || cls == CC_JOIN || cls == CC_WILDCARD;
}

// Closes the open token: trims a number's trailing group/point/decimal characters, drops stop
// words, stems when asked and hands the term to the callback.
int EndToken(BreakerBuffer& b, const BreakParams& p, bool stem) {
  if (b.state == kNumber) {
    b.raw.resize(b.raw.size() - b.trailRaw);
    b.norm.resize(b.norm.size() - b.trailNorm);
  }
  std::string raw = std::move(b.raw);
  std::string norm = std::move(b.norm);
  uint32_t offset = b.offset;
  b.reset();
  if (norm.empty()) return 0;
  if (p.stopList && IsStopWord(*p.stopList, norm)) return 0;
  if (stem) norm = StemWord(norm);
  return p.callback(raw, norm, offset);
}

int Break(BreakerBuffer& b, const uint8_t* text, size_t length, const BreakParams& p, bool stem) {
  if (!p.charTable || !p.callback) return ERR_BAD_ARGUMENT;
  const CharTable& t = *p.charTable;
  if (!text) return b.state == kIdle ? 0 : EndToken(b, p, stem);
  const bool wildcards = (p.flags & kBreakAllowWildcards) != 0;

  auto put = [&](std::string& s, char c, size_t limit) {
    if (s.size() >= limit) return false;
    s.push_back(c);
    return true;
  };
  // The normalized form may hold two characters per raw one but must fit its length byte.
  constexpr size_t kNormLimit = 255;
  auto both = [&](uint8_t ch) { return put(b.raw, char(ch), kMaxWordLength) && put(b.norm, char(ch), kNormLimit); };
  auto normalized = [&](uint8_t ch) {
    if (!put(b.raw, char(ch), kMaxWordLength)) return false;
    const size_t before = b.norm.size();
    t.appendNormalized(ch, b.norm);
    return b.norm.size() <= kNormLimit || (b.norm.resize(before), false);
  };
  auto fail = [&]() {
    b.reset();
    return int(ERR_WORD_TOO_LONG);
  };

  for (size_t i = 0; i < length; ++i) {
    const uint8_t ch = text[i];
    uint8_t cls = t.cls[ch];
    if (cls == CC_WILDCARD && !wildcards) cls = CC_SEPARATOR;

    for (bool again = true; again;) {
      again = false;
      if (b.state == kIdle) {
        if (!StartsToken(cls)) break;
        b.reset();
        b.offset = p.baseOffset + uint32_t(i);
        b.state = cls == CC_DIGIT ? kNumber : kWord;
      }
      if (b.join) {
        // The character after a joiner belongs to the word whatever its class.
        b.join = false;
        if (!both(ch)) return fail();
        continue;
      }
      if (b.state == kWord) {
        bool ok = true;
        switch (cls) {
          case CC_WORD:
          case CC_DIGIT:
          case CC_WILDCARD: ok = both(ch); break;
          case CC_NORMALIZE: ok = normalized(ch); break;
          case CC_WORD_RAW: ok = put(b.raw, char(ch), kMaxWordLength); break;
          case CC_JOIN:
            ok = both(ch);
            b.join = true;
            break;
          default:
            if (int rc = EndToken(b, p, stem)) return rc;
            break;
        }
        if (!ok) return fail();
        continue;
      }
      // Inside a number. A decimal character stays only when a digit follows it.
      if (b.lastDecimal && cls != CC_DIGIT) {
        if (int rc = EndToken(b, p, stem)) return rc;
        again = true;
        continue;
      }
      bool ok = true;
      switch (cls) {
        case CC_WORD:
        case CC_DIGIT:
        case CC_WILDCARD:
          ok = both(ch);
          b.trailRaw = b.trailNorm = 0;
          b.lastDecimal = false;
          break;
        case CC_NORMALIZE:
          ok = normalized(ch);
          b.trailRaw = b.trailNorm = 0;
          break;
        case CC_NUM_GROUP:
          ok = put(b.raw, char(ch), kMaxWordLength);
          ++b.trailRaw;
          break;
        case CC_NUM_POINT:
          ok = both(ch);
          ++b.trailRaw;
          ++b.trailNorm;
          break;
        case CC_NUM_DECIMAL:
          ok = put(b.raw, char(ch), kMaxWordLength);
          ++b.trailRaw;
          b.lastDecimal = true;
          break;
        default:
          // Separator, apostrophe or joiner: the number ends; a joiner may start a word.
          if (int rc = EndToken(b, p, stem)) return rc;
          again = true;
          break;
      }
      if (!ok) return fail();
    }
  }
  return 0;
}

}  // namespace

int FBreakWords(BreakerBuffer& buffer, const uint8_t* text, size_t length, const BreakParams& params) {
  return Break(buffer, text, length, params, false);
}

int FBreakAndStemWords(BreakerBuffer& buffer, const uint8_t* text, size_t length, const BreakParams& params) {
  return Break(buffer, text, length, params, true);
}

}  // namespace tb::fts
