// B-tree internal files: opening, page loading, lookup and stepping.
//
// BtreeHeader, 38 bytes at subfile offset 0:
//   0  u16  magic 0x293B
//   2  u8   version, 2
//   3  u8   flags: bit 0/1 read only, bit 3 header changed (never stored), bit 5 pages aligned
//   4  u16  page size (1024 by default)
//   6  16   format: zero-terminated; character 0 the key type, the rest the record fields
//  22  i16  first leaf   24 i16 last leaf   26 i16 root   28 i16 first free page (-1: none)
//  30  u16  page count   32 u16 levels (0 empty, 1 the root is a leaf)   34 i32 entry count
// Page n lies at subfile offset 38 + n * page size.
//
// Leaf page:  u16 free bytes, u16 key count, i16 previous leaf, i16 next leaf, then the
//             entries (key immediately followed by its record) in ascending key order.
// Index page: u16 free bytes, u16 key count, i16 leftmost child, then entries (key followed
//             by the i16 child holding keys >= that key).
// Free bytes is the unused tail of the page. A free page's first two bytes link the next one.

#include <algorithm>
#include <cstring>

#include "common/byte_cursor.h"
#include "common/byte_writer.h"
#include "container/btree_internal.h"
#include "container/btree_keys.h"

namespace tb::fs {
namespace {

bool ParseHeader(const uint8_t (&raw)[kBtreeHeaderSize], BtreeHeader* h) {
  ByteCursor cur(raw, sizeof raw);
  h->magic = cur.u16();
  h->version = cur.u8();
  h->flags = cur.u8();
  h->pageSize = cur.u16();
  cur.copy(h->format, sizeof h->format);
  h->firstLeaf = cur.i16();
  h->lastLeaf = cur.i16();
  h->root = cur.i16();
  h->freePage = cur.i16();
  h->pageCount = cur.u16();
  h->levels = cur.u16();
  h->entryCount = cur.i32();
  return cur.ok();
}

bool PageInRange(const BtreeHeader& h, int32_t page) { return page >= 0 && page < h.pageCount; }

// Leaf-level slot of a non-empty tree.
uint16_t FetchLeaf(Btree& t, int32_t page, PageSlot** out) {
  if (t.header.levels == 0) return FS_BAD_POSITION;
  return FetchPage(t, t.header.levels - 1, page, true, out);
}

uint16_t CopyEntry(const Btree& t, const PageSlot& leaf, size_t i, std::string* key, size_t key_max,
                   std::vector<uint8_t>* record) {
  int32_t key_size = 0;
  std::string_view k = EntryKey(t, leaf, i, &key_size);
  if (key) key->assign(k.substr(0, std::min(k.size(), key_max)));
  if (record) {
    size_t from = leaf.offsets[i] + size_t(key_size), to = leaf.offsets[i + 1];
    record->assign(leaf.data.begin() + from, leaf.data.begin() + to);
  }
  return FS_OK;
}

// Finds the first entry of a leaf whose key is >= key (cut by CallerKey). A parsed page's keys
// rise strictly, so the search halves: a title's directory page holds a hundred names and every
// internal file opened looks one up.
size_t LowerBoundInLeaf(const Btree& t, const PageSlot& leaf, std::string_view key, int* cmp) {
  size_t lo = 0, hi = leaf.count();
  int atHi = 1;
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2;
    int c = CompareStoredKeys(t.keyType, t.tables, key, EntryKey(t, leaf, mid));
    if (c <= 0) {
      hi = mid;
      atHi = c;
    } else {
      lo = mid + 1;
    }
  }
  *cmp = lo < leaf.count() ? atHi : 1;
  return lo;
}

// The first entry of an index page whose key (cut by CallerKey) is above `key` (count() when
// none is).
size_t UpperBoundInIndex(const Btree& t, const PageSlot& slot, std::string_view key) {
  size_t lo = 0, hi = slot.count();
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2;
    if (CompareStoredKeys(t.keyType, t.tables, key, EntryKey(t, slot, mid)) < 0)
      hi = mid;
    else
      lo = mid + 1;
  }
  return lo;
}

