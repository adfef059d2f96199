#pragma once
// The search layer's handles: an open index, a hit list and a catalog, each stamped so that
// every operation checks it first. Failures go to the caller's error record.

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "container/container_file.h"
#include "fts/catalog.h"
#include "fts/hit_list.h"
#include "fts/index_file.h"
#include "fts/search_error.h"
#include "fts/search_file.h"
#include "fts/search_tree.h"

namespace tb::fts {

constexpr uint32_t kIndexStamp = 0x58444E49;    // "INDX"
constexpr uint32_t kHitListStamp = 0x54534C48;  // "HLST"
constexpr uint32_t kCatalogStamp = 0x47544143;  // "CATG"

struct Index {
  uint32_t stamp = kIndexStamp;
  std::unique_ptr<IndexFile> file;
};
struct HitListHandle {
  uint32_t stamp = kHitListStamp;
  std::unique_ptr<HitList> list;
  // The last topic looked up by HitsOfTopic and its index (-1: none).
  int64_t lastTopic = -1, lastIndex = -1;
};
struct CatalogHandle {
  uint32_t stamp = kCatalogStamp;
  std::unique_ptr<Catalog> catalog;
};

// A parsed query as index search needs it.
struct SearchQuery {
  const SearchNode* root = nullptr;
  uint16_t nearDistance = 8;
  std::span<const uint8_t> group;  // topic bit set limiting the search
  bool limitToGroup = false;
};

// The caller's record of one hit occurrence: three 32-bit values and one byte. Only the text
// address and the length are written.
struct HitRecord {
  uint32_t address = 0;
  uint32_t value1 = 0;
  uint32_t value2 = 0;
  uint8_t length = 0;
};

Index* OpenIndex(fs::Container* container, std::string_view name, SearchCallback callback, uintptr_t value,
                 Status* error);
void CloseIndex(Index* index);

// flags: SEARCH_WEIGHTS 0x100, SEARCH_TOPIC_ORDER 0x200, SEARCH_IN_MEMORY 0x400, SEARCH_SET_GROUP
// 0x800 (sets the bit of every hit topic in *setGroup, grown to the title's topic count).
// `maxRecords` limits hit memory (0: only the system's limit).
HitListHandle* SearchIndex(Index* index, const SearchQuery& query, uint32_t flags, std::vector<uint8_t>* setGroup,
                           Status* error, size_t maxRecords = 0);

int32_t HitListTopicCount(HitListHandle* hits);  // -1 for an invalid handle
bool HitListTopicAt(HitListHandle* hits, uint32_t i, uint32_t* topic, uint32_t* occurrenceCount);
int64_t HitListFindTopic(HitListHandle* hits, uint32_t topic);
bool HitListOccurrenceAt(HitListHandle* hits, uint32_t topicIndex, uint32_t j, HitRecord* record);
int64_t HitListTitleTopicCount(HitListHandle* hits);
bool HitListToGroup(HitListHandle* hits, std::vector<uint8_t>& bits);
void FreeHitList(HitListHandle* hits);

CatalogHandle* OpenCatalog(fs::Container* container, std::string_view name, Status* error);
uint16_t CatalogRecord(CatalogHandle* catalog, uint32_t n, std::span<uint8_t> buffer);
int64_t CatalogRecordCount(CatalogHandle* catalog);
int64_t CatalogFirstRecord(CatalogHandle* catalog);
int32_t CatalogRecordSize(CatalogHandle* catalog);
void CloseCatalog(CatalogHandle* catalog);

}  // namespace tb::fts
