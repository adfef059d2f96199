#pragma once
// Every topic of "|TOPIC" in file order, found by walking the record chain from block 0
// (for tools and checks; the viewer goes through the catalog).

#include <string>
#include <vector>

#include "common/status.h"
#include "title/topic_store.h"

namespace tb {

struct TopicEntry {
  uint32_t number = 0;                      // header field 2
  TopicAddress topicAddress = kNoAddress;   // that of the header record
  RecordAddress headerAddress = kNoAddress;
  RecordAddress recordAddress = kNoAddress; // where topicAddress resolves to
  TopicHeaderRecord header;
  std::string title, context;               // Windows-1252
};

// Stops at the first damage with its error; topics before it are lost with the result, so a
// caller that wants partial lists walks records itself.
Result<std::vector<TopicEntry>> ListTopics(TopicStore& store);

// Every record of the chain that starts at `from`, up to (not including) `end`.
Result<std::vector<RecordAddress>> RecordChain(TopicStore& store, RecordAddress from, RecordAddress end);

}  // namespace tb
