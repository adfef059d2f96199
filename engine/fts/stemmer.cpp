/*
 * Reduces an English word to a stem by running it through a table of suffix steps. StemWord walks
 * kSteps from k1a; in each step the first rule whose suffix and condition both fit rewrites the
 * word and names the next step. If none fits, ApplyWordRules may adjust the word's ending and the
 * step's fallthrough is taken. The conditions rest on Measure, HasVowel and EndsCvc, which in turn
 * classify letters through IsConsonant.
 */
#include "fts/stemmer.h"

#include <algorithm>
#include <span>

namespace tb::fts {
namespace {

bool IsConsonant(std::string_view w, size_t i) {
  switch (w[i]) {
    case 'a': case 'e': case 'i': case 'o': case 'u': return false;
    // A 'y' is a consonant at the start or after a vowel, as in "toy", and a vowel after a
    // consonant, as in "sky"; the recursion settles runs of 'y'.
    case 'y': return i == 0 || !IsConsonant(w, i - 1);
    default: return true;
  }
}

// Number of vowel-consonant sequences after any leading consonants.
int Measure(std::string_view w) {
  size_t i = 0, n = w.size();
  while (i < n && IsConsonant(w, i)) ++i;
  int m = 0;
  while (i < n) {
    while (i < n && !IsConsonant(w, i)) ++i;
    // Closing vowels without a consonant after them do not count: "trouble" skips "tr", counts
    // "oubl" and stops at "e", giving 1.
    if (i == n) break;
    while (i < n && IsConsonant(w, i)) ++i;
    ++m;
  }
  return m;
}

bool HasVowel(std::string_view w) {
  for (size_t i = 0; i < w.size(); ++i)
    if (!IsConsonant(w, i)) return true;
  return false;
}

// Ends consonant-vowel-consonant, the last consonant not w, x or y.
bool EndsCvc(std::string_view w) {
  size_t n = w.size();
  if (n < 3) return false;
  if (!IsConsonant(w, n - 1) || IsConsonant(w, n - 2) || !IsConsonant(w, n - 3)) return false;
  char c = w[n - 1];
  return c != 'w' && c != 'x' && c != 'y';
}

bool EndsDoubleConsonant(std::string_view w) {
  size_t n = w.size();
  return n >= 2 && w[n - 1] == w[n - 2] && IsConsonant(w, n - 1);
}

// The values index kSteps, so both must keep the same order.
enum Step { k1a, k1b, k1bExtra, k1c, k2, k3, k4, k5a, k5b, kDone };

// Conditions are tested on the stem, the part before the suffix: kM0 wants a measure above 0, kM1
// above 1.
enum Cond { kAlways, kM0, kM1, kVowel, kStemST, kNotCvcM1, kMBeforeLL };

struct Rule {
  const char* suffix;
  const char* replacement;
  Cond cond;
  Step next;
};

bool Holds(Cond c, std::string_view stem) {
  switch (c) {
    case kAlways: return true;
    case kM0: return Measure(stem) > 0;
    case kM1: return Measure(stem) > 1;
    case kVowel: return HasVowel(stem);
    case kStemST: return Measure(stem) > 1 && !stem.empty() && (stem.back() == 's' || stem.back() == 't');
    case kNotCvcM1: return Measure(stem) == 1 && !EndsCvc(stem);
    case kMBeforeLL: return Measure(stem) > 1;
  }
  return false;
}

// Order matters: the rule that maps "ss" to itself keeps "glass" from losing its last letter to
// the "s" rule.
constexpr Rule k1aRules[] = {
    {"sses", "ss", kAlways, k1b}, {"ies", "i", kAlways, k1b}, {"ss", "ss", kAlways, k1b}, {"s", "", kAlways, k1b}};
// Only removing "ed" or "ing" leads to k1bExtra, which repairs the bare ending. In "feed" the stem
// "f" has measure 0, so "eed" fails, but "ed" then fits because "fe" has a vowel, giving "fe".
constexpr Rule k1bRules[] = {{"eed", "ee", kM0, k1c}, {"ed", "", kVowel, k1bExtra}, {"ing", "", kVowel, k1bExtra}};
constexpr Rule k1bExtraRules[] = {{"at", "ate", kAlways, k1c}, {"bl", "ble", kAlways, k1c}, {"iz", "ize", kAlways, k1c}};
constexpr Rule k1cRules[] = {{"y", "i", kVowel, k2}};
// A longer suffix must precede a shorter one it contains: with "ation" ahead of "ization",
// "organization" would become "organizate" instead of "organize".
constexpr Rule k2Rules[] = {
    {"ational", "ate", kM0, k3}, {"tional", "tion", kM0, k3}, {"enci", "ence", kM0, k3}, {"anci", "ance", kM0, k3},
    {"izer", "ize", kM0, k3},    {"abli", "able", kM0, k3},   {"alli", "al", kM0, k3},    {"entli", "ent", kM0, k3},
    {"eli", "e", kM0, k3},       {"ousli", "ous", kM0, k3},   {"ization", "ize", kM0, k3}, {"ation", "ate", kM0, k3},
    {"ator", "ate", kM0, k3},    {"alism", "al", kM0, k3},    {"iveness", "ive", kM0, k3}, {"fulness", "ful", kM0, k3},
    {"ousness", "ous", kM0, k3}, {"aliti", "al", kM0, k3},    {"iviti", "ive", kM0, k3},   {"biliti", "ble", kM0, k3}};
constexpr Rule k3Rules[] = {{"icate", "ic", kM0, k4}, {"ative", "", kM0, k4}, {"alize", "al", kM0, k4},
                            {"iciti", "ic", kM0, k4}, {"ical", "ic", kM0, k4}, {"ful", "", kM0, k4},
                            {"ness", "", kM0, k4}};
// A failed longer suffix lets a shorter one try. For "element", "ement" and "ment" leave stems of
// measure 1, but "ent" leaves "elem" with measure 2 and is removed.
constexpr Rule k4Rules[] = {
    {"al", "", kM1, k5a},   {"ance", "", kM1, k5a}, {"ence", "", kM1, k5a}, {"er", "", kM1, k5a},
    {"ic", "", kM1, k5a},   {"able", "", kM1, k5a}, {"ible", "", kM1, k5a}, {"ant", "", kM1, k5a},
    {"ement", "", kM1, k5a}, {"ment", "", kM1, k5a}, {"ent", "", kM1, k5a},  {"ion", "", kStemST, k5a},
    {"ou", "", kM1, k5a},   {"ism", "", kM1, k5a},  {"ate", "", kM1, k5a},  {"iti", "", kM1, k5a},
    {"ous", "", kM1, k5a},  {"ive", "", kM1, k5a},  {"ize", "", kM1, k5a}};
// Two rules with one suffix act as an "or": a final "e" goes when the stem's measure is above 1,
// or is 1 without a consonant-vowel-consonant ending. So "cease" becomes "ceas", while "rate"
// stays.
constexpr Rule k5aRules[] = {{"e", "", kM1, k5b}, {"e", "", kNotCvcM1, k5b}};
constexpr Rule k5bRules[] = {{"ll", "l", kMBeforeLL, kDone}};

struct StepDef {
  std::span<const Rule> rules;
  Step fallthrough;
};

const StepDef kSteps[] = {
    {k1aRules, k1b}, {k1bRules, k1c}, {k1bExtraRules, k1c}, {k1cRules, k2}, {k2Rules, k3},
    {k3Rules, k4},   {k4Rules, k5a},  {k5aRules, k5b},      {k5bRules, kDone},
};

bool EndsWith(std::string_view w, std::string_view s) { return w.size() >= s.size() && w.substr(w.size() - s.size()) == s; }

// Rules of step 1b-extra and 5b that look at the whole word rather than a suffix.
bool ApplyWordRules(Step step, std::string& w) {
  if (step == k1bExtra) {
    if (w.size() >= 3 && EndsDoubleConsonant(w)) {
      char c = w.back();
      // Undoubles "hopp" from "hopping" to "hop", but leaves endings such as "fall", "hiss" and
      // "fizz".
      if (c != 'l' && c != 's' && c != 'z') {
        w.pop_back();
        return true;
      }
    }
    // Puts back an "e" on short stems: "filing" was cut to "fil" and becomes "file".
    if (Measure(w) == 1 && EndsCvc(w)) {
      w.push_back('e');
      return true;
    }
  } else if (step == k5b) {
    // Measures the whole word, including the "ll", so it catches what the table rule misses: in
    // "controll" the stem "contro" has measure 1, but the word has 2 and becomes "control".
    if (Measure(w) > 1 && EndsWith(w, "ll")) {
      w.pop_back();
      return true;
    }
  }
  return false;
}

}  // namespace

std::string StemWord(std::string_view word) {
  std::string w(word);
  if (w.size() <= 3) return w;
  if (!std::all_of(w.begin(), w.end(), [](char c) { return (c >= 'a' && c <= 'z') || c == '*' || c == '?'; }))
    return w;

  Step step = k1a;
  // Ends because each rule and each fallthrough names a later step than its own.
  while (step != kDone) {
    const StepDef& def = kSteps[step];
    Step next = def.fallthrough;
    bool applied = false;
    for (const Rule& r : def.rules) {
      if (!EndsWith(w, r.suffix)) continue;
      std::string_view stem(w.data(), w.size() - std::char_traits<char>::length(r.suffix));
      if (!Holds(r.cond, stem)) continue;
      // `stem` is a view into `w`, so the new string is built in full before it replaces `w`.
      w = std::string(stem) + r.replacement;
      next = r.next;
      applied = true;
      break;
    }
    if (!applied) ApplyWordRules(step, w);
    step = next;
  }
  return w;
}

}  // namespace tb::fts
