#pragma once
// The full-text tables of an open title, built on first use and kept in the Title:
// TitleGetInfo(TI_BREAKERS) gives the WordBreakerTable, TI_OPERATORS the operator table,
// TI_OPERATOR_COUNT the number of operators and TI_OPERATOR_TEXT (p >> 16 = operator number,
// p & 0xFFFF = buffer size) "<code> <name>" of one operator.
//
// A failed load keeps nothing, so the next request tries again.

#include "fts/breaker_table.h"

namespace tb {
struct Title;
}

namespace tb::fts {

// What the loaders read from a title: its record-12 texts and its internal files.
TitleTableSource TitleTables(Title& title);

// The title's tables (loading them on first use), or null. Callers that parse queries for a
// title go through these, which also keeps the TitleGetInfo providers linked in.
const WordBreakerTable* TitleWordBreakers(Title* title);
const OpTable* TitleOperators(Title* title);
// The same table for callers that change an entry for every later user of the title.
WordBreakerTable* TitleWordBreakersForChange(Title* title);

}  // namespace tb::fts
