/*
 * Supplies operator words and their codes, either from a built-in list or decoded from a file
 * whose header and sizes are checked before any name is read. A failed decode returns an error and
 * no partial table.
 */
#include "fts/op_table.h"

#include "common/byte_cursor.h"
#include "fts/fts_error.h"

namespace tb::fts {

const OpTable& DefaultOpTable() {
  static const OpTable table{{{"AND", 3}, {"OR", 2}, {"NOT", 4}, {"NEAR", 6}, {"THRU", 7}, {"VFLD", 14}, {"DTYPE", 11}}};
  return table;
}

Result<OpTable> LoadOpTable(std::span<const uint8_t> file) {
  ByteCursor c(file);
  uint16_t magic = c.u16();
  uint16_t version = c.u16();
  uint16_t count = c.u16();
  uint16_t size = c.u16();
  if (!c.ok()) return Corrupt(ERR_READ, "|MVOPTAB header");
  if (magic != 0x6666 || version != 8) return Corrupt(ERR_BAD_FORMAT, "|MVOPTAB magic or version");
  // In memory: the header, one index entry (pointer and code) per operator and the name data.
  constexpr size_t kIndexEntry = 8;
  // With 7 operators and 46 bytes of names the sum is 40 + 56 + 46 = 142. A count of 8192 already
  // fails, whatever the size.
  if (40 + size_t(count) * kIndexEntry + size > 65535) return Corrupt(ERR_BAD_FORMAT, "|MVOPTAB too large");
  if (!c.seek(40)) return Corrupt(ERR_READ, "|MVOPTAB header");
  auto data = c.bytes(size);
  if (!c.ok()) return Corrupt(ERR_READ, "|MVOPTAB name data");

  OpTable t;
  ByteCursor d(data);
  t.ops.reserve(count);
  for (uint16_t i = 0; i < count; ++i) {
    uint8_t len = d.u8();
    auto name = d.bytes(len);
    uint16_t code = d.u16();
    if (!d.ok()) return Corrupt(ERR_BAD_FORMAT, "|MVOPTAB operator " + std::to_string(i));
    t.ops.push_back({std::string(name.begin(), name.end()), code});
  }
  return t;
}

}  // namespace tb::fts
