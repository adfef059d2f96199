#pragma once
// Reader of the full-text index "|MVINDEX".
//
// File: a 2,048-byte header, then pages of 4,096 bytes (page n at 2,048 + n × 4,096).
// Header (little-endian):
// | off | size | meaning                                                                  |
// |-----|------|--------------------------------------------------------------------------|
// | 0   | 2    | must be 0                                                                |
// | 2   | 2    | version, 7 or 8                                                          |
// | 4   | 4    | number of topics of the title                                            |
// | 12  | 1    | flags: 0x01 field numbers, 0x04 word numbers, 0x08 addresses, 0x10 lengths |
// | 13  | 1    | bit 0: every topic of a term carries a 16-bit weight                     |
// | 14  | 4    | root page                                                                |
// | 18  | 2    | levels (1: the root is a leaf)                                           |
// | 20  | 2    | coding of a term's topic count - 1                                       |
// | 22  | 2    | coding of a topic's occurrence count - 1                                 |
// | 24  | 2    | coding of word-number gaps                                               |
// | 30  | 2    | coding of text-address gaps                                              |
// | 32  | 2    | coding of length values                                                  |
// | 34  | 2    | coding of length run counts                                              |
//
// Pages start with the 16-bit offset of their first entry. Terms are front-coded against the
// previous term of the same page: a byte with bit 7 set holds prefix (bits 4-6) and suffix
// (bits 0-3) lengths, else two bytes prefix, suffix; then the suffix bytes.
// Internal entry: term, field varint (flag 0x01), child page varint; the child holds the terms
// up to and including the entry's term. Internal pages have no next-page link: their entries
// may run to the end of the page.
// Leaf entry: term, data length (version 8: 1 byte below 128, else 2 bytes high first with
// bit 7 set), field varint (flag 0x01), then the occurrence bit stream, which continues at
// offset 2 of the next leaf page when it reaches the usable end (4,088 in version 7, 4,084 in
// version 8); the entry ends at a byte boundary. 0xFF or the usable end closes a page; the
// next leaf page number (-1 after the last) is at offset 4,092.
//
// Occurrence stream: S bit (every topic has one occurrence); the term's topic coding (1 →
// scheme 1, 01 → scheme 2, 00 → scheme 0; schemes 1 and 2 add a 5-bit parameter); topic
// count - 1; per topic: topic gap, weight (16 bits, header byte 13 bit 0), occurrence count
// - 1 (only when a flag of 0x1C is set and S is 0); per occurrence: word gap (0x04), address
// gap (0x08), length (0x10, run-length: run count then value; count 0 = all the rest).
// Gaps: the first value is the gap itself, each next is previous + gap + 1.

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/status.h"
#include "fts/bit_reader.h"
#include "fts/posting.h"
#include "fts/search_file.h"

namespace tb::fts {

constexpr uint32_t kIndexHeaderSize = 2048;
// The part of the header read: opening reads nothing else near the start of the file.
constexpr uint32_t kIndexHeaderRead = 56;
constexpr uint32_t kIndexPageSize = 4096;
constexpr uint32_t kLeafNextOffset = 4092;
constexpr uint8_t INDEX_FIELDS = 0x01;
constexpr uint8_t INDEX_WORD_NUMBERS = 0x04;
constexpr uint8_t INDEX_ADDRESSES = 0x08;
constexpr uint8_t INDEX_LENGTHS = 0x10;

struct IndexHeader {
  uint16_t version = 8;
  uint32_t topicCount = 0;
  uint8_t flags = 0;
  uint8_t weightFlags = 0;
  uint32_t rootPage = 0;
  uint16_t levels = 1;
  Coding topicCountCoding, occurrenceCountCoding, wordGapCoding, addressGapCoding, lengthCoding,
      lengthRunCoding;