// Steps `delta` keys from `from`; stops at either end of the tree (reported as hit_end).
uint16_t Step(Btree& t, BtPosition from, int64_t delta, int32_t* moved, BtPosition* to, bool* hit_end) {
  *hit_end = false;
  PageSlot* leaf = nullptr;
  if (uint16_t err = FetchLeaf(t, from.page, &leaf)) return err;
  if (from.index < 0 || from.index > int32_t(leaf->count())) return FS_BAD_POSITION;
  int32_t page = from.page;
  int64_t index = int64_t(from.index) + delta;
  int64_t base = 0;  // ordinal of this leaf's first key relative to the starting leaf's
  // An honest walk enters each leaf at most once going forward and once going back (settling
  // back over leaves emptied by deletes); entering one twice the same way means the chain loops.
  std::vector<uint8_t> entered;  // per page: bit 0 entered going forward, bit 1 going back
  // Keys must keep rising along the chain (falling going back): a chain that loops or
  // crosses itself is damage, so that walks key by key always end.
  std::string edge;
  int edge_direction = 0;
  auto go = [&](int16_t link, bool forward) -> uint16_t {
    if (!PageInRange(t.header, link)) return FS_BAD_POSITION;
    if (entered.empty()) entered.assign(t.header.pageCount, 0);
    const uint8_t way = forward ? 1 : 2;
    if (entered[size_t(link)] & way) return FS_INVALID;
    entered[size_t(link)] |= way;
    const int direction = forward ? 1 : -1;
    if (edge_direction != direction) edge_direction = 0;
    if (leaf->count() > 0) {
      edge = std::string(EntryKey(t, *leaf, forward ? leaf->count() - 1u : 0u));
      edge_direction = direction;
    }
    page = link;
    if (uint16_t err = FetchLeaf(t, link, &leaf)) return err;
    if (leaf->count() > 0 && edge_direction == direction) {
      std::string_view near = EntryKey(t, *leaf, forward ? 0u : leaf->count() - 1u);
      int order = CompareStoredKeys(t.keyType, t.tables, near, edge);
      if (forward ? order <= 0 : order >= 0) return FS_INVALID;
    }
    return FS_OK;
  };
  bool backward_stop = false;
  while (index < 0) {
    int16_t prev = leaf->prevLeaf();
    if (prev == -1) {
      index = 0;
      *hit_end = backward_stop = true;
      break;
    }
    if (uint16_t err = go(prev, false)) return err;
    index += leaf->count();
    base -= leaf->count();
  }
  while (!*hit_end && index >= int64_t(leaf->count())) {
    int16_t next = leaf->nextLeaf();
    if (next == -1) {
      index = int64_t(leaf->count()) - 1;
      *hit_end = true;
      break;
    }
    int64_t count = leaf->count();
    if (uint16_t err = go(next, true)) return err;
    index -= count;
    base += count;
  }
  // Leaves emptied by deletes at an end of the tree: settle on the nearest key.
  while (leaf->count() == 0) {
    int16_t link = backward_stop ? leaf->nextLeaf() : leaf->prevLeaf();
    if (link == -1) {
      *to = from;
      *moved = 0;
      *hit_end = true;
      return FS_OK;
    }
    if (uint16_t err = go(link, backward_stop)) return err;
    if (backward_stop) {
      index = 0;
    } else {
      base -= leaf->count();
      index = int64_t(leaf->count()) - 1;
    }
  }
  to->page = int16_t(page);
  to->index = int32_t(index);
  to->offset = leaf->offsets[size_t(index)];
  *moved = int32_t(base + index - from.index);
  return FS_OK;
}

}  // namespace

bool ValidBtree(const Btree* t) { return t && t->stamp == kBtreeStamp; }

int64_t EntryCapacity(const Btree& t) {
  const int64_t smallest = (t.keyType == 'L' ? 4 : 1) + std::max<int32_t>(t.fixedRecordSize, 0);
  return int64_t(t.header.pageCount) * ((t.header.pageSize - kLeafHeaderSize) / smallest);
}

std::string_view CallerKey(const Btree& t, std::string_view key) {
  return t.keyType == 'L' ? key : key.substr(0, key.find('\0'));
}

// The size of every record on the page (an index page's are child numbers), or -1 when a
// leaf's records vary.
static int32_t RecordSizeOf(const Btree& t, const PageSlot& slot) { return slot.leaf ? t.fixedRecordSize : 2; }

