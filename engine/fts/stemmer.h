#pragma once
// Suffix-stripping stemmer applied to normalized words (FBreakAndStemWords).
//
// A table of steps (1a, 1b, 1b-extra, 1c, 2, 3, 4, 5a, 5b). Within a step the rules are tried
// in order and the first whose suffix matches *and* whose condition holds is applied; a rule
// whose suffix matches but whose condition fails lets the later rules of the step be tried.
// Words of 3 characters or fewer, and words with characters other than a-z, '*' and '?', are
// left alone ('*' and '?' count as consonants).

#include <string>
#include <string_view>

namespace tb::fts {

std::string StemWord(std::string_view word);

}  // namespace tb::fts