  bool hasFields() const { return flags & INDEX_FIELDS; }
  bool hasWeights() const { return weightFlags & 1; }
  uint32_t usableEnd() const { return version == 7 ? kIndexPageSize - 8 : kIndexPageSize - 12; }
};

// What one term of a query looks for.
struct TermQuery {
  enum class Kind { Plain, Wildcard, Range };
  Kind kind = Kind::Plain;
  std::string term;   // plain term, wildcard pattern, or range lower bound
  std::string upper;  // range upper bound
  uint32_t field = 0;
};

// How matching entries are decoded.
struct DecodeOptions {
  std::span<const uint8_t> group;  // topic bit set limiting the search; empty: all topics
  bool limitToGroup = false;
  bool weights = false;       // compute occurrence weights (index must carry weights)
  uint16_t wordWeight = 65535;
  size_t* budget = nullptr;   // records still allowed (topics + occurrences); null: unlimited
  // Reading a term into an operator: only topics of this list (ascending) are kept; the
  // others are read and dropped. Null: every topic.
  const std::vector<TopicHit>* keepOnly = nullptr;
  bool topicsOnly = false;    // keep the topics without their occurrences
};

bool WildcardMatch(std::string_view pattern, std::string_view text);

// Bytes of decoded terms an index keeps for later queries unless told otherwise.
constexpr size_t kDefaultTermCacheBytes = size_t(64) << 20;

class IndexFile {
 public:
  // Reads and checks the header: ERR_BAD_FORMAT for a wrong version or marker, ERR_READ when
  // the file is too short, ERR_BAD_OPERATOR for a root or level count outside the file.
  static Result<std::unique_ptr<IndexFile>> open(std::unique_ptr<SearchFile> file);

  const IndexHeader& header() const { return header_; }
  uint32_t pageCount() const { return pageCount_; }

  // Called for each matching entry with its decoded topics (only those in the group).
  using EntryVisitor = std::function<Status(std::string_view term, uint32_t field, Postings&& postings)>;

  // Finds the entries matching `query` and hands each to `visit`. ERR_HIT_MEMORY when the
  // budget runs out (the entry in hand is passed on, cut short, before returning).
  Status lookup(const TermQuery& query, const DecodeOptions& options, const EntryVisitor& visit);
  // Every entry of the index in order (listing and checking).
  Status forEachEntry(const EntryVisitor& visit);

  // Decoded terms are kept, least recently used first out, within this many bytes (0: none
  // kept); lowering the limit drops what no longer fits. A term is kept from the second time
  // it is asked for, so a single query costs no more than a plain read. Internal pages read
  // on the way down are kept within the same bytes (every term's descent starts at the root),
  // and go when the terms alone cannot make room.
  void setTermCacheLimit(size_t bytes);
  size_t termCacheLimit() const { return cacheLimit_; }
  size_t termCacheBytes() const { return cacheBytes_; }
  // Drops everything kept between queries (decoded terms, internal pages, terms asked for
  // once, the page in hand), leaving the index as it was just after opening.
  void forgetKept();

 private:
  // ReadLast: read this entry, then stop (no later entry can match).
  enum class Action { Skip, Read, ReadLast, Stop };
  using Decider = std::function<Action(std::string_view term, uint32_t field)>;

  IndexFile(std::unique_ptr<SearchFile> file, const IndexHeader& header, uint32_t pages)
      : file_(std::move(file)), header_(header), pageCount_(pages) {}

  // A term's matching entries decoded whole (every topic, every occurrence): a query takes
  // from them what its group and operands keep.
  struct CachedEntry {
    std::string term;
    uint32_t field = 0;
    Postings postings;
  };
  struct CachedTerm {
    std::string key;
    std::vector<CachedEntry> entries;
    size_t bytes = 0;
  };
  using CacheList = std::list<CachedTerm>;

  Status lookupDirect(const TermQuery& query, const DecodeOptions& options, const EntryVisitor& visit);
  // The whole term from the cache, or decoded and kept when it fits; null the first time a
  // term is asked for, or when the whole decoding fails (the caller reads the term directly,
  // which reports a failure as before).
  const CachedTerm* cachedTerm(const TermQuery& query, const DecodeOptions& options, CachedTerm* scratch);
  void trimCache(size_t limit);

