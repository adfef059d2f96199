#pragma once
// Helpers shared by the full-text tests: run a breaker and list what it produced.

#include <string>
#include <vector>

#include "fts/breaker.h"
#include "fts/query.h"

namespace tb::fts::testing {

// "raw>term@offset" per term (the raw part is left out when it equals the term), or "error N".
inline std::vector<std::string> BreakAll(BreakerFn fn, std::string_view text, uint32_t flags = 0,
                                         const StopList* stop = nullptr, const CharTable* table = nullptr) {
  std::vector<std::string> out;
  BreakParams p;
  p.charTable = table ? table : &DefaultCharTable();
  p.stopList = stop;
  p.flags = flags;
  p.callback = [&](std::string_view raw, std::string_view term, uint32_t offset) {
    std::string s = raw == term ? std::string() : std::string(raw) + ">";
    s += DescribeTerm(term) + "@" + std::to_string(offset);
    out.push_back(s);
    return 0;
  };
  if (int rc = BreakText(fn, text, p)) out.push_back("error " + std::to_string(rc));
  return out;
}

}  // namespace tb::fts::testing
