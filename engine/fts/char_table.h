#pragma once
// Character table: class, normalized form and collation weight of every single-byte code,
// shared by word breaking, query parsing and plain-text copy.
//
// "|MVCHARTAB" internal file (little-endian):
//   offset size  meaning
//   0      2     magic 0x5555
//   2      2     version: > 8 -> 10-byte entries, <= 8 -> 3-byte entries
//   4      2     size of the data block at offset 40
//   6      2     not used
//   8      2     number of character entries
//   10     2     number of ligature entries
//   12     2     ligature mode: 1 built-in ligatures, 2 none, other: the file's own
//   14-39        not used
//   40     size  character entries, then ligature entries (3 bytes: character, first, second)
//
// 10-byte entry: class, special code, weight (u16), normalized char, display char, two further
// codes (kept, unused here), two reserved bytes. 3-byte entry: class, normalized char, unused.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "common/status.h"

namespace tb::fts {

enum CharClass : uint8_t {
  CC_SEPARATOR = 0,
  CC_WORD = 1,
  CC_NORMALIZE = 2,
  CC_DIGIT = 3,
  CC_NUM_GROUP = 4,
  CC_NUM_POINT = 5,
  CC_WORD_RAW = 6,
  CC_JOIN = 7,
  CC_NUM_DECIMAL = 8,
  CC_WILDCARD = 9,
};

struct CharEntry {
  uint8_t cls = CC_SEPARATOR;
  uint8_t special = 0;
  uint16_t weight = 0;
  uint8_t normalized = 0;
  uint8_t display = 0;
  uint8_t extra1 = 0;
  uint8_t extra2 = 0;
  uint16_t reserved = 0;
};

struct Ligature {
  uint8_t ch = 0, first = 0, second = 0;
};

struct CharTable {
  std::vector<CharEntry> entries;  // as many as the source declares
  std::vector<Ligature> ligatures;
  uint16_t ligatureMode = 1;
  // Quick table derived from `entries`: class and normalized character per code.
  std::array<uint8_t, 256> cls{};
  std::array<uint8_t, 256> norm{};

  // Rebuilds the quick table from `entries` (codes past the declared entries are separators).
  void buildQuickTable();
  // The ligature entry of `c`, or null.
  const Ligature* findLigature(uint8_t c) const;
  // Appends the normalized form of `c` (one character, two for a ligature) to `out`.
  template <typename Out>
  void appendNormalized(uint8_t c, Out& out) const {
    if (const Ligature* l = findLigature(c)) {
      out.push_back(char(norm[l->first]));
      out.push_back(char(norm[l->second]));
    } else {
      out.push_back(char(norm[c]));
    }
  }
};

// The five ligatures every table may fall back to (ligature mode 1).
std::span<const Ligature> BuiltinLigatures();

// The table used when a title has no "|MVCHARTAB".
const CharTable& DefaultCharTable();

// Decodes a "|MVCHARTAB" file. Errors: ERR_BAD_FORMAT (magic, entry sizes), ERR_READ (shorter
// than the declared data block).
Result<CharTable> LoadCharTable(std::span<const uint8_t> file);

}  // namespace tb::fts
