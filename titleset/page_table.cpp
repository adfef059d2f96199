/*
 * Sizes page-table records and finds the page of an address by binary search. PageRecordLength
 * measures the record at the front of a run of bytes, so a caller can step from one to the next.
 * PageOfTopic works on one such slice and checks its bounds again before it reads an entry.
 */
#include "titleset/page_table.h"

#include "common/byte_cursor.h"

namespace tb::app {

bool PageTable::IsEmptyForm() const { return record.size() >= 2 && record[0] == 0xFF && record[1] == 0xFF; }

std::optional<size_t> PageRecordLength(std::span<const uint8_t> rest) {
  ByteCursor cur(rest);
  if (cur.has(2) && rest[0] == 0xFF && rest[1] == 0xFF) {
    if (!cur.has(8)) return std::nullopt;
    return 8;
  }
  int64_t lo = cur.i32();
  int64_t hi = cur.i32();
  if (!cur.ok() || hi < lo - 1) return std::nullopt;
  // Bounds 1 and 3 give 20 bytes (8 for the bounds, 12 for three entries); hi = lo - 1 gives just
  // 8.
  int64_t length = 12 + 4 * (hi - lo);
  if (uint64_t(length) > rest.size()) return std::nullopt;
  return size_t(length);
}

std::optional<int32_t> PageOfTopic(uint32_t address, const PageTable& table) {
  if (table.IsEmptyForm()) return std::nullopt;
  ByteCursor cur(table.record);
  const int32_t first = cur.i32();
  const int32_t last = cur.i32();
  if (!cur.ok() || last < first) return std::nullopt;
  // Every entry the search may touch must lie inside the record.
  if (uint64_t(8) + 4 * (uint64_t(int64_t(last) - first) + 1) > table.record.size()) return std::nullopt;

  auto entry = [&](int64_t page) {
    ByteCursor at(table.record);
    at.seek(size_t(8 + 4 * (page - first)));
    return at.i32();
  };
  const int32_t a = int32_t(address);
  int64_t lo = first, hi = last, mid = first;
  while (lo <= hi) {
    mid = (lo + hi) / 2;
    int32_t e = entry(mid);
    if (e == a) return int32_t(mid);
    if (a < e)
      hi = mid - 1;
    else
      lo = mid + 1;
  }
  // The search may stop one page too high. With starts 100, 200, 300 for pages 1 to 3, address 250
  // stops at page 3 and yields 2.
  return entry(mid) > a ? int32_t(mid - 1) : int32_t(mid);
}

}  // namespace tb::app
