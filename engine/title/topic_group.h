#pragma once
// Groups: the topic bit sets of ".GRP" files, and the set operations over them.
//
// GroupFileHeader (26 bytes at offset 0; bit data from offset 40):
//   offset  width  field
//   0       2      magic 0x3333
//   2       2      version, 7 to 10 (new groups are 10)
//   4       4      size of the bit data in bytes (0: (last item >> 3) + 1)
//   8       4      last item: highest topic number in the group
//   12      4      first item: lowest topic number in the group
//   16      4      item count
//   20      4      capacity: topics the group may hold (versions below 9: size x 8)
//   24      2      kind: 1 = range first..last, no bit data stored; 2 = bit data
// Bit data: topic n is bit (n & 7) of byte n >> 3, least significant bit first.

#include <cstdint>
#include <span>
#include <vector>

#include "common/status.h"

namespace tb {

constexpr uint16_t GROUP_MAGIC = 0x3333;
constexpr uint16_t GROUP_VERSION = 10;
constexpr uint16_t GROUP_MIN_VERSION = 7;
constexpr size_t GROUP_HEADER_SIZE = 26;
constexpr size_t GROUP_DATA_OFFSET = 40;
constexpr uint16_t GROUP_KIND_RANGE = 1;
constexpr uint16_t GROUP_KIND_BITS = 2;

// Groups report in the full-text layer's codes.
constexpr uint16_t GROUP_ERR_OUT_OF_MEMORY = 2004;
constexpr uint16_t GROUP_ERR_BAD_FORMAT = 2007;

// Bit data larger than this is refused as "out of memory" rather than allocated: it is far
// beyond any title's topic count and would only come from a damaged header.
constexpr uint32_t GROUP_MAX_BYTES = 16u << 20;

struct TopicGroup {
  uint16_t magic = GROUP_MAGIC;
  uint16_t version = GROUP_VERSION;
  uint32_t last = 0;
  uint32_t first = 0;
  uint32_t count = 0;
  uint32_t capacity = 0;
  uint16_t kind = GROUP_KIND_BITS;
  std::vector<uint8_t> bits;  // the bit data; its size is the header's size field

  // Lookup cursor of TopicGroupItem: the byte where the last lookup ended and the ordinal of
  // the first set bit in that byte.
  uint32_t cursorByte = 0;
  uint32_t cursorOrdinal = 0;

  uint32_t size() const { return uint32_t(bits.size()); }
  bool contains(uint32_t topic) const;
  std::vector<uint32_t> topics() const;
};

// Loads a group file's bytes. Short, wrong magic or version, bit data missing, or an item
// count that does not match the bits → TITLE_ERR_BAD_TITLE (1007); a size too large to
// allocate → GROUP_ERR_OUT_OF_MEMORY (2004).
Result<TopicGroup> ParseGroupFile(std::span<const uint8_t> file);

// An empty group of `capacity` topics (size (capacity + 7) >> 3, all bits clear).
Result<TopicGroup> MakeTopicGroup(uint32_t capacity);

// Drops trailing zero bytes and recomputes first item, last item and count; kind becomes 2.
void NormaliseGroup(TopicGroup& group);

// Set operations; each operand must carry magic 0x3333 and a version of 7 to 10
// (else GROUP_ERR_BAD_FORMAT). Results are normalised.
Result<TopicGroup> GroupIntersection(const TopicGroup& a, const TopicGroup& b);
Result<TopicGroup> GroupUnion(const TopicGroup& a, const TopicGroup& b);
Result<TopicGroup> GroupComplement(const TopicGroup& a);

// Topic number of the n-th set bit (0-based, ascending), -1 when there is none. Ascending
// lookups continue from the previous one.
int32_t TopicGroupItem(TopicGroup& group, uint32_t n);

}  // namespace tb
