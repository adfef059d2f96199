// ParseQuery over arbitrary text with every built-in breaker; the first byte picks the flags.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fts/breaker_table.h"
#include "fts/query.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const auto breakers = [] {
    tb::fts::TitleTableSource s;
    s.breakerRecords = {"0 0 FBreakWords  ", "1 0 FBreakAndStemWords  ", "2 0 FBreakDate  ",
                        "3 0 FBreakTime  ",  "4 0 FBreakNumber  ",        "5 0 FBreakEpoch  "};
    return std::move(tb::fts::LoadBreakerTable(s).value());
  }();
  tb::fts::QueryParams p;
  // Bits 0 and 1 set the flags and the upper six give a distance of 0 to 63: 0x0B sets both flags
  // and a distance of 2.
  p.flags = uint16_t((data[0] & 1) | ((data[0] & 2) ? tb::fts::kQueryPlainText : 0));
  p.nearDistance = uint16_t(data[0] >> 2);
  // The text has no terminator, so the length bounds it; a one-byte input gives an empty query.
  p.text = reinterpret_cast<const char*>(data + 1);
  p.length = size - 1;
  p.breakers = breakers.get();
  tb::Status e;
  auto q = tb::fts::ParseQuery(p, e);
  if (q) {
    // A parsed query must stay within the node limit and have a root index that is not negative.
    if (q->nodes.size() > tb::fts::kMaxQueryNodes || q->root < 0) std::abort();
    (void)tb::fts::DescribeQuery(*q);
  } else if (e.code == 0) {
    std::abort();  // a failure must say why
  }
  return 0;
}
