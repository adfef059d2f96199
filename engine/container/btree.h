#pragma once
// B-tree internal files: the container directory, "|CONTEXT", "|TTLBTREE", keyword indexes.
// (Format tables at the top of btree.cpp.)

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "container/container_file.h"

namespace tb::fs {

struct Btree;
struct BtMap;

// What key types i and P need of a title's character map: the ligature list and a sort value
// per byte (low 12 bits compared). Built from "|FONT" by the title engine.
struct CharMapTable {
  struct Ligature {
    uint8_t ligature, first, second;
  };
  std::vector<Ligature> ligatures;
  uint16_t sortValue[256] = {};
  // The character a plain-text copy shows for each code (copying uses it; keys do not).
  std::array<uint8_t, 256> display = [] {
    std::array<uint8_t, 256> a{};
    for (size_t c = 0; c < a.size(); ++c) a[c] = uint8_t(c);
    return a;
  }();
};
// Table list handed to BtOpen, numbered from 1 as the title's faces are: table n is tables[n]
// and tables[0] is unused. Key type i takes its ligatures from table 1; key type P starts in
// table 1 and switches with byte 3 + n. Without tables, i uses no ligatures and P sorts by byte.
using CharMapTableList = std::vector<const CharMapTable*>;

struct BtPosition {
  int16_t page = -1;   // -1: no position
  int32_t index = 0;   // key index within the page
  int32_t offset = 0;  // byte offset of the entry within the page
};

struct BtCreateParams {
  std::string format;   // key type then record fields, e.g. "z4", "L4", "Lz"
  uint16_t pageSize = 0;  // 0: 1024
  int flags = 0;            // SF_ALIGNED for 2048-aligned pages
};

// Keys and records are passed as raw bytes as stored: a z/i/S/P key is its characters
// (without terminator), an L key its 4 little-endian bytes; a record is its stored bytes.
Btree* BtOpen(Container* container, std::string_view name, int flags, const CharMapTableList* tables = nullptr);
Btree* BtCreate(Container* container, std::string_view name, const BtCreateParams& params);
uint16_t BtClose(Btree* tree);

uint16_t BtLookup(Btree* tree, std::string_view key, BtPosition* position, std::vector<uint8_t>* record, int flags = 0);
uint16_t BtFirst(Btree* tree, std::string* key, std::vector<uint8_t>* record, BtPosition* position);
uint16_t BtLast(Btree* tree, std::string* key, std::vector<uint8_t>* record, BtPosition* position);
// The key is cut to key_buffer_size bytes (its terminator not counted).
uint16_t BtReadAt(Btree* tree, const BtPosition& position, std::string* key, size_t key_buffer_size,
                  std::vector<uint8_t>* record);
uint16_t BtMove(Btree* tree, const BtPosition& position, int32_t delta, int32_t* moved, BtPosition* new_position);
uint16_t BtGetInfo(Btree* tree, std::string* format, int32_t* entry_count, uint16_t* page_size);
bool BtKeysEqual(Btree* tree, std::string_view a, std::string_view b);

uint16_t BtInsert(Btree* tree, std::string_view key, std::span<const uint8_t> record);
uint16_t BtDelete(Btree* tree, std::string_view key);

BtMap* BtMapLoad(Container* container, std::string_view name);
void BtMapFree(BtMap* map);
uint16_t BtMapIndexOfKey(Btree* tree, BtMap* map, int32_t* ordinal, std::string_view key);
uint16_t BtMapKeyAtIndex(Btree* tree, BtMap* map, std::string* key, size_t key_buffer_size, int32_t ordinal);

// Helpers for L keys.
std::string BtKeyFromLong(int32_t value);

struct BtreeCloser {
  void operator()(Btree* t) const { BtClose(t); }
};
using BtreePtr = std::unique_ptr<Btree, BtreeCloser>;

}  // namespace tb::fs
