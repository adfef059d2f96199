#pragma once
// Keyword indexes (word wheels): sorted keyword lists with the topics of each keyword.
//
// For an index named N: N beginning with "|" uses the B-tree N+"KWBTREE", the ordinal map
// N+"KWMAP", the topic data N+"KWDATA" and the full-text index N+"KWINDEX"; any other N uses
// N+".WWT", N+".WWM" and N+".WWI", without topic data. Composed names are shorter than 40
// characters. A keyword's record is its topic count (16-bit) and the offset (32-bit) of its
// list of 32-bit TopicAddresses in the data file.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tomebox/title.h"

namespace tb {

struct KeywordIndex;
struct TopicList;

constexpr uint32_t KEYWORD_INDEX_STAMP = 0x215757;
constexpr uint16_t kNoKeywordCount = 65535;
constexpr size_t kMaxKeywordLength = 128;

// Null when the index's files cannot be opened.
KeywordIndex* KeywordIndexOpen(Title* title, std::string_view name, bool readOnly);
void KeywordIndexClose(KeywordIndex* index);
// Number of keywords, or -1.
int32_t KeywordCount(KeywordIndex* index);
// The keyword at `ordinal` (cut to bufferSize - 1 characters); TITLE_ERR_ORDINAL_RANGE (1037)
// outside 0 .. count - 1.
uint16_t KeywordAt(KeywordIndex* index, int32_t ordinal, std::string* keyword, size_t bufferSize);
// The ordinal of `text`, or of the last keyword that sorts before it; count - 1 past the end;
// -1 on failure.
int32_t KeywordIndexOf(KeywordIndex* index, std::string_view text);
// How many topics `keyword` has, or kNoKeywordCount.
uint16_t KeywordTopicCount(KeywordIndex* index, std::string_view keyword);
// `count` TopicAddresses of `keyword` from its `first`; bytes read, or -1.
int32_t KeywordTopics(KeywordIndex* index, std::string_view keyword, int32_t first, int32_t count,
                      std::vector<uint32_t>* topics);
// Runs a full-text query over the index's own full-text index (N+"KWINDEX" or N+".WWI"): the
// title's breaker table with data type 0 switched to plain word breaking (for every later
// query of the title too), its operator table, flags bit 0 as the default operator (0 AND,
// 1 OR) and the search flags of `flags` plus QUERY_TOPIC_ORDER | QUERY_IN_MEMORY |
// QUERY_SET_GROUP. `value` goes to the index's callback. *list receives the hits as a TopicList
// owned by the caller (also with 2008, a partial list). TITLE_ERR_BAD_ARGUMENT (1012) for a bad
// handle, TITLE_ERR_OUT_OF_MEMORY (1001), QUERY_ERR_NOT_AVAILABLE (2001) without a breaker or
// operator table, TITLE_ERR_NO_KEYWORD_INDEX (1034) when the full-text index cannot be opened,
// else the parser's or the search's code.
uint16_t KeywordSearch(KeywordIndex* index, uint16_t flags, std::string_view query, uintptr_t value,
                       TopicList** list);

}  // namespace tb
