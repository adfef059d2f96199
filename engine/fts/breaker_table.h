#pragma once
// The title's word-breaker table and operator table, built on first use from the title's
// word-breaker records (type 12) and its "|MVCHARTAB", "|MVOPTAB" and stop-list internal files.
//
// Word-breaker record text, single spaces between tokens, terminated by a space (and maybe a NUL):
//   token 1  data type, decimal 0-16 (the breaker table's index; data type 2 is read by dates)
//   token 2  not used
//   token 3  breaker name ("FBreakWords", ...; case-insensitive)
//   token 4  name of a stop-list internal file, may be empty
// A record longer than 1,023 bytes, a bad data type, an unknown breaker or a damaged stop list
// fails the whole table; a named stop list that the title does not hold is no stop list.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/status.h"
#include "fts/breaker.h"
#include "fts/char_table.h"
#include "fts/op_table.h"
#include "fts/stop_list.h"

namespace tb::fts {

inline constexpr size_t kDataTypes = 17;

struct BreakerEntry {
  BreakerFn breaker = nullptr;
  const StopList* stopList = nullptr;   // owned by the table
  const CharTable* charTable = nullptr; // the table's own or the default one; null: the default
};

struct WordBreakerTable {
  std::array<BreakerEntry, kDataTypes> entries{};
  std::unique_ptr<CharTable> charTable;  // the title's own; null when it uses the default table
  std::vector<std::unique_ptr<StopList>> stopLists;
};

// What the loaders need from a title: its record-12 texts and its internal files by name.
struct TitleTableSource {
  std::vector<std::string> breakerRecords;
  // The bytes of an internal file, or nullopt when the title has none of that name.
  std::function<std::optional<std::vector<uint8_t>>(const std::string& name)> readFile;
};

// The character table of a title: "|MVCHARTAB" when present, else a copy of the default table.
Result<CharTable> LoadTitleCharTable(const TitleTableSource& source);
// "|MVOPTAB" when present, else the default operator table.
Result<OpTable> LoadTitleOpTable(const TitleTableSource& source);
// The same without a copy of the default table: `own` when the title has a table of its own
// (loaded into it), else the default table itself.
Result<const OpTable*> LoadTitleOpTable(const TitleTableSource& source, OpTable& own);
// Every record 12 of the title; a failure leaves no table.
Result<std::unique_ptr<WordBreakerTable>> LoadBreakerTable(const TitleTableSource& source);

}  // namespace tb::fts
