// B-tree internal files: the build half (create, insert with leaf and index splits, delete).
//
// A full leaf splits where its left part would pass half a page less 2 bytes; the right
// part moves to a new page and its first key goes up as the separator. A full index page
// splits at half a page and passes its middle entry up; a split root makes a new root.
// Delete only removes the entry: pages are never merged or freed.

#include <algorithm>
#include <cstring>

#include "common/byte_writer.h"
#include "container/btree_internal.h"
#include "container/btree_keys.h"

namespace tb::fs {
namespace {

using Entry = std::vector<uint8_t>;

// Returns copies, so the list survives when the slot's bytes are replaced. On an index page each
// entry is the key followed by its two-byte child page number.
std::vector<Entry> EntriesOf(const PageSlot& slot) {
  std::vector<Entry> out;
  for (size_t i = 0; i + 1 < slot.offsets.size(); ++i)
    out.emplace_back(slot.data.begin() + slot.offsets[i], slot.data.begin() + slot.offsets[i + 1]);
  return out;
}

size_t SizeOf(const std::vector<Entry>& entries, size_t from, size_t to) {
  size_t n = 0;
  for (size_t i = from; i < to; ++i) n += entries[i].size();
  return n;
}

// Page bytes: leaf {free, count, prev, next} or index {free, count, leftmost}, then entries.
std::vector<uint8_t> BuildPage(uint16_t page_size, bool leaf, int16_t a, int16_t b, const std::vector<Entry>& entries,
                               size_t from, size_t to) {
  ByteWriter w;
  size_t hdr = leaf ? kLeafHeaderSize : kIndexHeaderSize;
  size_t used = hdr + SizeOf(entries, from, to);
  // The entries must already fit, or this subtraction wraps. Two 10-byte entries on a 1024-byte
  // leaf use 28 bytes, which leaves 996 free.
  w.u16(uint16_t(page_size - used));
  w.u16(uint16_t(to - from));
  w.i16(a);
  // An index page has no second link, so b is ignored there and the entries start two bytes
  // earlier.
  if (leaf) w.i16(b);
  for (size_t i = from; i < to; ++i) w.bytes(entries[i]);
  w.zeros(page_size - w.size());
  return w.take();
}

// Changes only the cached page and marks it dirty; writing it out is left to FlushCache or to
// FetchPage when it reuses the slot. ParsePage must run to rebuild the offsets, and key views
// taken from the old bytes are no longer valid afterwards.
uint16_t Install(Btree& t, PageSlot& slot, std::vector<uint8_t> data) {
  slot.data = std::move(data);
  if (!ParsePage(t, slot)) return FS_INVALID;
  slot.valid = slot.dirty = true;
  return FS_OK;
}

// Writes a page that no cache slot should hold stale: a slot holding it takes the new bytes.
uint16_t StorePage(Btree& t, int32_t page, const std::vector<uint8_t>& data) {
  for (PageSlot& slot : t.cache) {
    if (slot.valid && slot.page == page) {
      slot.data = data;
      if (!ParsePage(t, slot)) slot.valid = false;
      // The same bytes are written straight after the loop, so the slot has nothing left to write
      // back.
      slot.dirty = false;
    }
  }
  return WritePage(t, page, data);
}

uint16_t ReadRawPage(Btree& t, int32_t page, std::vector<uint8_t>* data) {
  // The cache comes first because a dirty slot is newer than the bytes in the subfile.
  for (PageSlot& slot : t.cache) {
    if (slot.valid && slot.page == page) {
      *data = slot.data;
      return FS_OK;
    }
  }
  data->resize(t.header.pageSize);
  // Pages are numbered from 0 behind the 38-byte header, so page 3 of 1024 bytes starts at 3110.
  // Even page 32767 of 65535 bytes starts at 2147385383, which still fits the int32_t cast below.
  int64_t at = kBtreeHeaderSize + int64_t(page) * t.header.pageSize;
  if (SubfileSeek(t.subfile, int32_t(at), 0) < 0) return FS_SEEK_FAILED;
  if (SubfileRead(t.subfile, data->data(), t.header.pageSize) != t.header.pageSize) return FS_INVALID;
  return FS_OK;
}

// Reuses the head of the free list before growing the file. The page's content is not prepared, so
// the caller has to write the whole page.
uint16_t AllocatePage(Btree& t, int32_t* page) {
  BtreeHeader& h = t.header;
  if (h.freePage != -1) {
    std::vector<uint8_t> data;
    if (uint16_t err = ReadRawPage(t, h.freePage, &data)) return err;
    // The first word of a free page links to the next free one, and -1 ends the list.
    int16_t next = int16_t(data[0] | data[1] << 8);
    if (next != -1 && (next < 0 || next >= h.pageCount)) return FS_INVALID;
    *page = h.freePage;
    h.freePage = next;
  } else {
    // Page numbers are stored as int16_t with -1 meaning none, so the count must stay within that
    // range.
    if (h.pageCount >= kMaxPages) return FS_FAILURE;
    *page = h.pageCount++;
  }
  h.flags |= BT_HEADER_CHANGED;
  return FS_OK;
}

// Split point: the left part takes entries while it stays within `limit` bytes, then the
// point moves until both halves fit a page.
size_t SplitPoint(const std::vector<Entry>& entries, size_t hdr, size_t limit, size_t page_size, bool drop_middle) {
  // Returns the first entry of the right part, or with drop_middle the entry that goes up. On a
  // 1024-byte leaf with limit 510 and eleven 100-byte entries, acc grows from 8 to 508, so k is 5
  // and the pages get five and six entries.
  const size_t n = entries.size();
  size_t k = 0, acc = hdr;
  while (k < n && acc + entries[k].size() <= limit) acc += entries[k++].size();
  size_t max_k = drop_middle ? n - 1 : n - 1;
  // Needs at least two entries, since the upper bound would otherwise fall below 1. It keeps the
  // left part from ending up empty.
  k = std::clamp<size_t>(k, 1, max_k);
  auto right_from = [&](size_t split) { return drop_middle ? split + 1 : split; };
  while (k < max_k && hdr + SizeOf(entries, right_from(k), n) > page_size) ++k;
  while (k > 1 && hdr + SizeOf(entries, 0, k) > page_size) --k;
  return k;
}

// Descends to the leaf for `key`, leaving the path's pages in the level slots.
uint16_t Descend(Btree& t, std::string_view key, std::vector<int32_t>* path, PageSlot** leaf) {
  // The tree must have at least one level; both callers see to that before they come here.
  const int levels = t.header.levels;
  int32_t page = t.header.root;
  path->assign(size_t(levels), -1);
  for (int level = 0; level < levels - 1; ++level) {
    PageSlot* slot = nullptr;
    if (uint16_t err = FetchPage(t, level, page, false, &slot)) return err;
    (*path)[size_t(level)] = page;
    // Takes the child of the last separator not greater than the key, or the leftmost child if
    // there is none. With separators "f" and "m", "h" goes to the child of "f", and so does "f"
    // itself, because a separator equals the first key its right page had at the split.
    int32_t child = slot->leftmostChild();
    for (size_t i = 0; i < slot->count(); ++i) {
      if (CompareKeys(t.keyType, t.tables, key, EntryKey(t, *slot, i)) < 0) break;
      child = EntryChild(*slot, i);
    }
    page = child;
  }
  (*path)[size_t(levels - 1)] = page;
  return FetchPage(t, levels - 1, page, true, leaf);
}

// Returns the place that keeps the leaf in ascending order: "e" among "b", "d", "f" gives 2, and a
// key beyond them all gives the entry count. Equality is the key type's own, so for type i a key
// differing only in case already exists.
size_t LeafInsertIndex(const Btree& t, const PageSlot& leaf, std::string_view key, bool* exists) {
  *exists = false;
  for (size_t i = 0; i < leaf.count(); ++i) {
    int c = CompareKeys(t.keyType, t.tables, key, EntryKey(t, leaf, i));
    if (c <= 0) {
      *exists = c == 0;
      return i;
    }
  }
  return leaf.count();
}

uint16_t InsertIntoIndex(Btree& t, int level, const std::vector<int32_t>& path, Entry key, int16_t child);

// The old root becomes the leftmost child and the page split off from it the child of the single
// entry, so the tree grows at the top and its leaves stay at one depth.
uint16_t NewRoot(Btree& t, Entry key, int16_t child) {
  int32_t root = 0;
  if (uint16_t err = AllocatePage(t, &root)) return err;
  key.push_back(uint8_t(child));
  key.push_back(uint8_t(uint16_t(child) >> 8));
  std::vector<Entry> entries{key};
  auto data = BuildPage(t.header.pageSize, false, t.header.root, 0, entries, 0, 1);
  // Has to come before the cache is reset below, which would throw away changed pages not yet
  // written.
  if (uint16_t err = FlushCache(t)) return err;
  if (uint16_t err = WritePage(t, root, data)) return err;
  t.header.root = int16_t(root);
  t.header.levels++;
  t.header.flags |= BT_HEADER_CHANGED;
  // Every page moved one level down: start the cache afresh.
  t.cache.assign(t.header.levels, PageSlot{});
  return FS_OK;
}

// The key is in stored form, terminator included, and child is the page holding the keys from it
// upwards. A level of -1 means that the page just split was the root.
uint16_t InsertIntoIndex(Btree& t, int level, const std::vector<int32_t>& path, Entry key, int16_t child) {
  if (level < 0) return NewRoot(t, std::move(key), child);
  PageSlot* slot = nullptr;
  if (uint16_t err = FetchPage(t, level, path[size_t(level)], false, &slot)) return err;
  std::string_view sep = StoredKey(t.keyType, key, 0, int32_t(key.size()));
  size_t at = 0;
  while (at < slot->count() && CompareKeys(t.keyType, t.tables, sep, EntryKey(t, *slot, at)) >= 0) ++at;
  auto entries = EntriesOf(*slot);
  Entry e = key;
  e.push_back(uint8_t(child));
  e.push_back(uint8_t(uint16_t(child) >> 8));
  entries.insert(entries.begin() + std::ptrdiff_t(at), std::move(e));
  const uint16_t page_size = t.header.pageSize;
  // Read before Install replaces the bytes it comes from.
  const int16_t leftmost = slot->leftmostChild();
  if (kIndexHeaderSize + SizeOf(entries, 0, entries.size()) <= page_size)
    return Install(t, *slot, BuildPage(page_size, false, leftmost, 0, entries, 0, entries.size()));
  size_t k = SplitPoint(entries, kIndexHeaderSize, page_size / 2, page_size, true);
  int32_t right = 0;
  // AllocatePage reads free pages without loading them into a level slot, so slot still refers to
  // the same page afterwards.
  if (uint16_t err = AllocatePage(t, &right)) return err;
  const Entry& middle = entries[k];
  // The middle entry's child covers the keys between it and the next separator, so it becomes the
  // leftmost child of the right page. With five entries split at k = 2, entries 0 and 1 stay, the
  // key of entry 2 goes up, and entries 3 and 4 move.
  int16_t middle_child = int16_t(middle[middle.size() - 2] | middle[middle.size() - 1] << 8);
  Entry up(middle.begin(), middle.end() - 2);
  auto right_data = BuildPage(page_size, false, middle_child, 0, entries, k + 1, entries.size());
  if (uint16_t err = Install(t, *slot, BuildPage(page_size, false, leftmost, 0, entries, 0, k))) return err;
  if (uint16_t err = StorePage(t, right, right_data)) return err;
  // The parent may overflow in turn, so splits climb until a page has room or a new root is made.
  return InsertIntoIndex(t, level - 1, path, std::move(up), int16_t(right));
}

}  // namespace

static Btree* BtCreateImpl(Container* c, std::string_view name, const BtCreateParams& params) {
  if (!ValidContainer(c)) {
    SetFsError(FS_BAD_ARGUMENT);
    return nullptr;
  }
  int32_t fixed = 0;
  uint16_t page_size = params.pageSize ? params.pageSize : 1024;
  // The format is limited to 15 characters so that the 16-byte header field keeps a terminating
  // NUL.
  if (params.format.empty() || params.format.size() > 15 || !IsKeyType(params.format[0]) ||
      !ParseRecordFormat(std::string_view(params.format).substr(1), &fixed) || page_size < kMinPageSize ||
      params.format.find('\0') != std::string::npos) {
    SetFsError(FS_BAD_ARGUMENT);
    return nullptr;
  }
  Subfile* s = SubfileCreate(c, name, params.flags);
  if (!s) return nullptr;
  // No page is allocated yet: levels stays 0 and root -1 until the first insert creates a leaf.
  auto t = std::make_unique<Btree>();
  BtreeHeader& h = t->header;
  h.flags = uint8_t(((params.flags & SF_ALIGNED) ? BT_ALIGNED : 0) | BT_HEADER_CHANGED);
  h.pageSize = page_size;
  std::memcpy(h.format, params.format.data(), params.format.size());
  t->subfile = s;
  t->container = c;
  t->keyType = params.format[0];
  t->fields = params.format.substr(1);
  t->fixedRecordSize = fixed;
  t->readOnly = false;
  if (uint16_t err = WriteBtreeHeader(*t)) {
    // The handle is freed by its unique_ptr on return, but the subfile is held by a plain pointer
    // and must be closed here.
    SubfileClose(s);
    SetFsError(err);
    return nullptr;
  }
  h.flags |= BT_HEADER_CHANGED;
  SetFsError(FS_OK);
  return t.release();
}

static uint16_t BtInsertImpl(Btree* t, std::string_view key, std::span<const uint8_t> record) {
  if (!ValidBtree(t)) return SetFsError(FS_BAD_ARGUMENT);
  if (t->readOnly) return SetFsError(FS_NO_PERMISSION);
  key = CallerKey(*t, key);
  if (t->keyType == 'L' && key.size() != 4) return SetFsError(FS_BAD_ARGUMENT);
  // The record must fill its format exactly, with neither missing nor surplus bytes; fields "4"
  // accept only 4 bytes.
  if (StoredRecordSize(t->fields, record, 0, record.size()) != int32_t(record.size())) return SetFsError(FS_BAD_ARGUMENT);
  Entry entry(key.begin(), key.end());
  if (t->keyType != 'L') entry.push_back(0);
  entry.insert(entry.end(), record.begin(), record.end());
  const uint16_t page_size = t->header.pageSize;
  // With entries held to half a page, a leaf that overflows has at least two of them, which
  // SplitPoint relies on.
  if (entry.size() > page_size / 2u) return SetFsError(FS_FAILURE);
  BtreeHeader& h = t->header;
  // The first insert creates an empty leaf that is root, first leaf and last leaf at once, then
  // carries on down the normal path.
  if (h.levels == 0) {
    int32_t page = 0;
    if (uint16_t err = AllocatePage(*t, &page)) return SetFsError(err);
    if (uint16_t err = WritePage(*t, page, BuildPage(page_size, true, -1, -1, {}, 0, 0))) return SetFsError(err);
    h.root = h.firstLeaf = h.lastLeaf = int16_t(page);
    h.levels = 1;
    t->cache.assign(1, PageSlot{});
  }
  std::vector<int32_t> path;
  PageSlot* leaf = nullptr;
  if (uint16_t err = Descend(*t, key, &path, &leaf)) return SetFsError(err);
  bool exists = false;
  size_t at = LeafInsertIndex(*t, *leaf, key, &exists);
  if (exists) return SetFsError(FS_EXISTS);
  auto entries = EntriesOf(*leaf);
  entries.insert(entries.begin() + std::ptrdiff_t(at), std::move(entry));
  h.entryCount++;
  h.flags |= BT_HEADER_CHANGED;
  const int16_t prev = leaf->prevLeaf(), next = leaf->nextLeaf();
  if (kLeafHeaderSize + SizeOf(entries, 0, entries.size()) <= page_size)
    return SetFsError(Install(*t, *leaf, BuildPage(page_size, true, prev, next, entries, 0, entries.size())));

  size_t k = SplitPoint(entries, kLeafHeaderSize, page_size / 2 - 2, page_size, false);
  int32_t right = 0;
  if (uint16_t err = AllocatePage(*t, &right)) return SetFsError(err);
  const int32_t left = path.back();
  // Copies the key with its terminator but without the record, as index pages hold only keys and
  // child numbers.
  Entry separator(entries[k].begin(), entries[k].begin() + std::ptrdiff_t(StoredKeySize(t->keyType, entries[k], 0, entries[k].size())));
  // The new page goes into the leaf chain right after the old one. If leaf 2 is followed by 7 and
  // splits off page 9, the chain becomes 2, 9, 7, and the back link of 7 has to change too.
  auto right_data = BuildPage(page_size, true, int16_t(left), next, entries, k, entries.size());
  if (uint16_t err = Install(*t, *leaf, BuildPage(page_size, true, prev, int16_t(right), entries, 0, k))) return SetFsError(err);
  if (uint16_t err = StorePage(*t, right, right_data)) return SetFsError(err);
  if (next == -1) {
    h.lastLeaf = int16_t(right);
  } else {
    std::vector<uint8_t> data;
    if (uint16_t err = ReadRawPage(*t, next, &data)) return SetFsError(err);
    // Bytes 4 and 5 of a leaf hold its previous-leaf link, low byte first.
    data[4] = uint8_t(right);
    data[5] = uint8_t(uint16_t(right) >> 8);
    if (uint16_t err = StorePage(*t, next, data)) return SetFsError(err);
  }
  // The leaf sits at level levels - 1, so its parent is at levels - 2. For a tree of a single leaf
  // this is -1, which makes InsertIntoIndex build a new root.
  return SetFsError(InsertIntoIndex(*t, int(h.levels) - 2, path, std::move(separator), int16_t(right)));
}

static uint16_t BtDeleteImpl(Btree* t, std::string_view key) {
  if (!ValidBtree(t)) return SetFsError(FS_BAD_ARGUMENT);
  if (t->readOnly) return SetFsError(FS_NO_PERMISSION);
  // Descend needs at least one level, so an empty tree is answered here.
  if (t->header.levels == 0) return SetFsError(FS_NOT_FOUND);
  key = CallerKey(*t, key);
  if (t->keyType == 'L' && key.size() != 4) return SetFsError(FS_BAD_ARGUMENT);
  std::vector<int32_t> path;
  PageSlot* leaf = nullptr;
  if (uint16_t err = Descend(*t, key, &path, &leaf)) return SetFsError(err);
  bool exists = false;
  size_t at = LeafInsertIndex(*t, *leaf, key, &exists);
  if (!exists) return SetFsError(FS_NOT_FOUND);
  auto entries = EntriesOf(*leaf);
  // Separators above are left alone even if one equals the deleted key, since they only steer the
  // descent and still divide the remaining keys correctly. A leaf that loses its last entry stays
  // in the chain with a count of 0.
  entries.erase(entries.begin() + std::ptrdiff_t(at));
  t->header.entryCount--;
  t->header.flags |= BT_HEADER_CHANGED;
  // Both leaf links are read into the new page image before Install replaces the old bytes.
  return SetFsError(Install(*t, *leaf,
                      BuildPage(t->header.pageSize, true, leaf->prevLeaf(), leaf->nextLeaf(), entries, 0, entries.size())));
}

// Public entry points: no exception leaves the container layer.
Btree* BtCreate(Container* c, std::string_view name, const BtCreateParams& params) {
  return Guard<Btree*>(nullptr, [&] { return BtCreateImpl(c, name, params); });
}

uint16_t BtInsert(Btree* t, std::string_view key, std::span<const uint8_t> record) {
  return GuardCode([&] { return BtInsertImpl(t, key, record); });
}

uint16_t BtDelete(Btree* t, std::string_view key) {
  return GuardCode([&] { return BtDeleteImpl(t, key); });
}

}  // namespace tb::fs
