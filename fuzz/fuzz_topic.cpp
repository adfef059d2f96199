// FindTopic, LoadFcObject, AddressToRecord and the record walk over arbitrary "|TOPIC" bytes.
// Input: one flag byte (bit 0: LZSS-compressed blocks), then the subfile.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "title/topic_store.h"
#include "title/topic_walk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::span<const uint8_t> topic(data + 1, size - 1);
  tb::TopicStore store(tb::MemoryTopicReader(topic), uint32_t(topic.size()), data[0] & 1, nullptr);
  auto topics = tb::ListTopics(store);
  // Probe the addresses the block headers name, and a few inside each block.
  for (uint32_t b = 0; b < store.blockCount() && b < 8; ++b) {
    auto v = store.loadNormalisedBlock(b);
    if (!v) continue;
    const tb::TopicBlockHeader h = v->header;
    for (uint32_t a : {h.previous, h.first, h.topicHeader, tb::MakeRecordAddress(b, 40)}) {
      tb::TopicInfo info;
      auto fc = store.FindTopic(a, &info);
      if (fc) (void)store.LoadAdjacentFc(*fc, tb::Direction::Forward, info.contentRecord, info.header.topicEnd());
      (void)store.LoadFcObject(a);
    }
    (void)store.AddressToRecord(tb::MakeTopicAddress(b, 5));
  }
  return 0;
}
