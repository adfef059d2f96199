/*
 * Opens a title's keyword index and answers questions about it: keyword by ordinal, ordinal by
 * text, topics of a keyword, and full-text search over the keywords. The functions share one
 * handle holding a B-tree of keywords, a map between ordinals and tree positions, and, for names
 * starting with '|', a data subfile of topic numbers. Exact lookups yield a record that points
 * into that subfile. The handle comes from the open call and goes back through the close call; a
 * null handle or a wrong stamp makes a call return its error value.
 */
#include "tomebox/keyword_index.h"

#include "tomebox/search.h"

#include <memory>
#include <new>

#include "common/byte_cursor.h"
#include "container/btree.h"
#include "container/container_file.h"
#include "fts/breaker.h"
#include "fts/fts_error.h"
#include "fts/query_run.h"
#include "fts/title_tables.h"
#include "title/font_loader.h"
#include "title/title_state.h"

namespace tb {

struct KeywordIndex {
  ~KeywordIndex() {
    stamp = 0;
    // The map is a raw pointer, so it is freed by hand; the tree is a member and is still open
    // while this body runs.
    if (map) fs::BtMapFree(map);
  }
  uint32_t stamp = KEYWORD_INDEX_STAMP;
  // Not owned, and used again by each search, so the title must outlive the index.
  Title* title = nullptr;
  fs::BtreePtr tree;
  fs::BtMap* map = nullptr;
  fs::SubfilePtr data;  // none for ".WWT" indexes
  int32_t count = 0;
  std::string fullTextIndexName;
};

namespace {

constexpr size_t kMaxComposedName = 40;

KeywordIndex* Check(KeywordIndex* index) { return index && index->stamp == KEYWORD_INDEX_STAMP ? index : nullptr; }

struct KeywordRecord {
  uint16_t topicCount = 0;
  uint32_t offset = 0;
};

// The keyword's record by exact lookup.
std::optional<KeywordRecord> Lookup(KeywordIndex* index, std::string_view keyword) {
  std::vector<uint8_t> record;
  fs::BtPosition pos;
  if (fs::BtLookup(index->tree.get(), keyword, &pos, &record, 0) != fs::FS_OK) return std::nullopt;
  ByteCursor c(record);
  KeywordRecord r;
  r.topicCount = c.u16();
  r.offset = c.u32();
  if (!c.ok()) return std::nullopt;
  return r;
}

}  // namespace

KeywordIndex* KeywordIndexOpen(Title* title, std::string_view name, bool readOnly) {
  if (!CheckTitle(title) || name.empty()) return nullptr;
  // The first character picks the naming scheme: "|A" gives "|AKWBTREE", while "A" gives "A.WWT".
  const bool internal = name[0] == '|';
  const std::string n(name);
  const std::string treeName = n + (internal ? "KWBTREE" : ".WWT");
  const std::string mapName = n + (internal ? "KWMAP" : ".WWM");
  const std::string indexName = n + (internal ? "KWINDEX" : ".WWI");
  // The longest suffixes have 7 characters, so a '|' name may have at most 32 and others at most
  // 35. "KWDATA" is shorter than "KWBTREE" and needs no check of its own.
  if (treeName.size() >= kMaxComposedName || mapName.size() >= kMaxComposedName ||
      indexName.size() >= kMaxComposedName)
    return nullptr;
  try {
    // Keys sort with the title's character maps, which come with its fonts.
    TitleFontTable(title);
    // Held by a smart pointer until release, so each early return frees whatever was already
    // opened.
    auto index = std::make_unique<KeywordIndex>();
    index->title = title;
    fs::Container* c = title->container.get();
    index->tree.reset(fs::BtOpen(c, treeName, readOnly ? fs::SF_READ_ONLY : 0, &title->charMaps));
    if (!index->tree) return nullptr;
    index->map = fs::BtMapLoad(c, mapName);
    if (!index->map) return nullptr;
    if (fs::BtGetInfo(index->tree.get(), nullptr, &index->count, nullptr) != fs::FS_OK) return nullptr;
    if (internal) {
      index->data.reset(fs::SubfileOpen(c, n + "KWDATA", fs::SF_READ_ONLY));
      if (!index->data) return nullptr;
    }
    // Only the name is kept: a missing full-text index does not stop the open and shows up when a
    // search is run.
    index->fullTextIndexName = indexName;
    return index.release();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void KeywordIndexClose(KeywordIndex* index) {
  if (Check(index)) delete index;
}

int32_t KeywordCount(KeywordIndex* index) { return Check(index) ? index->count : -1; }

uint16_t KeywordAt(KeywordIndex* index, int32_t ordinal, std::string* keyword, size_t bufferSize) {
  if (!Check(index) || !keyword) return TITLE_ERR_BAD_ARGUMENT;
  if (ordinal < 0 || ordinal >= index->count) return TITLE_ERR_ORDINAL_RANGE;
  // Leaves one place of the caller's buffer free; a size of 0 stays 0 instead of wrapping round.
  const size_t cut = bufferSize > 0 ? bufferSize - 1 : 0;
  return fs::BtMapKeyAtIndex(index->tree.get(), index->map, keyword, cut, ordinal);
}

// With keywords "apple", "cat", "dog" in that order, "cat" gives 1, "bat" lands on "cat" and gives
// 0, and "zoo" gives 2. Text before the first keyword gives 0. An empty index gives -1, the same
// as a failure.
int32_t KeywordIndexOf(KeywordIndex* index, std::string_view text) {
  if (!Check(index)) return -1;
  fs::BtPosition pos;
  const uint16_t err = fs::BtLookup(index->tree.get(), text, &pos, nullptr, 0);
  if (err != fs::FS_OK && err != fs::FS_NOT_FOUND) return -1;
  if (pos.page == -1) return index->count - 1;  // after every keyword
  std::string found;
  if (fs::BtReadAt(index->tree.get(), pos, &found, kMaxKeywordLength, nullptr) != fs::FS_OK) return -1;
  int32_t ordinal = -1;
  if (fs::BtMapIndexOfKey(index->tree.get(), index->map, &ordinal, found) != fs::FS_OK) return -1;
  // A miss lands on the next keyword: the answer is the one before it.
  if (!fs::BtKeysEqual(index->tree.get(), text, found) && ordinal > 0) return ordinal - 1;
  return ordinal;
}

uint16_t KeywordTopicCount(KeywordIndex* index, std::string_view keyword) {
  if (!Check(index)) return kNoKeywordCount;
  auto r = Lookup(index, keyword);
  return r ? r->topicCount : kNoKeywordCount;
}

// Returns bytes read, not topics, or -1. With offset 100, first 2, count 5 and a 116-byte subfile,
// reading starts at 108, the 20 bytes wanted are cut to 8, and two topics come back. The count is
// not held to the keyword's own number of topics, so callers must limit it themselves.
int32_t KeywordTopics(KeywordIndex* index, std::string_view keyword, int32_t first, int32_t count,
                      std::vector<uint32_t>* topics) {
  if (!Check(index) || !index->data || !topics || first < 0 || count < 0) return -1;
  auto r = Lookup(index, keyword);
  if (!r) return -1;
  // Computed in 64 bits, since a 32-bit offset plus four times the first topic can exceed the
  // int32_t range; the check against the size makes the later narrowing lossless.
  const int64_t at = int64_t(r->offset) + 4 * int64_t(first);
  const int64_t bytes = 4 * int64_t(count);
  const int32_t size = fs::SubfileSize(index->data.get());
  if (size < 0 || at > size) return -1;
  // Never ask for more than the data file holds, whatever the caller's count.
  const int32_t want = int32_t(std::min<int64_t>(bytes, size - at));
  if (fs::SubfileSeek(index->data.get(), int32_t(at), 0) < 0) return -1;
  std::vector<uint8_t> raw(static_cast<size_t>(want));
  const int32_t n = fs::SubfileRead(index->data.get(), raw.data(), want);
  if (n < 0) return -1;
  ByteCursor c(std::span<const uint8_t>(raw).first(size_t(n)));
  topics->clear();
  while (c.remaining() >= 4) topics->push_back(c.u32());
  return n;
}

uint16_t KeywordSearch(KeywordIndex* index, uint16_t flags, std::string_view query, uintptr_t value,
                       TopicList** list) {
  // Cleared before the other checks, so the caller sees null on each failure.
  if (list) *list = nullptr;
  if (!Check(index) || !list) return TITLE_ERR_BAD_ARGUMENT;
  try {
    fts::WordBreakerTable* breakers = fts::TitleWordBreakersForChange(index->title);
    const fts::OpTable* operators = fts::TitleOperators(index->title);
    if (!breakers || !operators) return QUERY_ERR_NOT_AVAILABLE;
    // Keywords are plain words, whatever the title's topic text is broken with.
    breakers->entries[0].breaker = &fts::FBreakWords;
    Status openError;
    std::unique_ptr<fts::Index, decltype(&fts::CloseIndex)> fullText(
        fts::OpenIndex(index->title->container.get(), index->fullTextIndexName, nullptr, value, &openError),
        &fts::CloseIndex);
    if (!fullText) {
      return openError.code == fts::ERR_OUT_OF_MEMORY ? TITLE_ERR_OUT_OF_MEMORY : TITLE_ERR_NO_KEYWORD_INDEX;
    }
    fts::QueryRunRequest request;
    request.index = fullText.get();
    request.breakers = breakers;
    request.operators = operators;
    request.text = query;
    // These three flags are added to whatever the caller passes and cannot be switched off.
    request.flags = uint16_t(flags | QUERY_TOPIC_ORDER | QUERY_IN_MEMORY | QUERY_SET_GROUP);
    // The list keeps its hits in memory, so it outlives the index closed here.
    Result<TopicList*> run = fts::RunQuery(request, nullptr);
    *list = run.has_value() ? *run : nullptr;
    return run.code();
  } catch (const std::bad_alloc&) {
    return TITLE_ERR_OUT_OF_MEMORY;
  }
}

}  // namespace tb
