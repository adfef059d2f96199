#pragma once
// Topic storage of an open Title: its phrase table and block cache, loaded when the title opens,
// and the record, topic and context lookups over its "|TOPIC" and "|CONTEXT".

#include <optional>
#include <utility>

#include "common/status.h"
#include "container/container_file.h"
#include "title/phrase_table.h"
#include "title/topic_store.h"

namespace tb {

struct Title;

// "|Phrases" of a container: nullopt inside the result when the title has none.
Result<std::optional<PhraseTable>> LoadPhraseTable(fs::Container* container);

// The title's topic store (null for an invalid handle).
TopicStore* TitleTopicStore(Title* title);

Result<TopicBlockView> LoadTopicBlock(Title* title, uint32_t block);
Result<FC> LoadFcObject(Title* title, RecordAddress a);
Result<FC> FindTopic(Title* title, RecordAddress a, TopicInfo* info);
Result<FC> LoadAdjacentFc(Title* title, const FC& fc, Direction direction, RecordAddress rangeStart,
                          RecordAddress rangeEnd);
std::pair<RecordAddress, uint32_t> AddressToRecord(Title* title, TopicAddress t);
Result<uint32_t> RecordCharOffset(Title* title, uint32_t block, RecordAddress a);

// TopicAddress stored under a context hash in "|CONTEXT", or -1 (missing key, no tree).
TopicAddress LookupContext(Title* title, uint32_t hash);

}  // namespace tb
