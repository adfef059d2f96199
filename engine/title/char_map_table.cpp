/*
 * Turns full-text character tables into the sort maps that B-tree keys use, either from the
 * built-in table or from a title's own bytes.
 */
#include "title/char_map_table.h"

namespace tb {

fs::CharMapTable CharMapFromTable(const fts::CharTable& table) {
  fs::CharMapTable map;
  // Codes past the declared entries keep the built-in weights, so that keys still sort.
  const fts::CharTable& builtIn = fts::DefaultCharTable();
  for (size_t c = 0; c < 256; ++c) {
    if (c < table.entries.size()) map.sortValue[c] = table.entries[c].weight;
    else if (c < builtIn.entries.size()) map.sortValue[c] = builtIn.entries[c].weight;
    // Display values have no built-in fallback: codes past the declared entries keep what the new
    // map started with.
    if (c < table.entries.size()) map.display[c] = table.entries[c].display;
  }
  for (const auto& l : table.ligatures) map.ligatures.push_back({l.ch, l.first, l.second});
  return map;
}

const fs::CharMapTable& BuiltInCharMapTable() {
  // Built on the first call and shared afterwards.
  static const fs::CharMapTable map = CharMapFromTable(fts::DefaultCharTable());
  return map;
}

Result<fs::CharMapTable> DecodeCharMapTable(std::span<const uint8_t> bytes) {
  auto table = fts::LoadCharTable(bytes);
  if (!table) return table.status();
  return CharMapFromTable(*table);
}

}  // namespace tb
