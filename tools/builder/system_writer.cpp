/*
 * Collects records in memory and lays them out behind a 12-byte header. The add functions all end
 * in addRecord, which copies the data and checks nothing; write goes through the records in the
 * order added, does the checks, and leaves the writer unchanged, so it may be called again.
 */
#include "builder/system_writer.h"

#include <string>

#include "common/byte_writer.h"
#include "title/system_records.h"

namespace tb::builder {

void SystemWriter::setCompressed(bool on) {
  // Only the compression bit changes here, whereas setFlags replaces the whole word, so a later
  // setFlags undoes this.
  flags_ = on ? uint16_t(flags_ | SYSTEM_FLAG_COMPRESSED) : uint16_t(flags_ & ~SYSTEM_FLAG_COMPRESSED);
}

void SystemWriter::addRecord(uint16_t type, std::span<const uint8_t> data) {
  records_.push_back(Record{type, std::vector<uint8_t>(data.begin(), data.end())});
}

void SystemWriter::addString(uint16_t type, std::string_view text) {
  ByteWriter w;
  w.cstring(text);
  addRecord(type, w.buffer());
}

void SystemWriter::addU32(uint16_t type, uint32_t value) {
  ByteWriter w;
  w.u32(value);
  addRecord(type, w.buffer());
}

void SystemWriter::addWindow(uint8_t byte1, std::string_view name) {
  std::vector<uint8_t> data(111, 0);
  data[1] = byte1;
  // Stops before the last byte, so at most 80 characters are kept and a zero still follows them.
  for (size_t i = 0; i < name.size() && 30 + i < data.size() - 1; ++i) data[30 + i] = uint8_t(name[i]);
  addRecord(14, data);
}

void SystemWriter::addBreaker(int dataType, std::string_view breaker, std::string_view stopList) {
  addString(12, std::to_string(dataType) + " 0 " + std::string(breaker) + " " + std::string(stopList) + " ");
}

void SystemWriter::addDllAlias(std::string_view alias, std::string_view fileName) {
  ByteWriter w;
  w.cstring(alias);
  w.cstring("");
  w.cstring("");
  w.cstring(fileName);
  addRecord(19, w.buffer());
}

Result<std::vector<uint8_t>> SystemWriter::write() const {
  ByteWriter w;
  w.u16(magic_);
  w.u16(version_);
  w.bytes(reserved_);
  w.u16(flags_);
  for (const Record& r : records_) {
    if (r.type == 0) return Fail(6, "|SYSTEM: record type 0 would end the list");
    // The length is stored in 16 bits; a longer record would get a truncated count.
    if (r.data.size() > 0xFFFF) return Fail(6, "|SYSTEM: record of type " + std::to_string(r.type) + " too long");
    w.u16(r.type);
    w.u16(uint16_t(r.data.size()));
    w.bytes(r.data);
  }
  if (w.size() - SYSTEM_HEADER_SIZE > SYSTEM_MAX_RECORD_AREA) return Fail(6, "|SYSTEM: records exceed 65533 bytes");
  return w.take();
}

}  // namespace tb::builder
