#pragma once
// "|SYSTEM": the title's header flags and its typed records.
//
// SystemHeader (12 bytes at offset 0):
//   offset  width  field
//   0       2      magic 0x036C
//   2       2      version, must be 27
//   4       6      (not read)
//   10      2      flags; bit 2 (value 4): topic blocks are LZSS-compressed
// Records follow to the end of the subfile:
//   0       2      record type (0 ends the list)
//   2       2      data length
//   4       len    data
// The record area (subfile size - 12) may hold at most 65533 bytes. Several records of one type
// are numbered 0, 1, 2 ... in file order.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "common/status.h"

namespace tb {

constexpr uint16_t SYSTEM_MAGIC = 0x036C;
constexpr uint16_t SYSTEM_VERSION = 27;
constexpr size_t SYSTEM_HEADER_SIZE = 12;
constexpr size_t SYSTEM_MAX_RECORD_AREA = 65533;
constexpr uint16_t SYSTEM_FLAG_COMPRESSED = 4;

struct SystemRecord {
  uint16_t type = 0;
  std::vector<uint8_t> data;

  // The data up to its first zero byte (all of it when there is none).
  std::string_view text() const;
};

class SystemRecords {
 public:
  // Parses a whole "|SYSTEM" subfile. A wrong header or an oversized record area fails with
  // TITLE_ERR_BAD_TITLE. A record running past the end stops the list there: the records
  // before it are kept and truncated() says so.
  static Result<SystemRecords> parse(std::span<const uint8_t> subfile);

  uint16_t flags() const { return flags_; }
  bool compressed() const { return (flags_ & SYSTEM_FLAG_COMPRESSED) != 0; }
  bool truncated() const { return truncated_; }
  const std::vector<SystemRecord>& records() const { return records_; }

  // The (n + 1)-th record of a type, or null.
  const SystemRecord* find(uint16_t type, uint32_t n = 0) const;
  size_t count(uint16_t type) const;

  // Record 11 as a 4-byte number; nothing when absent or too short.
  std::optional<uint32_t> topicCount() const;
  // Record 3 as a 4-byte TopicAddress; nothing when absent or too short.
  std::optional<uint32_t> contentsAddress() const;

 private:
  uint16_t flags_ = 0;
  bool truncated_ = false;
  std::vector<SystemRecord> records_;
};

// Copies a record into a caller buffer of `size` bytes as the title information queries do:
// min(size - 1, length) bytes and a terminating zero (nothing for a null buffer or size 0).
// Returns the record's full length.
int32_t CopyRecordData(const SystemRecord& record, void* buffer, uint32_t size);

}  // namespace tb
