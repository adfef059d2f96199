#include "fts/stemmer.h"

#include <gtest/gtest.h>

namespace tb::fts {
namespace {

TEST(Stemmer, StemsByTheRuleTable) {
  const std::pair<const char*, const char*> cases[] = {
      {"was", "was"},           {"has", "has"},         {"caresses", "caress"},  {"ponies", "poni"},
      {"cats", "cat"},          {"relational", "relat"}, {"generalization", "gener"},
      {"conditional", "condit"}, {"hopping", "hop"},    {"hoping", "hope"},      {"filing", "file"},
      {"agreed", "agre"},       {"happy", "happi"},     {"falling", "fall"},     {"controll", "control"},
      {"rate", "rate"},         {"bled", "bled"},       {"dont", "dont"},        {"don't", "don't"},
      {"caf\xE9s", "caf\xE9s"},  {"civ*", "civ*"},
      // A failing condition does not end the step: eed fails on "f", then ed applies.
      {"feed", "fe"},
      // ement and ment fail their condition; ent then applies.
      {"agreement", "agreem"},
  };
  for (auto [in, out] : cases) EXPECT_EQ(StemWord(in), out) << in;
}

}  // namespace
}  // namespace tb::fts
