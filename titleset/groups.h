#pragma once
// The title's database groups (one per printed volume, say), read from the title's
// system-information records of type 13. Each record is a text
//
//   KEY.anything "Display title" anything
//
// of which only the key (before the first full stop, upper-cased) and the title (between the
// first double quotation mark after that full stop and the next one) are used.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "titleset/page_table.h"

namespace tb::app {

struct DatabaseGroup {
  std::string key;    // upper-cased; also its key in the GroupTable
  std::string title;
  int selected = 0;   // chosen for group-limited searches; not kept between runs
  std::optional<PageTable> pageTable;  // none until "vares.000" assigns one
};

// Groups by upper-cased key, iterated in key order.
using GroupTable = std::map<std::string, DatabaseGroup>;

// The n-th type-13 record of the open title as text (at most 255 characters), or nothing when
// there is no n-th record. The title engine's TitleGetInfo supplies it.
using GroupEntrySource = std::function<std::optional<std::string>(uint16_t n)>;

// A source over a list of record texts (tests, and callers that already hold the records).
GroupEntrySource GroupEntriesFrom(std::vector<std::string> records);

// Key and title of one record, or nothing when the record has no full stop, no quotation mark
// after it, an empty title, or no closing quotation mark.
std::optional<DatabaseGroup> ParseGroupEntry(std::string_view record);

// Fills `groups` from the title's records; a later record with the same key replaces the
// earlier one. Records of another form are skipped without a message.
void LoadGroups(GroupTable& groups, const GroupEntrySource& entries);

}  // namespace tb::app
