#pragma once
// In-memory B-tree handle and page access, shared by the reading and writing halves.

#include <cstdint>
#include <string>
#include <vector>

#include "container/btree.h"
#include "container/container_internal.h"

namespace tb::fs {

constexpr uint16_t kBtreeMagic = 0x293B;
constexpr uint8_t kBtreeVersion = 2;
constexpr int32_t kBtreeHeaderSize = 38;
constexpr int32_t kLeafHeaderSize = 8;
constexpr int32_t kIndexHeaderSize = 6;
constexpr uint8_t BT_READ_ONLY_BITS = 0x03;
constexpr uint8_t BT_HEADER_CHANGED = 0x08;
constexpr uint8_t BT_ALIGNED = 0x20;
constexpr uint32_t kBtreeStamp = 0x42545245;
// With at least two children per index page and at most 32767 pages no sound tree is deeper.
constexpr int kMaxLevels = 16;
constexpr int32_t kMaxPages = 0x7FFF;
constexpr int32_t kMinPageSize = 32;

struct BtreeHeader {
  uint16_t magic = kBtreeMagic;
  uint8_t version = kBtreeVersion;
  uint8_t flags = 0;
  uint16_t pageSize = 1024;
  char format[16] = {};
  int16_t firstLeaf = -1;
  int16_t lastLeaf = -1;
  int16_t root = -1;
  int16_t freePage = -1;
  uint16_t pageCount = 0;
  uint16_t levels = 0;
  int32_t entryCount = 0;
};

// One page as loaded and checked: entry i spans offsets[i] .. offsets[i+1].
struct PageSlot {
  int32_t page = -1;
  bool valid = false;
  bool dirty = false;
  bool leaf = false;
  std::vector<uint8_t> data;
  std::vector<uint16_t> offsets;  // count + 1 values; the last is the end of the entries

  uint16_t freeBytes() const { return uint16_t(data[0] | data[1] << 8); }
  uint16_t count() const { return uint16_t(data[2] | data[3] << 8); }
  int16_t word(size_t at) const { return int16_t(data[at] | data[at + 1] << 8); }
  int16_t prevLeaf() const { return word(4); }
  int16_t nextLeaf() const { return word(6); }
  int16_t leftmostChild() const { return word(4); }
  void setWord(size_t at, int16_t v) {
    data[at] = uint8_t(v);
    data[at + 1] = uint8_t(uint16_t(v) >> 8);
  }
};

struct Btree {
  uint32_t stamp = kBtreeStamp;
  BtreeHeader header;
  Subfile* subfile = nullptr;
  Container* container = nullptr;
  char keyType = 'z';
  std::string fields;             // record format (format characters 1..)
  int32_t fixedRecordSize = -1; // -1: variable
  bool readOnly = true;
  std::vector<PageSlot> cache;    // one slot per level; level 0 is the root
  const CharMapTableList* tables = nullptr;
};

bool ValidBtree(const Btree* t);
// The most entries the tree's pages can hold, whatever its header's entry count claims.
int64_t EntryCapacity(const Btree& t);

// Checks and parses raw page bytes into `slot` (leaf or index layout).
bool ParsePage(const Btree& t, PageSlot& slot);
// Loads page `page` into the slot of `level`, writing back a dirty page it replaces.
uint16_t FetchPage(Btree& t, int level, int32_t page, bool leaf, PageSlot** out);
uint16_t WritePage(Btree& t, int32_t page, const std::vector<uint8_t>& data);
uint16_t FlushCache(Btree& t);
uint16_t WriteBtreeHeader(Btree& t);

// Key and record of entry i of a checked leaf page.
std::string_view EntryKey(const Btree& t, const PageSlot& slot, size_t i, int32_t* key_size = nullptr);
// Index page: child page of entry i.
int16_t EntryChild(const PageSlot& slot, size_t i);
// The caller's key as compared and stored (string keys end at their first NUL).
std::string_view CallerKey(const Btree& t, std::string_view key);

}  // namespace tb::fs