std::string_view EntryKey(const Btree& t, const PageSlot& slot, size_t i, int32_t* key_size) {
  size_t at = slot.offsets[i];
  // A parsed entry is its key and then its record, so where records have one size the key's
  // is what is left: a search probing a page needs no look for the key's end.
  const int32_t record = RecordSizeOf(t, slot);
  int32_t ks = record >= 0 ? int32_t(slot.offsets[i + 1] - at) - record
                           : StoredKeySize(t.keyType, slot.data, at, slot.offsets[i + 1]);
  if (key_size) *key_size = ks;
  return StoredKey(t.keyType, slot.data, at, ks);
}

int16_t EntryChild(const PageSlot& slot, size_t i) { return slot.word(slot.offsets[i + 1] - 2); }

bool ParsePage(const Btree& t, PageSlot& slot) {
  const int32_t size = t.header.pageSize;
  const int32_t hdr = slot.leaf ? kLeafHeaderSize : kIndexHeaderSize;
  if (int32_t(slot.data.size()) != size) return false;
  const int32_t free_bytes = slot.freeBytes();
  if (free_bytes > size - hdr) return false;
  const size_t end = size_t(size - free_bytes);
  const size_t count = slot.count();
  slot.offsets.clear();
  slot.offsets.reserve(count + 1);
  size_t at = size_t(hdr);
  // Keys rise strictly inside a page. The chain check between leaves compares only the keys
  // at their edges, so an unsorted page could otherwise close a ring that walks never leave.
  std::string_view previous;
  for (size_t i = 0; i < count; ++i) {
    slot.offsets.push_back(uint16_t(at));
    int32_t ks = StoredKeySize(t.keyType, slot.data, at, end);
    if (ks < 0) return false;
    const std::string_view key = StoredKey(t.keyType, slot.data, at, ks);
    if (i > 0 && CompareStoredKeys(t.keyType, t.tables, previous, key) >= 0) return false;
    previous = key;
    int32_t rs = RecordSizeOf(t, slot);
    if (rs < 0) rs = StoredRecordSize(t.fields, slot.data, at + size_t(ks), end);
    if (rs < 0 || at + size_t(ks) + size_t(rs) > end) return false;
    at += size_t(ks) + size_t(rs);
  }
  if (at != end) return false;
  slot.offsets.push_back(uint16_t(end));
  if (slot.leaf) {
    for (int16_t link : {slot.prevLeaf(), slot.nextLeaf()})
      if (link != -1 && !PageInRange(t.header, link)) return false;
  } else {
    if (!PageInRange(t.header, slot.leftmostChild())) return false;
    for (size_t i = 0; i < count; ++i)
      if (!PageInRange(t.header, EntryChild(slot, i))) return false;
  }
  return true;
}

uint16_t WritePage(Btree& t, int32_t page, const std::vector<uint8_t>& data) {
  int64_t at = kBtreeHeaderSize + int64_t(page) * t.header.pageSize;
  if (SubfileSeek(t.subfile, int32_t(at), 0) < 0) return FS_SEEK_FAILED;
  if (SubfileWrite(t.subfile, data.data(), int32_t(data.size())) != int32_t(data.size())) {
    uint16_t err = GetFsError();
    return err ? err : FS_DISK_FULL;
  }
  return FS_OK;
}

uint16_t FetchPage(Btree& t, int level, int32_t page, bool leaf, PageSlot** out) {
  if (level < 0 || level >= int(t.cache.size())) return FS_BAD_POSITION;
  PageSlot& slot = t.cache[size_t(level)];
  if (slot.valid && slot.page == page && slot.leaf == leaf) {
    *out = &slot;
    return FS_OK;
  }
  if (!PageInRange(t.header, page)) return FS_BAD_POSITION;
  if (slot.valid && slot.dirty) {
    if (uint16_t err = WritePage(t, slot.page, slot.data)) return err;
  }
  slot.valid = slot.dirty = false;
  slot.data.resize(t.header.pageSize);
  int64_t at = kBtreeHeaderSize + int64_t(page) * t.header.pageSize;
  if (SubfileSeek(t.subfile, int32_t(at), 0) < 0) return FS_SEEK_FAILED;
  int32_t n = SubfileRead(t.subfile, slot.data.data(), t.header.pageSize);
  if (n < 0) return GetFsError() ? GetFsError() : FS_INVALID;
  if (n != t.header.pageSize) return FS_INVALID;
  slot.page = page;
  slot.leaf = leaf;
  if (!ParsePage(t, slot)) return FS_INVALID;
  slot.valid = true;
  *out = &slot;
  return FS_OK;
}

