#pragma once
// Operator table: the operator words of the query language and their codes.
//
// "|MVOPTAB" internal file (little-endian):
//   offset size  meaning
//   0      2     magic 0x6666
//   2      2     version, must be 8
//   4      2     number of operators
//   6      2     size of the name data at offset 40
//   40     size  per operator: length byte, the name's characters, u16 operator code

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "common/status.h"

namespace tb::fts {

struct OpEntry {
  std::string name;  // Windows-1252, as stored
  uint16_t code = 0;
};

struct OpTable {
  std::vector<OpEntry> ops;
};

// "AND" 3, "OR" 2, "NOT" 4, "NEAR" 6, "THRU" 7, "VFLD" 14, "DTYPE" 11.
const OpTable& DefaultOpTable();

// Decodes a "|MVOPTAB" file. Errors: ERR_BAD_FORMAT (magic, version, names past the data,
// table over 65,535 bytes in memory), ERR_READ (shorter than declared).
Result<OpTable> LoadOpTable(std::span<const uint8_t> file);

}  // namespace tb::fts
