#pragma once
// Writer of the printed-page companion files of a title set:
//
// "vares.001" (binary, little-endian):
//   0   4   number of records
//   4   ... per group, back to back:
//           normal form: lo (i32), hi (i32), then the RecordAddress (u32) at which each page
//           lo..hi begins, ascending: 12 + 4*(hi-lo) bytes
//           empty form: 8 bytes of 0xFF
// "vares.000" (text, CR LF): the group keys, one per line, in record order.

#include <cstdint>
#include <string>
#include <vector>

namespace tb::builder {

struct GroupPageTable {
  std::string key;
  bool empty = false;      // the empty form: no pages at all
  int32_t firstPage = 1;   // lo
  std::vector<uint32_t> pageStarts;  // RecordAddress of pages firstPage, firstPage + 1, ...
};

std::vector<uint8_t> WritePageTables(const std::vector<GroupPageTable>& groups);  // "vares.001"
std::string WritePageKeys(const std::vector<GroupPageTable>& groups);             // "vares.000"

}  // namespace tb::builder
