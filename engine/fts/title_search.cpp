/*
 * Answers questions about a title's full-text index, topic catalog and topic titles, opening each
 * resource when first needed. An opened handle goes into a part in one of the Title's slots, and
 * later calls find it there; a failed open leaves the slot empty. A topic number becomes a title
 * in two steps: its catalog record gives an address, and that address is the key into the title
 * b-tree. The providers are thin wrappers that turn missing results into their codes' failure
 * values, and they answer only after RegisterFtsSearchInfo has run.
 */
#include "fts/title_search.h"

#include <cstring>

#include "container/btree.h"
#include "fts/search_api.h"
#include "title/title_info_registry.h"
#include "title/title_state.h"

namespace tb::fts {

namespace {

// Owns the handle: it is closed when the part is destroyed, so callers of TitleIndex must not
// close it themselves.
struct IndexPart : TitlePart {
  Index* index = nullptr;
  ~IndexPart() override { CloseIndex(index); }
};
struct CatalogPart : TitlePart {
  CatalogHandle* catalog = nullptr;
  ~CatalogPart() override { CloseCatalog(catalog); }
};
struct TitleBtreePart : TitlePart {
  fs::BtreePtr tree;
};

// Expects a title that has already passed CheckTitle, as TitleCatalogAddress ensures.
CatalogHandle* TitleCatalog(Title* t) {
  if (auto* part = t->part<CatalogPart>(TitleSlot::Catalog)) return part->catalog;
  Status error;
  CatalogHandle* c = OpenCatalog(t->container.get(), "|CATALOG", &error);
  if (!c) return nullptr;
  auto part = std::make_unique<CatalogPart>();
  part->catalog = c;
  t->setPart(TitleSlot::Catalog, std::move(part));
  return c;
}

fs::Btree* TitleBtree(Title* t) {
  if (auto* part = t->part<TitleBtreePart>(TitleSlot::TitleBtree)) return part->tree.get();
  fs::BtreePtr tree(fs::BtOpen(t->container.get(), "|TTLBTREE", fs::SF_READ_ONLY, &t->charMaps));
  if (!tree) return nullptr;
  auto part = std::make_unique<TitleBtreePart>();
  part->tree = std::move(tree);
  // Taken before the move below, which leaves `part` null.
  fs::Btree* raw = part->tree.get();
  t->setPart(TitleSlot::TitleBtree, std::move(part));
  return raw;
}

// Cuts at the first zero byte; without one, find gives npos and the whole record is kept.
std::string RecordText(const std::vector<uint8_t>& record) {
  std::string s(record.begin(), record.end());
  return s.substr(0, s.find('\0'));
}

intptr_t IndexInfo(Title& t, int32_t p, void*) {
  if (p != 0) return 0;
  return TitleIndex(&t) ? 1 : 0;
}

intptr_t IndexHandleInfo(Title& t, int32_t, void*) { return reinterpret_cast<intptr_t>(TitleIndex(&t)); }

// A negative p is refused before the cast, which would turn -1 into topic 4294967295.
intptr_t CatalogInfo(Title& t, int32_t p, void*) {
  if (p < 0) return -1;
  auto a = TitleCatalogAddress(&t, uint32_t(p));
  return a ? intptr_t(*a) : -1;
}

// A null buffer is allowed and asks for the length alone.
intptr_t TopicTitleInfo(Title& t, int32_t p, void* buffer) {
  if (p < 0) return -1;
  auto a = TitleCatalogAddress(&t, uint32_t(p));
  if (!a) return -1;
  auto title = TitleTopicTitleAt(&t, *a, true);
  if (!title) return -1;
  if (buffer) *static_cast<std::string*>(buffer) = *title;
  return intptr_t(title->size());
}

// Here p is an address, not a topic number, so a negative value is a valid upper-half address and
// is not refused.
intptr_t TitleAtInfo(Title& t, int32_t p, void* buffer) {
  auto title = TitleTopicTitleAt(&t, uint32_t(p), false);
  if (!title) return -1;
  if (buffer) *static_cast<std::string*>(buffer) = *title;
  return 0;
}

}  // namespace

void RegisterFtsSearchInfo() {
  RegisterTitleInfoProvider(TI_INDEX, &IndexInfo);
  RegisterTitleInfoProvider(TI_INDEX_HANDLE, &IndexHandleInfo);
  RegisterTitleInfoProvider(TI_CATALOG_LOOKUP, &CatalogInfo);
  RegisterTitleInfoProvider(TI_TOPIC_TITLE, &TopicTitleInfo);
  RegisterTitleInfoProvider(TI_TITLE_AT, &TitleAtInfo);
}

Index* TitleIndex(Title* title) {
  Title* t = CheckTitle(title);
  if (!t) return nullptr;
  if (auto* part = t->part<IndexPart>(TitleSlot::FullTextIndex)) return part->index;
  Status error;
  Index* index = OpenIndex(t->container.get(), "|MVINDEX", t->indexCallback, t->indexCallbackValue, &error);
  if (!index) return nullptr;  // not kept: a later request tries again
  auto part = std::make_unique<IndexPart>();
  part->index = index;
  t->setPart(TitleSlot::FullTextIndex, std::move(part));
  return index;
}

std::optional<uint32_t> TitleCatalogAddress(Title* title, uint32_t topic) {
  Title* t = CheckTitle(title);
  if (!t) return std::nullopt;
  CatalogHandle* c = TitleCatalog(t);
  if (!c) return std::nullopt;
  // The buffer must hold a full record, though only its first four bytes, the address, are used.
  int32_t size = CatalogRecordSize(c);
  if (size < 4) return std::nullopt;
  std::vector<uint8_t> record(size_t(size), 0);
  if (CatalogRecord(c, topic, record) != 0) return std::nullopt;
  uint32_t a;
  std::memcpy(&a, record.data(), 4);
  return a;  // little-endian host
}

// With keys 100 and 200, an inexact request for 150 misses, is placed at 200 and steps back to
// 100. A request for 250 lies past the last key, so it takes the last record.
std::optional<std::string> TitleTopicTitleAt(Title* title, uint32_t address, bool exact) {
  Title* t = CheckTitle(title);
  if (!t) return std::nullopt;
  fs::Btree* tree = TitleBtree(t);
  if (!tree) return std::nullopt;
  std::vector<uint8_t> record;
  fs::BtPosition pos;
  uint16_t rc = fs::BtLookup(tree, fs::BtKeyFromLong(int32_t(address)), &pos, &record);
  if (rc == fs::FS_OK) return RecordText(record);
  if (exact || rc != fs::FS_NOT_FOUND) return std::nullopt;
  // Not a key: the topic containing the address is the one at the key before it.
  std::string key;
  if (pos.page == -1) {
    if (fs::BtLast(tree, &key, &record, &pos) != fs::FS_OK) return std::nullopt;
    return RecordText(record);
  }
  // An address below the first key has nothing before it: the move does not report -1 and there is
  // no title.
  int32_t moved = 0;
  fs::BtPosition before;
  if (fs::BtMove(tree, pos, -1, &moved, &before) != fs::FS_OK || moved != -1) return std::nullopt;
  if (fs::BtReadAt(tree, before, &key, 64, &record) != fs::FS_OK) return std::nullopt;
  return RecordText(record);
}

}  // namespace tb::fts
