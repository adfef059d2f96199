#pragma once
// Topic lists, full-text queries and hit highlights of the title programming interface.
//
// A TopicList is a numbered list of topics: a group's bit set, a query result (its hit list),
// or a group file named but not yet read. Lists belong to the caller, who frees them with
// TopicListFree; a query result owns its hit list.

#include <cstdint>
#include <string_view>
#include <vector>

namespace tb {

struct Title;
struct TopicList;
namespace fts {
struct HitListHandle;
}

constexpr uint32_t TOPIC_LIST_STAMP = 0x544C2100;

// Query flags of QueryRun: bit 0 the default operator (0 AND, 1 OR); the search flags below.
constexpr uint16_t QUERY_DEFAULT_OR = 0x0001;
constexpr uint16_t QUERY_WEIGHTS = 0x0100;      // rank by weights (when the index has them)
constexpr uint16_t QUERY_TOPIC_ORDER = 0x0200;  // leave the hits in topic order
constexpr uint16_t QUERY_IN_MEMORY = 0x0400;    // keep the hit list in memory
constexpr uint16_t QUERY_SET_GROUP = 0x0800;    // the result also holds a group of its topics

// Error record of QueryRun: 2001 when the index, breaker table or operator table is missing,
// the parser's code and position for a rejected query, the search's code otherwise, 0 on
// success (2008, hit memory exhausted, comes with a partial result).
struct QueryError {
  uint16_t code = 0;
  uint32_t position = 0;
  uint32_t value = 0;
};
constexpr uint16_t QUERY_ERR_NOT_AVAILABLE = 2001;

// One highlighted word: its TopicAddress and length; the other two values are not used.
struct HighlightEntry {
  uint32_t address = 0;
  uint32_t value1 = 0;
  uint32_t value2 = 0;
  uint8_t length = 0;
};
// The hits of one topic: two values copied from the hit entry (topic number, occurrence
// count), then the entries in address order.
struct HighlightList {
  uint32_t topic = 0;
  uint32_t occurrenceCount = 0;
  std::vector<HighlightEntry> entries;
};
inline uint32_t HighlightCount(const HighlightList* list) { return list ? uint32_t(list->entries.size()) : 0; }
void HighlightListFree(HighlightList* list);

// With a title the name is a group of its baggage (upper-cased, ".GRP" appended); without one
// it is a group file path. The file is read on first use.
TopicList* TopicListOfGroup(Title* title, std::string_view name);
// The one topic; null outside 0 .. topic count - 1.
TopicList* TopicListOfTopic(Title* title, int32_t topic);
TopicList* QueryRun(Title* title, uint16_t flags, std::string_view query, TopicList* limit, uint16_t nearDistance,
                    fts::HitListHandle** hits, QueryError* error);
// Number of topics, -1 for an invalid list (or a group file that cannot be read).
int32_t TopicListCount(TopicList* list);
// Topic number of the n-th topic (ascending for a group, hit-list order for a query result),
// -1 outside 0 .. count - 1. Ascending lookups on a group continue from the previous one.
int32_t TopicListItem(TopicList* list, int32_t n);
// 0 intersection, 1 union, 2 a without b; null for another operation or an invalid list.
TopicList* TopicListCombine(int operation, TopicList* a, TopicList* b);
void TopicListFree(TopicList* list);
// The list's topic-group reference, the four bytes (least significant first) that follow a
// GROUP operator code in query text to limit that query to the list's topics; 0 for an
// invalid list. It names the list until the list is freed.
uint32_t TopicListReference(TopicList* list);

// A new highlight list of the hits of `topic`, or null when the topic has none.
HighlightList* HitsOfTopic(fts::HitListHandle* hits, uint32_t topic);
// TopicAddress of a topic from the catalog, -1 on failure.
int64_t TitleLookupTopic(Title* title, int32_t topic);

}  // namespace tb
