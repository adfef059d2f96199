// "|MVCHARTAB" loading; a table that loads then breaks its own bytes as text.

#include <cstddef>
#include <cstdint>
#include <span>

#include "fts/breaker.h"
#include "fts/char_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto table = tb::fts::LoadCharTable(std::span<const uint8_t>(data, size));
  if (!table) return 0;
  tb::fts::BreakParams p;
  p.charTable = &table.value();
  p.flags = tb::fts::kBreakAllowWildcards;
  p.callback = [](std::string_view, std::string_view, uint32_t) { return 0; };
  tb::fts::BreakText(tb::fts::FBreakWords, std::string_view(reinterpret_cast<const char*>(data), size), p);
  return 0;
}