uint16_t FlushCache(Btree& t) {
  for (PageSlot& slot : t.cache) {
    if (slot.valid && slot.dirty) {
      if (uint16_t err = WritePage(t, slot.page, slot.data)) return err;
      slot.dirty = false;
    }
  }
  return FS_OK;
}

uint16_t WriteBtreeHeader(Btree& t) {
  const BtreeHeader& h = t.header;
  ByteWriter w;
  w.u16(h.magic);
  w.u8(h.version);
  w.u8(uint8_t(h.flags & ~BT_HEADER_CHANGED));
  w.u16(h.pageSize);
  w.bytes(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(h.format), sizeof h.format));
  for (int16_t v : {h.firstLeaf, h.lastLeaf, h.root, h.freePage}) w.i16(v);
  w.u16(h.pageCount);
  w.u16(h.levels);
  w.i32(h.entryCount);
  if (SubfileSeek(t.subfile, 0, 0) < 0) return FS_SEEK_FAILED;
  if (SubfileWrite(t.subfile, w.buffer().data(), int32_t(w.size())) != int32_t(w.size())) {
    uint16_t err = GetFsError();
    return err ? err : FS_DISK_FULL;
  }
  t.header.flags &= uint8_t(~BT_HEADER_CHANGED);
  return FS_OK;
}

static Btree* BtOpenImpl(Container* c, std::string_view name, int flags, const CharMapTableList* tables) {
  if (!ValidContainer(c)) {
    SetFsError(FS_BAD_ARGUMENT);
    return nullptr;
  }
  Subfile* s = SubfileOpen(c, name, flags);
  if (!s) return nullptr;
  auto fail = [&](uint16_t code) -> Btree* {
    SubfileClose(s);
    SetFsError(code);
    return nullptr;
  };
  uint8_t raw[kBtreeHeaderSize];
  if (SubfileRead(s, raw, kBtreeHeaderSize) != kBtreeHeaderSize) return fail(FS_INVALID);
  auto t = std::make_unique<Btree>();
  BtreeHeader& h = t->header;
  ParseHeader(raw, &h);
  if (h.magic != kBtreeMagic) return fail(FS_INVALID);
  if (h.version != kBtreeVersion) return fail(FS_BAD_VERSION);
  const char* nul = static_cast<const char*>(std::memchr(h.format, 0, sizeof h.format));
  if (!nul || nul == h.format || !IsKeyType(h.format[0])) return fail(FS_INVALID);
  t->keyType = h.format[0];
  t->fields.assign(static_cast<const char*>(h.format + 1), nul);
  if (!ParseRecordFormat(t->fields, &t->fixedRecordSize)) return fail(FS_INVALID);
  if (h.pageSize < kMinPageSize || h.pageCount > kMaxPages || h.levels > kMaxLevels ||
      h.levels > h.pageCount)
    return fail(FS_INVALID);
  if (kBtreeHeaderSize + int64_t(h.pageCount) * h.pageSize > SubfileSize(s)) return fail(FS_INVALID);
  if (h.levels > 0 && (!PageInRange(h, h.root) || !PageInRange(h, h.firstLeaf) || !PageInRange(h, h.lastLeaf)))
    return fail(FS_INVALID);
  if (h.freePage != -1 && !PageInRange(h, h.freePage)) return fail(FS_INVALID);
  h.flags &= uint8_t(~BT_HEADER_CHANGED);
  t->subfile = s;
  t->container = c;
  t->tables = tables;
  t->readOnly = (flags & SF_READ_ONLY) || (h.flags & BT_READ_ONLY_BITS);
  t->cache.resize(h.levels);
  SetFsError(FS_OK);
  return t.release();
}

