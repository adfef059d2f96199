#pragma once
// Builds a B-tree internal file from (key, record) pairs through the container's write half.

#include <cstdint>
#include <string>
#include <vector>

#include "common/status.h"
#include "container/btree.h"

namespace tb::builder {

struct BtreeEntry {
  std::string key;               // characters (no terminator), or 4 bytes for L keys (fs::BtKeyFromLong)
  std::vector<uint8_t> record;   // the record's stored bytes
};

struct BtreeSpec {
  std::string format;            // e.g. "z4", "L4", "Lz"
  uint16_t pageSize = 0;        // 0: 1024
  bool aligned = false;          // pages on 2048-byte boundaries in the title file
  std::string mapName;          // when set, also write the ordinal map under this name
};

// Creates subfile `name` in an open, writable container and inserts every entry.
// A duplicate key or a malformed record fails with the container's code.
Status WriteBtree(fs::Container* container, const std::string& name, const BtreeSpec& spec,
                  const std::vector<BtreeEntry>& entries);

// The ordinal map of a tree: u16 leaf count, then {i32 keys before, i16 leaf page} per leaf.
Result<std::vector<uint8_t>> BuildBtMap(fs::Btree* tree);

}  // namespace tb::builder
