// "|MVOPTAB" loading; a table that loads then parses a query whose words are its names.

#include <cstddef>
#include <cstdint>
#include <span>

#include "fts/breaker_table.h"
#include "fts/op_table.h"
#include "fts/query.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto ops = tb::fts::LoadOpTable(std::span<const uint8_t>(data, size));
  if (!ops) return 0;
  // Built by the first input whose table loads and kept for later runs, so the breakers stay the
  // same between inputs.
  static const auto breakers = [] {
    tb::fts::TitleTableSource s;
    s.breakerRecords = {"0 0 FBreakWords  ", "2 0 FBreakDate  "};
    return std::move(tb::fts::LoadBreakerTable(s).value());
  }();
  // For operators X and Y the query becomes "a X 2 b Y 2 b", which puts every loaded name between
  // two operands.
  std::string query = "a";
  for (const auto& op : ops->ops) query += " " + op.name + " 2 b";
  tb::fts::QueryParams p;
  p.text = query.data();
  p.length = query.size();
  p.breakers = breakers.get();
  p.operators = &ops.value();
  tb::Status e;
  tb::fts::ParseQuery(p, e);
  return 0;
}
