#pragma once
// Three decompressed "|TOPIC" blocks per title, replaced round-robin; a hit moves the next
// victim past the slot just used, so the most recently hit block survives the next load.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "common/status.h"
#include "title/topic_format.h"

namespace tb {

// Reads "|TOPIC" bytes at an offset into out: the number read (0 past the end) or the
// container's failure.
using TopicReader = std::function<Result<size_t>(uint32_t offset, std::span<uint8_t> out)>;

// A reader over bytes in memory (tests, fuzzing, the builder's own checks).
TopicReader MemoryTopicReader(std::span<const uint8_t> bytes);

// A cached block: valid until the next load through the same cache.
struct TopicBlockView {
  uint32_t number = 0;
  std::span<const uint8_t> bytes;  // header included
  TopicBlockHeader header;         // as stored, or normalised once normalised is set
  bool normalised = false;
};

class TopicBlockCache {
 public:
  TopicBlockCache(TopicReader reader, bool compressed);

  // The block, from the cache or read (and decompressed) into the next slot.
  Result<TopicBlockView> load(uint32_t block);
  // Rewrites a cached block's header (normalisation). False when the block left the cache.
  bool setHeader(uint32_t block, const TopicBlockHeader& header);

  bool compressed() const { return compressed_; }

 private:
  struct Slot {
    bool used = false;
    uint32_t block = 0;
    std::vector<uint8_t> data;  // sized once; reused by every load into this slot
    size_t size = 0;
    TopicBlockHeader header;
    bool normalised = false;
  };
  TopicBlockView view(const Slot& s) const;

  TopicReader reader_;
  bool compressed_;
  std::array<Slot, 3> slots_;
  size_t next_ = 0;
  std::vector<uint8_t> raw_;  // one physical block, for compressed titles
};

}  // namespace tb
