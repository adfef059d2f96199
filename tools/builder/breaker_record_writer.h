#pragma once
// Word-breaker record (system record type 12) text: "<data type> 0 <breaker> <stop list> " and
// a terminating NUL; the stop-list name may be empty.

#include <cstdint>
#include <string>
#include <vector>

namespace tb::builder {

struct BreakerRecord {
  unsigned dataType = 0;
  std::string breaker = "FBreakWords";
  std::string stopList;  // internal file name, or empty
};

std::vector<uint8_t> WriteBreakerRecord(const BreakerRecord& record);

}  // namespace tb::builder
