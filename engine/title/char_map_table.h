#pragma once
// Character maps for sorting keys of B-tree key types i and P: a collation weight per byte and
// a ligature list, read from a subfile in the character-table format or built in.
//
// Character-table subfile (little-endian):
//   offset size  meaning
//   0      2     magic 0x5555
//   2      2     version; > 8: 10-byte entries, <= 8: 3-byte entries
//   4      2     size in bytes of the data block at offset 40
//   8      2     number of character entries
//   10     2     number of ligature entries
//   12     2     ligature mode: 1 built-in ligatures, 2 none, other: the file's
//   40     size  character entries, then ligature entries (character, first, second)
// 10-byte entry: class, special code, 16-bit collation weight, normalised character, copy
// character, two further codes, 2 reserved. 3-byte entry: class, normalised character, unused;
// its weight is the normalised character.

#include <cstdint>
#include <span>

#include "common/status.h"
#include "container/btree.h"

namespace tb {

constexpr uint16_t kCharTableMagic = 0x5555;

// The table used when a title has none of its own.
const fs::CharMapTable& BuiltInCharMapTable();
// Collation weights and ligatures of a character-table subfile; codes past the declared
// entries keep the built-in weights. Fails with ERR_BAD_FORMAT-style 2007 on damage.
Result<fs::CharMapTable> DecodeCharMapTable(std::span<const uint8_t> bytes);

}  // namespace tb
