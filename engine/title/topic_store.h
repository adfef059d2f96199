#pragma once
// Records of "|TOPIC": loading FCs, locating topics, and turning TopicAddresses into
// RecordAddresses. (Byte layout in topic_format.h.)
//
// Every walk along next-record links demands strictly increasing addresses, so a damaged chain
// that loops or goes backwards ends the walk with an error instead of hanging.

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "common/status.h"
#include "title/phrase_table.h"
#include "title/topic_block_cache.h"
#include "title/topic_format.h"

namespace tb {

// Next link of a walk: -1 ends it; anything not past the current record is a damaged chain.
inline bool ChainMovesOn(RecordAddress current, RecordAddress next) { return next == kNoAddress || next > current; }

// One loaded record.
struct FC {
  RecordAddress previous = kNoAddress;
  RecordAddress address = kNoAddress;
  RecordAddress next = kNoAddress;
  uint32_t part2Offset = 0;  // where part 2 starts in `bytes`
  uint32_t textSize = 0;     // as stored in the record header
  uint32_t recordSize = 0;
  uint32_t baseCount = 0;    // characters of the records before it in its block
  ObjectHeader object;
  const PhraseTable* phrases = nullptr;
  std::vector<uint8_t> bytes;  // the record from offset 20: part 1, then part 2 (expanded)

  std::span<const uint8_t> part1() const { return std::span<const uint8_t>(bytes).first(part2Offset); }
  std::span<const uint8_t> text() const { return std::span<const uint8_t>(bytes).subspan(part2Offset); }
  // TopicAddress of the record's first character.
  TopicAddress firstCharAddress() const { return MakeTopicAddress(RecordBlock(address), baseCount); }
};

struct TopicInfo {
  int32_t topicLength = 0;  // header ObjectHeader size minus the header record's size
  TopicHeaderRecord header;
  std::string title;        // Windows-1252
  std::string context;
  RecordAddress headerRecord = kNoAddress;
  RecordAddress contentRecord = kNoAddress;
};

// The record header and object header at an address, read across a block end when needed.
struct RecordHead {
  FcHeader fc;
  ObjectHeader object;
};

enum class Direction { Backward = 0, Forward = 1 };

class TopicStore {
 public:
  // subfileSize bounds how far records may reach; phrases may be null (no phrase compression)
  // and must outlive the store.
  TopicStore(TopicReader reader, uint32_t subfileSize, bool compressed, const PhraseTable* phrases);

  Result<TopicBlockView> LoadTopicBlock(uint32_t block) { return cache_.load(block); }
  // The block with its header normalised: a first record that began in an earlier block
  // becomes the previous record, and its successor the first.
  Result<TopicBlockView> loadNormalisedBlock(uint32_t block);

  Result<FC> LoadFcObject(RecordAddress a);
  Result<FC> FindTopic(RecordAddress a, TopicInfo* info);
  // The fields, title and context of the topic-header record at `header`.
  Status readTopicHeader(RecordAddress header, TopicInfo* info);
  Result<FC> LoadAdjacentFc(const FC& fc, Direction direction, RecordAddress rangeStart, RecordAddress rangeEnd);
  // {RecordAddress, remaining characters}; {-1, -1} when no record holds the address.
  std::pair<RecordAddress, uint32_t> AddressToRecord(TopicAddress t);
  // Characters of the records that begin in `block` before the record at a.
  Result<uint32_t> RecordCharOffset(uint32_t block, RecordAddress a);
  // The TopicAddress of a record's first character.
  Result<TopicAddress> topicAddressOfRecord(RecordAddress a);

  Result<RecordHead> readRecordHead(RecordAddress a);
  // The record's bytes as they lie in the decompressed blocks (block headers skipped).
  Result<std::vector<uint8_t>> readStoredRecord(RecordAddress a);
  const PhraseTable* phrases() const { return phrases_; }
  uint32_t blockCount() const { return blockCount_; }

 private:
  // Copies out.size() bytes of the record stream starting `skip` bytes after a, stepping over
  // each following block's header. Returns the bytes copied (fewer only at the end of
  // "|TOPIC" when allowShort).
  Result<size_t> readStream(RecordAddress a, size_t skip, std::span<uint8_t> out, bool allowShort);
  Result<FC> loadFcObjectUnguarded(RecordAddress a);

  // The most bytes of a record the blocks from `a` on can hold.
  uint64_t reachable(RecordAddress a) const;

  TopicBlockCache cache_;
  uint32_t blockCount_;
  uint32_t blockData_;  // data bytes one block gives: 16384 decompressed, 4084 stored plainly
  const PhraseTable* phrases_;
};

}  // namespace tb
