#pragma once
// Character maps for sorting keys of B-tree key types i and P: the collation weight of every
// byte and the ligature list of a character table. The full-text layer owns the character-table
// format; it supplies the built-in map and the decoder through RegisterCharMapCodec (called from
// the engine's module list), so the title core does not depend on it.

#include <cstdint>
#include <span>

#include "common/status.h"
#include "container/btree.h"

namespace tb {

struct CharMapCodec {
  const fs::CharMapTable* builtIn = nullptr;
  Result<fs::CharMapTable> (*decode)(std::span<const uint8_t> bytes) = nullptr;
};
void RegisterCharMapCodec(CharMapCodec codec);

// The map of the built-in character table, used when a title has none of its own.
const fs::CharMapTable& BuiltInCharMapTable();
// The map of a character-table subfile's bytes; its decoding errors when damaged.
Result<fs::CharMapTable> DecodeCharMapTable(std::span<const uint8_t> bytes);

}  // namespace tb
