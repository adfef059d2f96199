#pragma once
// Word-breaker definitions: the text of "|SYSTEM" records of type 12.
//
// Text with single spaces between tokens, terminated by a space (then a zero byte):
//   token 1  data type, decimal 0 to 16: the breaker-table entry this record fills
//   token 2  not used
//   token 3  breaker name, compared case-insensitively (table below)
//   token 4  name of a stop-list internal file; may be empty
// Example: "0 0 FBreakWords |MVSTOP " or "0 0 FBreakWords  ".
//
//   name                 breaker
//   FBreakWords          words
//   FBreakAndStemWords   words, then stemmed
//   FBreakNumber         numbers
//   FBreakDate           dates
//   FBreakTime           times
//   FBreakEpoch          epoch values

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/status.h"

namespace tb {

constexpr size_t BREAKER_DEFINITION_MAX = 1023;  // longest definition text accepted
constexpr int BREAKER_DATA_TYPE_COUNT = 17;      // data types 0..16

enum class BreakerKind { Unknown, Words, WordsStemmed, Number, Date, Time, Epoch };

struct BreakerDefinition {
  int dataType = 0;
  std::string parameter;  // token 2, kept as written
  std::string name;       // token 3 as written
  BreakerKind kind = BreakerKind::Unknown;  // Unknown when the name is not one of the table
  std::string stopList;   // token 4; empty: no stop list
};

BreakerKind BreakerKindFromName(std::string_view name);

// Parses one definition (the record's text up to its zero byte). A text longer than 1023
// bytes, or a data type that is missing, not decimal or outside 0-16, fails with 2007.
// An unknown breaker name is not an error here: it is kept as BreakerKind::Unknown so that
// the breaker table can refuse the title as a whole.
Result<BreakerDefinition> ParseBreakerDefinition(std::string_view text);

class SystemRecords;
// Every record 12 of a title in file order, for building its breaker table; the first
// malformed record fails the whole list.
Result<std::vector<BreakerDefinition>> ParseBreakerRecords(const SystemRecords& system);

}  // namespace tb
