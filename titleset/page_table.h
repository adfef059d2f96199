#pragma once
// Printed-page tables: which RecordAddress each page of the printed edition starts at.
//
// "vares.001" (binary, little-endian):
//   offset  size  content
//   0       4     header (the generator writes the number of records; not interpreted)
//   4       ...   one PageTable record per line of "vares.000", back to back
//
// PageTable record, normal form:
//   0       4     first page lo (signed)
//   4       4     last page hi (signed)
//   8       4*(hi-lo+1)  RecordAddress at which each page lo..hi begins, ascending
// so its length is 12 + 4*(hi-lo). Empty form: first two bytes 0xFF 0xFF, 8 bytes, no pages.
//
// "vares.000" (text): one group key per line, in record order; reading stops at the first
// empty line.

#include <cstdint>
#include <optional>
#include <span>

namespace tb::app {

inline constexpr size_t kPageFileHeaderSize = 4;

// One record, viewed inside the page-table image (which lives for the whole run).
struct PageTable {
  std::span<const uint8_t> record;

  bool IsEmptyForm() const;
};

// Length of the record at the start of `rest`, or nothing when it is damaged or does not fit:
// it must hold its lo and hi, have hi >= lo - 1 (no pages at all is the least) and end inside
// `rest`.
std::optional<size_t> PageRecordLength(std::span<const uint8_t> rest);

// The printed page on which `address` lies: the page whose start is the greatest one not above
// it, lo - 1 when it lies before the first page. Nothing for a table without pages (empty form,
// or hi below lo): no page number may be shown then. Addresses compare as signed 32-bit values.
std::optional<int32_t> PageOfTopic(uint32_t address, const PageTable& table);

}  // namespace tb::app
