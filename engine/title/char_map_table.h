#pragma once
// Character maps for sorting keys of B-tree key types i and P: the collation weight of every
// byte and the ligature list of a character table (the full-text layer reads those tables).

#include <cstdint>
#include <span>

#include "common/status.h"
#include "container/btree.h"
#include "fts/char_table.h"

namespace tb {

// The map of the built-in character table, used when a title has none of its own.
const fs::CharMapTable& BuiltInCharMapTable();
// The map of a character table.
fs::CharMapTable CharMapFromTable(const fts::CharTable& table);
// The map of a character-table subfile's bytes; its decoding errors when damaged.
Result<fs::CharMapTable> DecodeCharMapTable(std::span<const uint8_t> bytes);

}  // namespace tb
