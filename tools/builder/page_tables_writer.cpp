/*
 * Writes the page tables and their keys in the same group order, so a key's line number matches
 * its record, empty groups included.
 */
#include "builder/page_tables_writer.h"

#include "common/byte_writer.h"

namespace tb::builder {

std::vector<uint8_t> WritePageTables(const std::vector<GroupPageTable>& groups) {
  ByteWriter w;
  w.u32(uint32_t(groups.size()));
  for (const GroupPageTable& g : groups) {
    if (g.empty) {
      w.u32(0xFFFFFFFFu);
      w.u32(0xFFFFFFFFu);
      continue;
    }
    w.i32(g.firstPage);
    // The last page is inclusive: first page 5 with three starts gives 7.
    w.i32(int32_t(int64_t(g.firstPage) + int64_t(g.pageStarts.size()) - 1));
    for (uint32_t start : g.pageStarts) w.u32(start);
  }
  return w.take();
}

std::string WritePageKeys(const std::vector<GroupPageTable>& groups) {
  std::string out;
  for (const GroupPageTable& g : groups) out += g.key + "\r\n";
  return out;
}

}  // namespace tb::builder
