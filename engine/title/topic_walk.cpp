/*
 * Follows the next links from block 0 and turns each topic header on the way into a list entry.
 * RecordChain collects the addresses first; ListTopics then reads each head again and keeps the
 * headers.
 */
#include "title/topic_walk.h"

#include "title/topic_errors.h"

namespace tb {

Result<std::vector<RecordAddress>> RecordChain(TopicStore& store, RecordAddress from, RecordAddress end) {
  std::vector<RecordAddress> out;
  // end is matched by equality, so one that is not a record start on this chain is passed and the
  // walk runs to the last record.
  for (RecordAddress r = from; r != kNoAddress && r != end;) {
    auto head = store.readRecordHead(r);
    if (!head) return head.status();
    out.push_back(r);
    if (!ChainMovesOn(r, head->fc.next))
      return Corrupt(TITLE_ERR_OUT_OF_MEMORY, "|TOPIC record " + std::to_string(r) + ": next link goes back");
    r = head->fc.next;
  }
  return out;
}

Result<std::vector<TopicEntry>> ListTopics(TopicStore& store) {
  auto block0 = store.loadNormalisedBlock(0);
  if (!block0) return block0.status();
  auto chain = RecordChain(store, block0->header.first, kNoAddress);
  if (!chain) return chain.status();
  std::vector<TopicEntry> topics;
  for (RecordAddress r : *chain) {
    auto head = store.readRecordHead(r);
    if (!head) return head.status();
    if (head->object.type != TOPIC_TYPE_HEADER) continue;
    TopicEntry e;
    e.headerAddress = r;
    auto ta = store.topicAddressOfRecord(r);
    if (!ta) return ta.status();
    e.topicAddress = *ta;
    // May differ from r: a header with a character count of 0 shares its topic address with the
    // record after it, and the lookup moves on to the next record that has characters.
    e.recordAddress = store.AddressToRecord(e.topicAddress).first;
    TopicInfo info;
    if (Status st = store.readTopicHeader(r, &info); !st) return st;
    e.header = info.header;
    e.title = std::move(info.title);
    e.context = std::move(info.context);
    e.number = e.header.topicNumber();
    topics.push_back(std::move(e));
  }
  return topics;
}

}  // namespace tb