  // Makes `page` the page in hand. Stepping along the leaf chain (`along`) reads the pages
  // that follow with it, twice as many each step up to kReadAheadPages, since a long term's
  // stream runs over many leaves and every read is a system call.
  // Away from the chain, `pagesWanted` pages (at most a window) are read from `page` on.
  Status loadPage(uint32_t page, bool along = false, uint32_t pagesWanted = 1);
  // An internal page kept from an earlier descent, or null.
  const uint8_t* internalPage(uint32_t page) const;
  // Reads an internal page, kept for later descents when the kept bytes leave room for it
  // (else it becomes the page in hand).
  Status readInternalPage(uint32_t page, const uint8_t** bytes);
  // Root-to-leaf descent: the first entry not below (key, field) on each internal level, or
  // the first child everywhere when `first` is set. Sets *found false when the key is above
  // every entry. *span: how many pages after the leaf the next leaf that starts with an entry
  // is, when the last internal level names it (else 0). *named: the entry the last internal
  // level chose is (key, field) itself.
  Status descend(std::string_view key, uint32_t field, bool first, uint32_t* leaf, bool* found, uint32_t* span,
                 bool* named);
  // `span` as descend gives it: how far the first step along the chain reads ahead;
  // `withLeaf`: pages read with the leaf.
  Status scanLeaves(uint32_t leaf, const Decider& decide, const DecodeOptions& options,
                    const EntryVisitor& visit, uint32_t span, uint32_t withLeaf);
  Status nextLeaf(ByteCursor& cursor, std::string& previous, bool atFirstEntry, bool* end);
  // With `lastTopic` below UINT32_MAX the decoding stops (setting *cut) at the first topic
  // above it: nothing after it can be kept.
  Status decodeEntry(BitReader& __restrict bits, const DecodeOptions& options, uint32_t lastTopic, Postings* out, bool* cut);
  // Passes over `length` bytes of a stream that starts at the cursor.
  Status skipStream(ByteCursor& cursor, uint32_t length, uint32_t entryPage);

  std::unique_ptr<SearchFile> file_;
  IndexHeader header_;
  uint32_t pageCount_ = 0;
  // As many pages as one piece of a subfile read holds (15): 16 would cost a second system
  // call for their last 2 bytes.
  static constexpr uint32_t kReadAheadPages = uint32_t(fs::kSubfileReadPiece) / kIndexPageSize;
  std::unique_ptr<uint8_t[]> window_;  // pages windowFirst_ .. windowFirst_ + windowPages_ - 1
  uint32_t windowFirst_ = 0;
  uint32_t windowPages_ = 0;
  uint32_t readAhead_ = 1;
  uint32_t spanAfterLeaf_ = 0;  // pages the first step along from the descended leaf reads
  const uint8_t* page_ = nullptr;  // the page in hand, inside window_
  uint32_t loaded_ = UINT32_MAX;
  // Bounds of one read: leaf pages stepped onto, and occurrences that cost no bits.
  uint32_t leafSteps_ = 0;
  uint64_t freeOccurrences_ = 0;
  // Decoded terms, most recently used first.
  size_t cacheLimit_ = kDefaultTermCacheBytes;
  size_t cacheBytes_ = 0;
  CacheList cache_;
  // Looked up with a key built on the stack.
  struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>{}(key); }
  };
  std::unordered_map<std::string, CacheList::iterator, KeyHash, std::equal_to<>> cacheIndex_;
  std::unordered_set<size_t> askedOnce_;  // key hashes of terms read once and not kept yet
  // Internal pages kept from earlier descents, by page number: a descent looks up one per
  // level, and a title has a few of them.
  struct KeptPage {
    uint32_t page;
    std::unique_ptr<uint8_t[]> bytes;
  };
  std::vector<KeptPage> internalPages_;
};

}  // namespace tb::fts
