/*
 * Builds a title's topic storage when it opens and lets callers reach it through the Title handle.
 * OpenTopicStorage, run as a registered open step, puts the phrase table and then the store in the
 * title's slots. The title-level record calls fetch the store through TitleTopicStore and forward
 * to it, or report failure when there is none. The context tree is opened only by the first lookup
 * that needs it.
 */
#include "title/topic_title.h"

#include "container/btree.h"
#include "title/title_info_registry.h"
#include "title/title_state.h"
#include "title/topic_errors.h"

namespace tb {
namespace {

struct PhrasePart : TitlePart {
  std::optional<PhraseTable> table;
};

// The store keeps bare pointers to the table in PhrasePart and to the open topic file, so it must
// not be used after either is gone.
struct StorePart : TitlePart {
  std::unique_ptr<TopicStore> store;
};

struct ContextPart : TitlePart {
  fs::BtreePtr tree;
};

Result<size_t> ReadTopicBytes(fs::Subfile* topic, uint32_t offset, std::span<uint8_t> out) {
  // A successful seek returns the position asked for. When a failure leaves no file-system code,
  // TITLE_ERR_READ_FAILED is used, so the caller does not get a failure with code 0.
  if (fs::SubfileSeek(topic, int32_t(offset), 0) != int32_t(offset)) {
    const uint16_t code = fs::GetFsError();
    return Fail(code ? code : TITLE_ERR_READ_FAILED, "|TOPIC: seek failed");
  }
  const int32_t n = fs::SubfileRead(topic, out.data(), int32_t(out.size()));
  if (n < 0) {
    const uint16_t code = fs::GetFsError();
    return Fail(code ? code : TITLE_ERR_READ_FAILED, "|TOPIC: read failed");
  }
  return size_t(n);
}

// Runs when a title opens, after "|TOPIC" is open: a damaged "|Phrases" fails the open.
Status OpenTopicStorage(Title& t) {
  auto phrases = LoadPhraseTable(t.container.get());
  if (!phrases) return phrases.status();
  auto phrasePart = std::make_unique<PhrasePart>();
  phrasePart->table = std::move(*phrases);
  // Taken only after the table has moved into the heap-allocated part. Handing the unique_ptr to
  // the slot leaves the part where it is, so the pointer stays good; null means no phrase
  // compression.
  const PhraseTable* table = phrasePart->table ? &*phrasePart->table : nullptr;
  t.setPart(TitleSlot::PhraseTable, std::move(phrasePart));

  fs::Subfile* topic = t.topicFile.get();
  const int32_t size = fs::SubfileSize(topic);
  // Must come before the cast below, which would turn -1 into a size of nearly 4 GiB.
  if (size < 0) return Fail(TITLE_ERR_BAD_TITLE, "|TOPIC: size unknown");
  auto storePart = std::make_unique<StorePart>();
  storePart->store = std::make_unique<TopicStore>(
      [topic](uint32_t offset, std::span<uint8_t> out) { return ReadTopicBytes(topic, offset, out); }, uint32_t(size),
      t.compressed, table);
  t.setPart(TitleSlot::BlockCache, std::move(storePart));
  return Status::success();
}

}  // namespace

void RegisterTopicStorage() { RegisterTitleOpenStep(&OpenTopicStorage); }

// Callers test twice: a failed result means the subfile exists but cannot be read or parsed, while
// an empty optional is the normal answer for a title without phrases.
Result<std::optional<PhraseTable>> LoadPhraseTable(fs::Container* container) {
  if (!fs::SubfileExists(container, "|Phrases")) return std::optional<PhraseTable>();
  std::string bytes;
  if (!fs::SubfileReadAll(container, "|Phrases", bytes, 16 * 1024 * 1024)) {
    const uint16_t code = fs::GetFsError();
    return Fail(code ? code : TITLE_ERR_BAD_TITLE, "|Phrases: cannot be read");
  }
  auto table = ParsePhraseTable(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  if (!table) return table.status();
  return std::optional<PhraseTable>(std::move(*table));
}

TopicStore* TitleTopicStore(Title* title) {
  Title* t = CheckTitle(title);
  if (!t) return nullptr;
  auto* part = t->part<StorePart>(TitleSlot::BlockCache);
  return part ? part->store.get() : nullptr;
}

namespace {
Status NoStore() { return Fail(TITLE_ERR_BAD_ARGUMENT, "not an open title"); }
}  // namespace

Result<TopicBlockView> LoadTopicBlock(Title* title, uint32_t block) {
  TopicStore* s = TitleTopicStore(title);
  if (!s) return NoStore();
  return s->LoadTopicBlock(block);
}

Result<FC> LoadFcObject(Title* title, RecordAddress a) {
  TopicStore* s = TitleTopicStore(title);
  if (!s) return NoStore();
  return s->LoadFcObject(a);
}

Result<FC> FindTopic(Title* title, RecordAddress a, TopicInfo* info) {
  TopicStore* s = TitleTopicStore(title);
  if (!s) return NoStore();
  return s->FindTopic(a, info);
}

Result<FC> LoadAdjacentFc(Title* title, const FC& fc, Direction direction, RecordAddress rangeStart,
                          RecordAddress rangeEnd) {
  TopicStore* s = TitleTopicStore(title);
  if (!s) return NoStore();
  return s->LoadAdjacentFc(fc, direction, rangeStart, rangeEnd);
}

std::pair<RecordAddress, uint32_t> AddressToRecord(Title* title, TopicAddress t) {
  TopicStore* s = TitleTopicStore(title);
  if (!s) return {kNoAddress, kNoAddress};
  return s->AddressToRecord(t);
}

Result<uint32_t> RecordCharOffset(Title* title, uint32_t block, RecordAddress a) {
  TopicStore* s = TitleTopicStore(title);
  if (!s) return NoStore();
  return s->RecordCharOffset(block, a);
}

TopicAddress LookupContext(Title* title, uint32_t hash) {
  Title* t = CheckTitle(title);
  if (!t) return kNoAddress;
  auto* part = t->part<ContextPart>(TitleSlot::ContextBtree);
  if (!part) {
    // Opened on first use and kept; a title without one answers -1 every time.
    fs::Btree* tree = fs::BtOpen(t->container.get(), "|CONTEXT", fs::SF_READ_ONLY, &t->charMaps);
    if (!tree) return kNoAddress;
    auto p = std::make_unique<ContextPart>();
    p->tree.reset(tree);
    // Kept before the move, since p is empty once the slot owns the part and the lookup below
    // still needs it.
    part = p.get();
    t->setPart(TitleSlot::ContextBtree, std::move(p));
  }
  std::vector<uint8_t> record;
  fs::BtPosition pos;
  if (fs::BtLookup(part->tree.get(), fs::BtKeyFromLong(int32_t(hash)), &pos, &record) != fs::FS_OK) return kNoAddress;
  if (record.size() < 4) return kNoAddress;
  // Little-endian: the hex bytes 10 02 00 00 give 0x210 = 528. Each byte is made unsigned first,
  // since a promoted int shifted left by 24 could run into its sign bit.
  return uint32_t(record[0]) | uint32_t(record[1]) << 8 | uint32_t(record[2]) << 16 | uint32_t(record[3]) << 24;
}

}  // namespace tb
