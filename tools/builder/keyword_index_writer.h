#pragma once
// Keyword indexes (word wheels): a B-tree of keywords (key type i, record {16-bit topic count,
// 32-bit offset}), its ordinal map and, for names beginning with "|", a data file of the
// topics' 32-bit TopicAddresses.
//
//   name "|KW":  "|KWKWBTREE", "|KWKWMAP", "|KWKWDATA"
//   name "WHEEL": "WHEEL.WWT", "WHEEL.WWM" (no data file)

#include <cstdint>
#include <string>
#include <vector>

#include "builder/title_set_builder.h"
#include "common/status.h"

namespace tb::builder {

struct KeywordEntry {
  std::string keyword;           // Windows-1252
  std::vector<uint32_t> topics;  // TopicAddresses
};

// Adds the index's internal files to the title. Keywords must be distinct under the key
// order (letter case and accents fold together).
Status AddKeywordIndex(TitleSetBuilder& builder, const std::string& name, const std::vector<KeywordEntry>& keywords);

}  // namespace tb::builder
