/*
 * Serialises an operator table as a zero-padded 40-byte header and packed entries. The entries are
 * built first because the header holds their total size.
 */
#include "builder/op_table_writer.h"

#include "common/byte_writer.h"

namespace tb::builder {

std::vector<uint8_t> WriteOpTable(const fts::OpTable& table) {
  ByteWriter data;
  for (const fts::OpEntry& op : table.ops) {
    data.u8(uint8_t(op.name.size()));
    data.bytes(op.name);
    data.u16(op.code);
  }
  ByteWriter w;
  w.u16(0x6666);
  w.u16(8);
  w.u16(uint16_t(table.ops.size()));
  w.u16(uint16_t(data.size()));
  w.zeros(40 - w.size());
  w.bytes(data.buffer());
  return w.take();
}

}  // namespace tb::builder
