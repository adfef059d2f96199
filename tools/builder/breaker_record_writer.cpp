/*
 * Formats a word-breaker record as text; an empty stop list leaves two blanks before the closing
 * NUL.
 */
#include "builder/breaker_record_writer.h"

namespace tb::builder {

std::vector<uint8_t> WriteBreakerRecord(const BreakerRecord& record) {
  std::string text = std::to_string(record.dataType) + " 0 " + record.breaker + " " + record.stopList + " ";
  std::vector<uint8_t> bytes(text.begin(), text.end());
  bytes.push_back(0);
  return bytes;
}

}  // namespace tb::builder