static uint16_t BtCloseImpl(Btree* t) {
  if (!ValidBtree(t)) return SetFsError(FS_BAD_ARGUMENT);
  uint16_t err = FS_OK;
  if (!t->readOnly) {
    err = FlushCache(*t);
    if (!err && (t->header.flags & BT_HEADER_CHANGED)) err = WriteBtreeHeader(*t);
  }
  uint16_t close_err = SubfileCloseWithBias(t->subfile, (t->header.flags & BT_ALIGNED) ? kBtreeAlignBias : 0);
  if (!err) err = close_err;
  t->stamp = kDeadStamp;
  delete t;
  return SetFsError(err);
}

static uint16_t BtLookupImpl(Btree* t, std::string_view key, BtPosition* position, std::vector<uint8_t>* record, int flags) {
  if (!ValidBtree(t)) return SetFsError(FS_BAD_ARGUMENT);
  BtPosition pos;
  if (t->header.levels == 0) {
    if (position) *position = pos;
    return SetFsError(FS_NOT_FOUND);
  }
  key = CallerKey(*t, key);
  if (t->keyType == 'L' && key.size() != 4) return SetFsError(FS_BAD_ARGUMENT);
  int32_t page = t->header.root;
  const int levels = t->header.levels;
  for (int level = 0; level < levels - 1; ++level) {
    PageSlot* slot = nullptr;
    if (uint16_t err = FetchPage(*t, level, page, false, &slot)) return SetFsError(err);
    size_t above = UpperBoundInIndex(*t, *slot, key);
    page = above == 0 ? slot->leftmostChild() : EntryChild(*slot, above - 1);
  }
  PageSlot* leaf = nullptr;
  if (uint16_t err = FetchPage(*t, levels - 1, page, true, &leaf)) return SetFsError(err);
  int cmp = 0;
  size_t i = LowerBoundInLeaf(*t, *leaf, key, &cmp);
  pos = BtPosition{int16_t(page), int32_t(i), leaf->offsets[i]};
  uint16_t result = FS_NOT_FOUND;
  if (i < leaf->count() && cmp == 0) {
    result = FS_OK;
    CopyEntry(*t, *leaf, i, nullptr, 0, record);
  } else if (i == leaf->count() && flags == 0) {
    int16_t next = leaf->nextLeaf();
    pos = next == -1 ? BtPosition{} : BtPosition{next, 0, kLeafHeaderSize};
  }
  if (position) *position = pos;
  return SetFsError(result);
}

static uint16_t BtReadAtImpl(Btree* t, const BtPosition& position, std::string* key, size_t key_buffer_size,
                  std::vector<uint8_t>* record) {
  if (!ValidBtree(t)) return SetFsError(FS_BAD_ARGUMENT);
  if (position.page == -1) return SetFsError(FS_BAD_POSITION);
  PageSlot* leaf = nullptr;
  if (uint16_t err = FetchLeaf(*t, position.page, &leaf)) return SetFsError(err);
  if (position.index < 0 || position.index >= int32_t(leaf->count())) return SetFsError(FS_BAD_POSITION);
  return SetFsError(CopyEntry(*t, *leaf, size_t(position.index), key, key_buffer_size, record));
}

static uint16_t BtFirstImpl(Btree* t, std::string* key, std::vector<uint8_t>* record, BtPosition* position) {
  if (!ValidBtree(t)) return SetFsError(FS_BAD_ARGUMENT);
  if (t->header.levels == 0 || t->header.entryCount <= 0) return SetFsError(FS_NOT_FOUND);
  if (t->header.firstLeaf == -1) return SetFsError(FS_BAD_POSITION);
  BtPosition pos{t->header.firstLeaf, 0, kLeafHeaderSize};
  int32_t moved = 0;
  bool end = false;
  if (uint16_t err = Step(*t, pos, 0, &moved, &pos, &end)) return SetFsError(err == FS_NOT_FOUND ? FS_NOT_FOUND : err);
  if (position) *position = pos;
  return BtReadAt(t, pos, key, SIZE_MAX, record);
}

