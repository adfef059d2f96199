#pragma once
// Writes "|SYSTEM": the 12-byte header and the records in the order they were added
// (layout in engine/title/system_records.h).

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "common/status.h"

namespace tb::builder {

class SystemWriter {
 public:
  void setFlags(uint16_t flags) { flags_ = flags; }
  void setCompressed(bool on);
  // Header fields a reader must refuse; settable so that tests can make damaged titles.
  void setMagic(uint16_t magic) { magic_ = magic; }
  void setVersion(uint16_t version) { version_ = version; }
  // Header bytes 4-9, which readers ignore.
  void setReserved(std::array<uint8_t, 6> bytes) { reserved_ = bytes; }

  void addRecord(uint16_t type, std::span<const uint8_t> data);
  // A zero-terminated string record (types 1, 2, 12, 13).
  void addString(uint16_t type, std::string_view text);
  // A 4-byte number record (types 3, 11).
  void addU32(uint16_t type, uint32_t value);
  // Record 14: 111 bytes, `byte1` at offset 1, the window name at offset 30, the rest zero.
  void addWindow(uint8_t byte1, std::string_view name);
  // Record 12: "<dataType> 0 <breaker> <stopList> ".
  void addBreaker(int dataType, std::string_view breaker, std::string_view stopList);
  // Record 19: alias, two empty strings, file name.
  void addDllAlias(std::string_view alias, std::string_view fileName);

  // Fails when a record or the record area exceeds what the format can hold.
  Result<std::vector<uint8_t>> write() const;

 private:
  struct Record {
    uint16_t type;
    std::vector<uint8_t> data;
  };
  uint16_t magic_ = 0x036C;
  uint16_t version_ = 27;
  uint16_t flags_ = 0;
  std::array<uint8_t, 6> reserved_{};
  std::vector<Record> records_;
};

}  // namespace tb::builder
