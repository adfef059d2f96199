// Group-file parsing and the set operations. The input is one group file, or two: a first
// byte b splits the rest after b * 4 bytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "title/topic_group.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> in(data, size);
  auto a = tb::ParseGroupFile(in);
  if (size > 1) {
    size_t split = std::min<size_t>(size_t(data[0]) * 4, size - 1);
    auto first = tb::ParseGroupFile(in.subspan(1, split));
    auto second = tb::ParseGroupFile(in.subspan(1 + split));
    if (first && second) {
      (void)tb::GroupIntersection(*first, *second);
      (void)tb::GroupUnion(*first, *second);
    }
    if (second) a = second;
  }
  if (!a) return 0;
  (void)tb::GroupComplement(*a);
  tb::TopicGroup g = *a;
  for (uint32_t n = 0; n < std::min<uint32_t>(g.count, 64) + 1; ++n) (void)tb::TopicGroupItem(g, n);
  return 0;
}
