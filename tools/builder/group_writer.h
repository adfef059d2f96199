#pragma once
// Writes ".GRP" group files (layout in engine/title/topic_group.h).
//   kind 1 (range): 40 bytes, bit data size 0, topics first..last; versions 9-10 only
//   kind 2 (bits):  versions 9-10: size (capacity + 7) >> 3; versions 7-8: size (last >> 3) + 1
//                   and capacity 0 (readers take size x 8)

#include <cstdint>
#include <vector>

#include "common/status.h"

namespace tb::builder {

struct GroupFileSpec {
  std::vector<uint32_t> topics;  // any order; duplicates are ignored
  uint16_t kind = 2;
  uint16_t version = 10;
  uint32_t capacity = 0;  // 0: highest topic + 1
};

// Refuses a kind other than 1 or 2, a version outside 7-10, a kind-1 group whose topics are
// not one unbroken range or whose version is below 9, and a capacity that cannot hold the
// highest topic.
Result<std::vector<uint8_t>> WriteGroupFile(const GroupFileSpec& spec);

}  // namespace tb::builder
