// The title's B-tree character maps, made from character tables (see title/char_map_table.h).

#include "fts/char_table.h"
#include "title/char_map_table.h"

namespace tb::fts {
namespace {

fs::CharMapTable CharMapFromTable(const CharTable& table) {
  fs::CharMapTable map;
  // Codes past the declared entries keep the built-in weights, so that keys still sort.
  const CharTable& builtIn = DefaultCharTable();
  for (size_t c = 0; c < 256; ++c) {
    if (c < table.entries.size()) map.sortValue[c] = table.entries[c].weight;
    else if (c < builtIn.entries.size()) map.sortValue[c] = builtIn.entries[c].weight;
    if (c < table.entries.size()) map.display[c] = table.entries[c].display;
  }
  for (const auto& l : table.ligatures) map.ligatures.push_back({l.ch, l.first, l.second});
  return map;
}

Result<fs::CharMapTable> DecodeCharMap(std::span<const uint8_t> bytes) {
  auto table = LoadCharTable(bytes);
  if (!table) return table.status();
  return CharMapFromTable(*table);
}

}  // namespace

void RegisterFtsCharMaps() {
  static const fs::CharMapTable builtIn = CharMapFromTable(DefaultCharTable());
  RegisterCharMapCodec({&builtIn, &DecodeCharMap});
}

}  // namespace tb::fts
