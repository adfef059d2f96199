// Ordinal maps beside some B-trees: ordinal <-> key without walking the leaf chain.
//
// BtMap subfile: u16 entry count, then per leaf in chain order 6 bytes
//   {i32 number of keys in all earlier leaves, i16 leaf page}.

#include <algorithm>
#include <string>

#include "common/byte_cursor.h"
#include "container/btree_internal.h"

namespace tb::fs {

constexpr uint32_t kBtMapStamp = 0x42544D50;

struct BtMap {
  uint32_t stamp = kBtMapStamp;
  struct Entry {
    int32_t countBefore;
    int16_t page;
  };
  std::vector<Entry> entries;
};

static BtMap* BtMapLoadImpl(Container* c, std::string_view name) {
  std::string bytes;
  // A map holds at most one entry per page of 16-bit page numbers.
  if (!SubfileReadAll(c, name, bytes, 2 + 6 * 0x10000)) return nullptr;
  ByteCursor cur(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  uint16_t count = cur.u16();
  if (!cur.ok() || !cur.has(size_t(count) * 6)) {
    SetFsError(FS_INVALID);
    return nullptr;
  }
  auto map = std::make_unique<BtMap>();
  map->entries.reserve(count);
  for (uint16_t i = 0; i < count; ++i) {
    BtMap::Entry e;
    e.countBefore = cur.i32();
    e.page = cur.i16();
    map->entries.push_back(e);
  }
  SetFsError(FS_OK);
  return map.release();
}

namespace {
bool ValidMap(const BtMap* map) { return map && map->stamp == kBtMapStamp; }
}  // namespace

void BtMapFree(BtMap* map) {
  if (!ValidMap(map)) return;
  map->stamp = kDeadStamp;
  delete map;
}

uint16_t BtMapIndexOfKey(Btree* t, BtMap* map, int32_t* ordinal, std::string_view key) {
  if (!ValidMap(map)) return SetFsError(FS_BAD_HANDLE);
  if (!ValidBtree(t) || !ordinal) return SetFsError(FS_BAD_ARGUMENT);
  BtPosition pos;
  uint16_t err = BtLookup(t, key, &pos, nullptr, 1);
  if (err != FS_OK && err != FS_NOT_FOUND) return SetFsError(err);
  for (const auto& e : map->entries) {
    if (e.page == pos.page) {
      *ordinal = e.countBefore + pos.index;
      return SetFsError(err);
    }
  }
  return SetFsError(FS_FAILURE);
}

uint16_t BtMapKeyAtIndex(Btree* t, BtMap* map, std::string* key, size_t key_buffer_size, int32_t ordinal) {
  if (!ValidMap(map)) return SetFsError(FS_BAD_HANDLE);
  if (!ValidBtree(t)) return SetFsError(FS_BAD_ARGUMENT);
  if (map->entries.empty()) return SetFsError(FS_FAILURE);
  // The last leaf whose first key's ordinal is not beyond the one asked for.
  auto it = std::upper_bound(map->entries.begin(), map->entries.end(), ordinal,
                             [](int32_t n, const BtMap::Entry& e) { return n < e.countBefore; });
  const BtMap::Entry& e = it == map->entries.begin() ? map->entries.front() : *(it - 1);
  BtPosition start{e.page, 0, kLeafHeaderSize};
  BtPosition pos;
  int32_t moved = 0;
  int64_t delta = int64_t(ordinal) - e.countBefore;
  if (delta < INT32_MIN || delta > INT32_MAX) return SetFsError(FS_NOT_FOUND);
  uint16_t err = BtMove(t, start, int32_t(delta), &moved, &pos);
  if (err == FS_NOT_FOUND || (err == FS_OK && moved != delta)) return SetFsError(FS_NOT_FOUND);
  if (err) return SetFsError(err);
  return BtReadAt(t, pos, key, key_buffer_size, nullptr);
}

// Public entry points: no exception leaves the container layer.
BtMap* BtMapLoad(Container* c, std::string_view name) {
  return Guard<BtMap*>(nullptr, [&] { return BtMapLoadImpl(c, name); });
}

}  // namespace tb::fs
