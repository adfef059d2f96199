#pragma once
// Turns the parser's query (node table with indexes) into the owned tree that index search
// evaluates, carrying each term's word, kind, range bound, field and word weight.

#include <memory>

#include "common/status.h"
#include "fts/query.h"
#include "fts/search_tree.h"

namespace tb::fts {

// ERR_BAD_OPERATOR for a malformed node table (bad index, cycle, leftover THRU or prefix node).
Result<std::unique_ptr<SearchNode>> BuildSearchTree(const Query& query);

}  // namespace tb::fts
