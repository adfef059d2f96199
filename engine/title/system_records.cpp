/*
 * Splits the system subfile into a flags word and a list of typed records, each with its own copy
 * of its bytes. Queries search that list in file order, and the numeric ones decode the first
 * record of their type. A bad header fails the parse, whereas a record cut short just ends the
 * list early.
 */
#include "title/system_records.h"

#include <algorithm>
#include <cstring>

#include "common/byte_cursor.h"
#include "tomebox/title.h"

namespace tb {

std::string_view SystemRecord::text() const {
  auto end = std::find(data.begin(), data.end(), uint8_t(0));
  // The view borrows from data, so it must not outlive the record or a change to its bytes.
  return std::string_view(reinterpret_cast<const char*>(data.data()), size_t(end - data.begin()));
}

Result<SystemRecords> SystemRecords::parse(std::span<const uint8_t> subfile) {
  ByteCursor cur(subfile);
  uint16_t magic = cur.u16();
  uint16_t version = cur.u16();
  cur.skip(6);
  uint16_t flags = cur.u16();
  if (!cur.ok()) return Corrupt(TITLE_ERR_BAD_TITLE, "|SYSTEM: header shorter than 12 bytes");
  if (magic != SYSTEM_MAGIC) return Corrupt(TITLE_ERR_BAD_TITLE, "|SYSTEM: bad magic");
  if (version != SYSTEM_VERSION) return Corrupt(TITLE_ERR_BAD_TITLE, "|SYSTEM: unsupported version");
  if (cur.remaining() > SYSTEM_MAX_RECORD_AREA)
    return Corrupt(TITLE_ERR_BAD_TITLE, "|SYSTEM: record area larger than 65533 bytes");

  SystemRecords out;
  out.flags_ = flags;
  // The list ends at type 0 or at the end of the area (where the loaded copy has its two zero bytes).
  while (cur.remaining() >= 2) {
    uint16_t type = cur.u16();
    if (type == 0) break;
    uint16_t length = cur.u16();
    auto data = cur.bytes(length);
    // One test covers both a missing length word and data cut short. A single leftover byte does
    // not enter the loop, so it leaves truncated_ unset.
    if (!cur.ok()) {
      out.truncated_ = true;
      break;
    }
    out.records_.push_back(SystemRecord{type, std::vector<uint8_t>(data.begin(), data.end())});
  }
  return out;
}

const SystemRecord* SystemRecords::find(uint16_t type, uint32_t n) const {
  // The && keeps n from dropping on other types, so it reaches 0 exactly at the wanted record.
  for (const SystemRecord& r : records_)
    if (r.type == type && n-- == 0) return &r;
  return nullptr;
}

size_t SystemRecords::count(uint16_t type) const {
  return size_t(std::count_if(records_.begin(), records_.end(), [&](const SystemRecord& r) { return r.type == type; }));
}

static std::optional<uint32_t> FirstU32(const SystemRecord* r) {
  if (!r) return std::nullopt;
  ByteCursor cur(r->data);
  uint32_t v = cur.u32();
  if (!cur.ok()) return std::nullopt;
  return v;
}

std::optional<uint32_t> SystemRecords::topicCount() const { return FirstU32(find(SYSREC_TOPIC_COUNT)); }
std::optional<uint32_t> SystemRecords::contentsAddress() const { return FirstU32(find(SYSREC_CONTENTS)); }

int32_t CopyRecordData(const SystemRecord& record, void* buffer, uint32_t size) {
  if (buffer && size > 0) {
    // Size 5 with a 12-byte record copies 4 bytes and a zero, yet 12 is returned, so a caller can
    // detect the cut.
    size_t n = std::min<size_t>(size - 1, record.data.size());
    if (n) std::memcpy(buffer, record.data.data(), n);
    static_cast<char*>(buffer)[n] = 0;
  }
  return int32_t(record.data.size());
}

}  // namespace tb
