#include "title/context_hash.h"

#include <gtest/gtest.h>

namespace tb {
namespace {

TEST(ContextHash, KnownValues) {
  struct Case {
    const char* context;
    uint32_t hash;
  };
  const Case cases[] = {
      {"0x0000002A", 42},
      {"0x00ABCDEF", 0x00ABCDEF},
      {"0xabcdef12", 0xABCDEF12},
      {"", 1},
      {"1", 1},
      {"A", 17},
      {"a", 17},
      {"0", 10},
      {"!._", (11u * 43 + 12) * 43 + 13},
      {"CONTENTS", 636769674},   // from the independent title sets
      {"VOL1_tp_1", 1202525523},
  };
  for (const auto& c : cases) EXPECT_EQ(ContextHash(c.context), c.hash) << c.context;
  EXPECT_EQ(ContextHash("VOL1_TP_2"), ContextHash("vol1_tp_2"));
  // Bytes above 0x7F are signed: they subtract.
  EXPECT_EQ(ContextHash("\xE9"), uint32_t(int8_t(0xE9) - 48));
}

}  // namespace
}  // namespace tb
