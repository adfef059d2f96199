#include "title/char_map_table.h"

#include <string>

#include "common/byte_cursor.h"

namespace tb {
namespace {

constexpr uint16_t kBadFormat = 2007;

constexpr fs::CharMapTable::Ligature kBuiltInLigatures[] = {
    {0xC6, 'a', 'e'}, {0xE6, 'a', 'e'}, {0xDF, 's', 's'}, {0x9C, 'o', 'e'}, {0x8C, 'o', 'e'}};

// The letter each accented or upper-case letter of the built-in table sorts as (0: none).
uint8_t BuiltInNormalised(int c) {
  if (c >= 'a' && c <= 'z') return uint8_t(c);
  if (c >= 'A' && c <= 'Z') return uint8_t(c - 'A' + 'a');
  auto in = [c](int lo, int hi) { return c >= lo && c <= hi; };
  if (in(0xC0, 0xC6) || in(0xE0, 0xE6)) return 'a';
  if (c == 0xC7 || c == 0xE7) return 'c';
  if (in(0xC8, 0xCB) || in(0xE8, 0xEB)) return 'e';
  if (in(0xCC, 0xCF) || in(0xEC, 0xEF)) return 'i';
  if (c == 0xD0) return 'd';
  if (c == 0xD1 || c == 0xF1) return 'n';
  if (in(0xD2, 0xD6) || c == 0xD8 || c == 0xF0 || in(0xF2, 0xF6) || c == 0xF8) return 'o';
  if (in(0xD9, 0xDC) || in(0xF9, 0xFC)) return 'u';
  if (c == 0xDD || c == 0xFD || c == 0xFF || c == 0x9F) return 'y';
  if (c == 0x8A || c == 0x9A || c == 0xDF) return 's';
  if (c == 0x8C || c == 0x9C) return 'o';
  return 0;
}

fs::CharMapTable MakeBuiltIn() {
  fs::CharMapTable t;
  for (int c = 0; c < 256; ++c) {
    uint16_t w = uint16_t(c);  // separators and marks sort below digits and letters
    if (c >= '0' && c <= '9') w = uint16_t(0x0460 + (c - '0') * 10);
    else if (uint8_t n = BuiltInNormalised(c)) w = uint16_t(0x04CE + (n - 'a') * 20);
    else if (c == 0xDE) w = 0x0442;
    else if (c == 0xFE) w = 0x044C;
    t.sortValue[c] = w;
  }
  t.ligatures.assign(std::begin(kBuiltInLigatures), std::end(kBuiltInLigatures));
  return t;
}

}  // namespace

const fs::CharMapTable& BuiltInCharMapTable() {
  static const fs::CharMapTable table = MakeBuiltIn();
  return table;
}

Result<fs::CharMapTable> DecodeCharMapTable(std::span<const uint8_t> bytes) {
  ByteCursor c(bytes);
  const uint16_t magic = c.u16();
  const uint16_t version = c.u16();
  const uint16_t dataSize = c.u16();
  c.skip(2);
  const uint16_t entries = c.u16();
  const uint16_t ligatures = c.u16();
  const uint16_t ligatureMode = c.u16();
  if (!c.ok() || magic != kCharTableMagic) return Corrupt(kBadFormat, "character table header");
  if (!c.seek(40) || !c.has(dataSize)) return Corrupt(kBadFormat, "character table data");
  ByteCursor data(c.bytes(dataSize));

  fs::CharMapTable t = BuiltInCharMapTable();
  const size_t entrySize = version > 8 ? 10 : 3;
  for (size_t i = 0; i < entries; ++i) {
    auto e = data.bytes(entrySize);
    if (!data.ok()) return Corrupt(kBadFormat, "character entry " + std::to_string(i));
    if (i < 256) t.sortValue[i] = entrySize == 10 ? uint16_t(e[2] | e[3] << 8) : e[1];
  }
  if (ligatureMode == 2) {
    t.ligatures.clear();
  } else if (ligatureMode != 1) {
    t.ligatures.clear();
    for (size_t i = 0; i < ligatures; ++i) {
      const uint8_t ch = data.u8(), first = data.u8(), second = data.u8();
      if (!data.ok()) return Corrupt(kBadFormat, "ligature entry " + std::to_string(i));
      t.ligatures.push_back({ch, first, second});
    }
  }
  return t;
}

}  // namespace tb
