/*
 * Writes a 40-byte header and then the records back to back, each brought to the fixed size;
 * addresses are packed low byte first.
 */
#include "builder/catalog_writer.h"

#include "common/byte_writer.h"

namespace tb::builder {

std::vector<uint8_t> WriteCatalog(uint16_t recordSize, uint32_t first, const std::vector<std::vector<uint8_t>>& records) {
  ByteWriter w;
  w.u16(0x1111);
  w.u16(8);
  w.u16(recordSize);
  w.u32(uint32_t(records.size()));
  w.u32(first);
  w.zeros(40 - w.size());
  for (const auto& r : records) {
    std::vector<uint8_t> padded = r;
    // This also cuts: at record size 4, a 3-byte record gains a zero and a 6-byte one loses two
    // bytes.
    padded.resize(recordSize, 0);
    w.bytes(padded);
  }
  return w.take();
}

std::vector<uint8_t> WriteAddressCatalog(const std::vector<uint32_t>& topicAddresses) {
  std::vector<std::vector<uint8_t>> records;
  for (uint32_t a : topicAddresses) records.push_back({uint8_t(a), uint8_t(a >> 8), uint8_t(a >> 16), uint8_t(a >> 24)});
  return WriteCatalog(4, 0, records);
}

}  // namespace tb::builder
