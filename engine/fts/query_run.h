#pragma once
// The one path from query text to a TopicList: parse with a breaker and operator table, build
// the search tree, search an index and wrap the hit list. QueryRun (the title's own index) and
// KeywordSearch (a keyword index's full-text index) both go through it.

#include <cstdint>
#include <string_view>

#include "common/status.h"
#include "fts/breaker_table.h"
#include "fts/search_api.h"
#include "tomebox/search.h"

namespace tb {

struct TopicGroup;

namespace fts {

struct QueryRunRequest {
  Index* index = nullptr;
  const WordBreakerTable* breakers = nullptr;
  const OpTable* operators = nullptr;
  std::string_view text;
  // Bit 0 goes to the parser as the default operator; bits 8-11 go to the search.
  uint16_t flags = 0;
  uint16_t nearDistance = 0;
  const TopicGroup* limit = nullptr;  // null: every topic
};

// A new list of the hit topics in hit-list order (owning its hit list), or the parser's or the
// search's failure. When hit memory runs out the partial list comes back with 2008 beside it.
// `hits`, when given, receives the list's hit list (still owned by the list).
Result<TopicList*> RunQuery(const QueryRunRequest& request, HitListHandle** hits);

}  // namespace fts
}  // namespace tb
