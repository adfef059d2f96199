/*
 * Serves "|TOPIC" blocks from three slots, filling them through the reader and, for compressed
 * titles, the LZSS decoder. load looks for the block in the slots first and otherwise overwrites
 * the slot at next_. The views it returns point into slot memory, and setHeader edits that memory
 * in place. Nothing here locks, so calls on one cache must not overlap.
 */
#include "title/topic_block_cache.h"

#include <algorithm>
#include <cstring>

#include "title/lzss.h"
#include "title/topic_errors.h"

namespace tb {
namespace {

// Header, the most data a block may decompress to, and slack for a reference that runs on.
constexpr size_t kSlotBytes = kBlockHeaderSize + kMaxDecompressedData + 100;

}  // namespace

TopicReader MemoryTopicReader(std::span<const uint8_t> bytes) {
  // The lambda captures the span, not the bytes, so the memory must outlive the reader.
  return [bytes](uint32_t offset, std::span<uint8_t> out) -> Result<size_t> {
    if (offset >= bytes.size()) return size_t(0);
    const size_t n = std::min(out.size(), bytes.size() - offset);
    std::memcpy(out.data(), bytes.data() + offset, n);
    return n;
  };
}

TopicBlockCache::TopicBlockCache(TopicReader reader, bool compressed)
    : reader_(std::move(reader)), compressed_(compressed) {}

TopicBlockView TopicBlockCache::view(const Slot& s) const {
  return TopicBlockView{s.block, std::span<const uint8_t>(s.data.data(), s.size), s.header, s.normalised};
}

Result<TopicBlockView> TopicBlockCache::load(uint32_t block) {
  for (size_t i = 0; i < slots_.size(); ++i) {
    if (slots_[i].used && slots_[i].block == block) {
      // A hit in slot 2 makes slot 0 the next victim.
      next_ = (i + 1) % slots_.size();
      return view(slots_[i]);
    }
  }
  // Keeps the 32-bit offset below from wrapping: the last block accepted is 1048574, at offset
  // 4294959104.
  if (block >= 0xFFFFFFFFu / kTopicBlockSize) return Fail(TITLE_ERR_READ_FAILED, "|TOPIC: block number out of range");
  Slot& slot = slots_[next_];
  // If the read or decode fails, the slot stays unused and next_ does not move, so no lookup finds
  // half-written data and the next miss fills this same slot.
  slot.used = false;  // until the new block is in place
  if (slot.data.size() < kSlotBytes) slot.data.resize(kSlotBytes);

  std::span<uint8_t> target = compressed_ ? std::span<uint8_t>() : std::span<uint8_t>(slot.data).first(kTopicBlockSize);
  if (compressed_) {
    // Compressed bytes go to a separate buffer because the decoder writes its output into the
    // slot.
    if (raw_.size() < kTopicBlockSize) raw_.resize(kTopicBlockSize);
    target = std::span<uint8_t>(raw_).first(kTopicBlockSize);
  }
  auto got = reader_(block * kTopicBlockSize, target);
  if (!got) return got.status().code ? got.status() : Fail(TITLE_ERR_READ_FAILED, "|TOPIC: read failed");
  if (*got == 0) return Fail(TITLE_ERR_READ_FAILED, "|TOPIC: block " + std::to_string(block) + " past the end");
  // Also keeps the subtraction of the header size below from wrapping.
  if (*got < kBlockHeaderSize) return Corrupt(TITLE_ERR_READ_FAILED, "|TOPIC: block shorter than its header");

  size_t size = *got;
  if (compressed_) {
    // The header is stored uncompressed, so it is copied as it is and the decoded data starts at
    // byte 12.
    std::memcpy(slot.data.data(), raw_.data(), kBlockHeaderSize);
    auto produced = LzssDecode(std::span<const uint8_t>(raw_).subspan(kBlockHeaderSize, *got - kBlockHeaderSize),
                               std::span<uint8_t>(slot.data).subspan(kBlockHeaderSize), kMaxDecompressedData);
    if (!produced) return produced.status();
    // A block may not outgrow its address range: offsets past 16383 would alias the next block.
    size = kBlockHeaderSize + std::min<size_t>(*produced, kMaxDecompressedData);
  }
  ByteCursor c(std::span<const uint8_t>(slot.data.data(), size));
  slot.header = ReadBlockHeader(c);
  slot.block = block;
  slot.size = size;
  slot.normalised = false;
  slot.used = true;
  const size_t used = next_;
  next_ = (next_ + 1) % slots_.size();
  return view(slots_[used]);
}

bool TopicBlockCache::setHeader(uint32_t block, const TopicBlockHeader& header) {
  for (Slot& s : slots_) {
    if (s.used && s.block == block) {
      s.header = header;
      s.normalised = true;
      // Writes both addresses into bytes 0 to 7, lowest byte first. A view handed out earlier sees
      // these new bytes but keeps its own copy of the old header.
      for (int i = 0; i < 4; ++i) {
        s.data[i] = uint8_t(header.previous >> (8 * i));
        s.data[4 + i] = uint8_t(header.first >> (8 * i));
      }
      return true;
    }
  }
  return false;
}

}  // namespace tb