static uint16_t BtLastImpl(Btree* t, std::string* key, std::vector<uint8_t>* record, BtPosition* position) {
  if (!ValidBtree(t)) return SetFsError(FS_BAD_ARGUMENT);
  if (t->header.levels == 0 || t->header.entryCount <= 0) return SetFsError(FS_NOT_FOUND);
  if (t->header.lastLeaf == -1) return SetFsError(FS_BAD_POSITION);
  PageSlot* leaf = nullptr;
  if (uint16_t err = FetchLeaf(*t, t->header.lastLeaf, &leaf)) return SetFsError(err);
  BtPosition pos{t->header.lastLeaf, int32_t(leaf->count()), leaf->offsets.back()};
  int32_t moved = 0;
  bool end = false;
  if (uint16_t err = Step(*t, pos, -1, &moved, &pos, &end)) return SetFsError(err);
  if (moved != -1) return SetFsError(FS_NOT_FOUND);
  if (position) *position = pos;
  return BtReadAt(t, pos, key, SIZE_MAX, record);
}

static uint16_t BtMoveImpl(Btree* t, const BtPosition& position, int32_t delta, int32_t* moved, BtPosition* new_position) {
  if (!ValidBtree(t)) return SetFsError(FS_BAD_ARGUMENT);
  if (position.page == -1) return SetFsError(FS_BAD_POSITION);
  int32_t m = 0;
  bool end = false;
  BtPosition to = position;
  uint16_t err = Step(*t, position, delta, &m, &to, &end);
  if (err && err != FS_NOT_FOUND) return SetFsError(err);
  if (moved) *moved = m;
  if (new_position) *new_position = to;
  return SetFsError(end || err ? FS_NOT_FOUND : FS_OK);
}

uint16_t BtGetInfo(Btree* t, std::string* format, int32_t* entry_count, uint16_t* page_size) {
  if (!ValidBtree(t)) return SetFsError(FS_BAD_ARGUMENT);
  if (format) format->assign(1, t->keyType).append(t->fields);
  if (entry_count) *entry_count = t->header.entryCount;
  if (page_size) *page_size = t->header.pageSize;
  return SetFsError(FS_OK);
}

bool BtKeysEqual(Btree* t, std::string_view a, std::string_view b) {
  if (!ValidBtree(t)) {
    SetFsError(FS_BAD_ARGUMENT);
    return false;
  }
  switch (t->keyType) {
    case 'z':
    case 'i':
    case 'S':
      SetFsError(FS_OK);
      return CompareKeys(t->keyType, t->tables, a, b) == 0;
    case 'P':
      SetFsError(FS_OK);
      return CompareKeys(t->keyType, t->tables, a, b) <= 0;
    default:
      SetFsError(FS_INVALID);
      return false;
  }
}

std::string BtKeyFromLong(int32_t value) {
  std::string k(4, '\0');
  for (int i = 0; i < 4; ++i) k[size_t(i)] = char(uint32_t(value) >> (8 * i));
  return k;
}

// Public entry points: no exception leaves the container layer.
Btree* BtOpen(Container* c, std::string_view name, int flags, const CharMapTableList* tables) {
  return Guard<Btree*>(nullptr, [&] { return BtOpenImpl(c, name, flags, tables); });
}

uint16_t BtClose(Btree* t) {
  return GuardCode([&] { return BtCloseImpl(t); });
}

uint16_t BtLookup(Btree* t, std::string_view key, BtPosition* position, std::vector<uint8_t>* record, int flags) {
  return GuardCode([&] { return BtLookupImpl(t, key, position, record, flags); });
}

uint16_t BtReadAt(Btree* t, const BtPosition& position, std::string* key, size_t key_buffer_size, std::vector<uint8_t>* record) {
  return GuardCode([&] { return BtReadAtImpl(t, position, key, key_buffer_size, record); });
}

uint16_t BtFirst(Btree* t, std::string* key, std::vector<uint8_t>* record, BtPosition* position) {
  return GuardCode([&] { return BtFirstImpl(t, key, record, position); });
}

uint16_t BtLast(Btree* t, std::string* key, std::vector<uint8_t>* record, BtPosition* position) {
  return GuardCode([&] { return BtLastImpl(t, key, record, position); });
}

uint16_t BtMove(Btree* t, const BtPosition& position, int32_t delta, int32_t* moved, BtPosition* new_position) {
  return GuardCode([&] { return BtMoveImpl(t, position, delta, moved, new_position); });
}

}  // namespace tb::fs
