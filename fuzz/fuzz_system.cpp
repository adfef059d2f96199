// "|SYSTEM" parsing and everything read out of its records.

#include <cstddef>
#include <cstdint>
#include <span>

#include "title/breaker_definition.h"
#include "title/dll_alias.h"
#include "title/system_records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto parsed = tb::SystemRecords::parse(std::span<const uint8_t>(data, size));
  if (!parsed) return 0;
  (void)parsed->topicCount();
  (void)parsed->contentsAddress();
  // A record longer than these 16 bytes makes CopyRecordData work against its size limit.
  char buffer[16];
  for (const tb::SystemRecord& r : parsed->records()) {
    tb::CopyRecordData(r, buffer, sizeof buffer);
    // The record's type picks the parser, so records other than 12 and 19 are only copied.
    if (r.type == 12) (void)tb::ParseBreakerDefinition(r.text());
    if (r.type == 19) (void)tb::ParseDllAlias(r.data);
  }
  return 0;
}
