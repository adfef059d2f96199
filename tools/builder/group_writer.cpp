#include "builder/group_writer.h"

#include <algorithm>

#include "common/byte_writer.h"
#include "title/topic_group.h"

namespace tb::builder {

Result<std::vector<uint8_t>> WriteGroupFile(const GroupFileSpec& spec) {
  std::vector<uint32_t> topics = spec.topics;
  std::sort(topics.begin(), topics.end());
  topics.erase(std::unique(topics.begin(), topics.end()), topics.end());
  if (spec.kind != GROUP_KIND_RANGE && spec.kind != GROUP_KIND_BITS) return Fail(6, "group kind must be 1 or 2");
  if (spec.version < GROUP_MIN_VERSION || spec.version > GROUP_VERSION) return Fail(6, "group version must be 7 to 10");

  uint32_t first = topics.empty() ? 0 : topics.front();
  uint32_t last = topics.empty() ? 0 : topics.back();
  uint32_t count = uint32_t(topics.size());
  uint32_t capacity = spec.capacity ? spec.capacity : (topics.empty() ? 0 : last + 1);
  if (!topics.empty() && capacity <= last) return Fail(6, "group capacity too small for its topics");
  if (spec.kind == GROUP_KIND_RANGE && (topics.empty() || last - first + 1 != count))
    return Fail(6, "a range group needs an unbroken run of at least one topic");
  bool old = spec.version < 9;
  // Readers take every group below version 9 as bit data: a range there would be read as
  // bits that are not stored.
  if (old && spec.kind == GROUP_KIND_RANGE) return Fail(6, "range groups need version 9 or 10");

  uint32_t size = 0;
  // A stored size of 0 would mean "computed from the last item", so bit data is never empty.
  if (spec.kind == GROUP_KIND_BITS) size = old ? (last >> 3) + 1 : std::max<uint32_t>(1, (capacity + 7) >> 3);

  ByteWriter w;
  w.u16(GROUP_MAGIC);
  w.u16(spec.version);
  w.u32(size);
  w.u32(last);
  w.u32(first);
  w.u32(count);
  w.u32(old ? 0 : capacity);
  w.u16(spec.kind);
  w.zeros(GROUP_DATA_OFFSET - GROUP_HEADER_SIZE);
  if (spec.kind == GROUP_KIND_BITS) {
    size_t at = w.size();
    w.zeros(size);
    for (uint32_t t : topics) w.buffer()[at + (t >> 3)] |= uint8_t(1u << (t & 7));
  }
  return w.take();
}

}  // namespace tb::builder
