/*
 * Wraps index files, hit lists and catalogs in stamped heap handles and turns failures into error
 * records, codes or sentinel results. An index is opened through the search file layer, then
 * searched; SearchIndex evaluates the query tree, optionally marks the hit topics in a bit set and
 * returns a separate hit list handle. Accessors check the handle before they touch the object
 * behind it. The caller owns each returned handle and ends it with the matching close or free
 * function.
 */
#include "fts/search_api.h"

#include <new>

#include "fts/evaluate.h"

namespace tb::fts {

namespace {

// Fills the caller's error record, when there is one.
void Report(Status* error, Status status) {
  if (error) *error = std::move(status);
}

// The order of the tests matters: null first, then the stamp, then the owned object, because each
// test reads through the one before.
bool Valid(const Index* i) { return i && i->stamp == kIndexStamp && i->file; }
bool Valid(const HitListHandle* h) { return h && h->stamp == kHitListStamp && h->list; }
bool Valid(const CatalogHandle* c) { return c && c->stamp == kCatalogStamp && c->catalog; }

// Eight topics share a byte, lowest bit first: topic 10 grows the vector to 2 bytes and sets bit 2
// of byte 1. Bits already set are kept.
void SetBit(std::vector<uint8_t>& bits, uint32_t topic) {
  if (bits.size() <= topic >> 3) bits.resize((topic >> 3) + 1, 0);
  bits[topic >> 3] |= uint8_t(1u << (topic & 7));
}

}  // namespace

Index* OpenIndex(fs::Container* container, std::string_view name, SearchCallback callback, uintptr_t value,
                 Status* error) {
  // Clears the caller's record first, so that an error from an earlier call does not survive a
  // success.
  Report(error, Status::success());
  auto file = OpenSearchFile(container, name, "|MVINDEX", int32_t(kIndexHeaderRead));
  if (!file.ok()) {
    Report(error, file.status());
    return nullptr;
  }
  // Installed before IndexFile::open, so that reads made while opening the index run the callback
  // too.
  if (callback) (*file)->setCallback(std::move(callback), value);
  auto index = IndexFile::open(std::move(file).value());
  if (!index.ok()) {
    Report(error, index.status());
    return nullptr;
  }
  auto* handle = new (std::nothrow) Index;
  if (!handle) {
    Report(error, Fail(ERR_OUT_OF_MEMORY));
    return nullptr;
  }
  handle->file = std::move(index).value();
  return handle;
}

void CloseIndex(Index* index) {
  if (!Valid(index)) return;
  index->stamp = 0;
  delete index;
}

HitListHandle* SearchIndex(Index* index, const SearchQuery& query, uint32_t flags, std::vector<uint8_t>* setGroup,
                           Status* error, size_t maxRecords) {
  Report(error, Status::success());
  if (!Valid(index)) {
    Report(error, Fail(ERR_NO_FILE, "no open index"));
    return nullptr;
  }
  // A null root is an error; a query that finds nothing is passed as a node of kind Empty, as
  // BuildSearchTree makes it.
  if (!query.root) {
    Report(error, Fail(ERR_BAD_ARGUMENT, "empty query tree"));
    return nullptr;
  }
  EvalParams p;
  p.flags = flags;
  p.nearDistance = query.nearDistance;
  p.group = query.group;
  p.limitToGroup = query.limitToGroup;
  p.maxRecords = maxRecords;
  auto result = Evaluate(*index->file, *query.root, p);
  // Tests has_value() rather than ok(), because a result may carry hits and a failure together.
  // Only a result without hits data ends the search here.
  if (!result.has_value()) {
    Report(error, Status(result.status()).at(query.root->position));
    return nullptr;
  }
  // Running out of hit memory still gives the hits found so far, with the failure beside them.
  Status searchError = result.status();
  // Must run before the hits are moved into the list below. The set is grown to whole bytes, 10
  // topics needing (10 + 7) / 8 = 2, but is never shrunk or cleared, so hits add to the bits
  // already there.
  if (setGroup && (flags & SEARCH_SET_GROUP)) {
    uint32_t topics = index->file->header().topicCount;
    if (setGroup->size() < (topics + 7) / 8) setGroup->resize((topics + 7) / 8, 0);
    for (const TopicHit& h : result->hits) SetBit(*setGroup, h.topic);
  }
  auto list = HitList::make(std::move(*result), index->file->header().topicCount, !(flags & SEARCH_IN_MEMORY));
  if (!list.ok()) {
    Report(error, list.status());
    return nullptr;
  }
  auto* handle = new (std::nothrow) HitListHandle;
  if (!handle) {
    Report(error, Fail(ERR_OUT_OF_MEMORY));
    return nullptr;
  }
  handle->list = std::move(list).value();
  // A non-null handle can therefore come with a failure in the error record: the caller must look
  // at both to know whether the hits are complete.
  handle->list->searchError = searchError.code;
  Report(error, std::move(searchError));
  return handle;
}

int32_t HitListTopicCount(HitListHandle* hits) {
  // Capped at INT32_MAX, since a larger count would turn negative in the cast and could be taken
  // for the -1 of an invalid handle.
  return Valid(hits) ? int32_t(std::min<uint32_t>(hits->list->topicCount(), INT32_MAX)) : -1;
}

bool HitListTopicAt(HitListHandle* hits, uint32_t i, uint32_t* topic, uint32_t* occurrenceCount) {
  return Valid(hits) && hits->list->topicNumberAt(i, topic, occurrenceCount);
}

int64_t HitListFindTopic(HitListHandle* hits, uint32_t topic) {
  return Valid(hits) ? hits->list->findTopic(topic) : -1;
}

// Looks up the topic first, then the occurrence within it. The record is written only after both
// succeed, so a failure leaves it as it was.
bool HitListOccurrenceAt(HitListHandle* hits, uint32_t topicIndex, uint32_t j, HitRecord* record) {
  if (!Valid(hits) || !record) return false;
  auto h = hits->list->topicAt(topicIndex);
  if (!h.ok()) return false;
  auto o = hits->list->occurrenceAt(*h, j);
  if (!o.ok()) return false;
  record->address = o->address;
  record->length = o->length;
  return true;
}

int64_t HitListTitleTopicCount(HitListHandle* hits) { return Valid(hits) ? hits->list->titleTopicCount() : -1; }

// Adds the list's topics to `bits` without clearing it. When a topic cannot be read, the bits of
// the topics before it stay set.
bool HitListToGroup(HitListHandle* hits, std::vector<uint8_t>& bits) {
  if (!Valid(hits)) return false;
  for (uint32_t i = 0; i < hits->list->topicCount(); ++i) {
    auto h = hits->list->topicAt(i);
    if (!h.ok()) return false;
    SetBit(bits, h->topic);
  }
  return true;
}

void FreeHitList(HitListHandle* hits) {
  if (!Valid(hits)) return;
  hits->stamp = 0;
  delete hits;
}

CatalogHandle* OpenCatalog(fs::Container* container, std::string_view name, Status* error) {
  Report(error, Status::success());
  auto file = OpenSearchFile(container, name, "|CATALOG");
  if (!file.ok()) {
    Report(error, file.status());
    return nullptr;
  }
  auto catalog = Catalog::open(std::move(file).value());
  if (!catalog.ok()) {
    Report(error, catalog.status());
    return nullptr;
  }
  auto* handle = new (std::nothrow) CatalogHandle;
  if (!handle) {
    Report(error, Fail(ERR_OUT_OF_MEMORY));
    return nullptr;
  }
  handle->catalog = std::move(catalog).value();
  return handle;
}

// Reduces the status to its numeric code, since this call has no error record to fill; an invalid
// handle gives ERR_NO_FILE.
uint16_t CatalogRecord(CatalogHandle* catalog, uint32_t n, std::span<uint8_t> buffer) {
  if (!Valid(catalog)) return ERR_NO_FILE;
  return catalog->catalog->record(n, buffer).code;
}
// These three getters return -1 for an invalid handle; the 64-bit results leave room for it beside
// large counts.
int64_t CatalogRecordCount(CatalogHandle* c) { return Valid(c) ? c->catalog->recordCount() : -1; }
int64_t CatalogFirstRecord(CatalogHandle* c) { return Valid(c) ? c->catalog->firstRecord() : -1; }
int32_t CatalogRecordSize(CatalogHandle* c) { return Valid(c) ? c->catalog->recordSize() : -1; }

void CloseCatalog(CatalogHandle* catalog) {
  if (!Valid(catalog)) return;
  catalog->stamp = 0;
  delete catalog;
}

}  // namespace tb::fts
