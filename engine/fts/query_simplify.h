#pragma once
// Tree rewriting after parsing: ranges from THRU nodes, then simplification to a fixed point.

#include "fts/query.h"

namespace tb::fts {

// Turns every THRU node into a range term. 0, or ERR_BAD_RANGE / ERR_RANGE_TYPES with the
// THRU node's position in `position`.
uint16_t BuildRanges(Query& q, uint32_t& position);

// Duplicate removal (only when `dedup`: terms joined by the default operator alone), then
// same-term, empty-operand, absorption and commutation rules until nothing changes.
void SimplifyQuery(Query& q, bool dedup);

// Depth of the tree below `root` (0 for none).
int TreeDepth(const Query& q, int root);

}  // namespace tb::fts
