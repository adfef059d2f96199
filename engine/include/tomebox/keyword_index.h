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

}  // namespace tb
