#pragma once
// "|CONTEXT" (key: ContextHash of a context string, L; record: its TopicAddress) and
// "|TTLBTREE" (key: a topic's TopicAddress, L; record: its title, zero-terminated).

#include <string>
#include <vector>

#include "builder/btree_writer.h"
#include "builder/topic_writer.h"
#include "common/status.h"

namespace tb::builder {

// A context string naming a place inside a topic (a page anchor, say), beside the topics' own.
struct ContextAnchor {
  std::string context;
  TopicAddress address = kNoAddress;
};

inline BtreeSpec ContextBtreeSpec(uint16_t pageSize = 0) { return BtreeSpec{"L4", pageSize, false, {}}; }
inline BtreeSpec TitleBtreeSpec(uint16_t pageSize = 0) { return BtreeSpec{"Lz", pageSize, false, {}}; }

// One entry per topic with a context string, and one per anchor. Two strings with one hash
// cannot both be looked up, so that fails (TITLE_ERR_BAD_ARGUMENT) unless they lead to the same
// place.
Result<std::vector<BtreeEntry>> ContextBtreeEntries(const TopicFile& file, const std::vector<ContextAnchor>& anchors = {});

// One entry per topic, keyed by its TopicAddress.
std::vector<BtreeEntry> TitleBtreeEntries(const TopicFile& file);

}  // namespace tb::builder
