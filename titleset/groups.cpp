#include "titleset/groups.h"

#include "platform/paths.h"

namespace tb::app {
namespace {

// TitleGetInfo fills a 256-byte buffer with a zero-terminated text.
constexpr size_t kEntryMax = 255;

}  // namespace

GroupEntrySource GroupEntriesFrom(std::vector<std::string> records) {
  return [records = std::move(records)](uint16_t n) -> std::optional<std::string> {
    if (n >= records.size()) return std::nullopt;
    return records[n];
  };
}

std::optional<DatabaseGroup> ParseGroupEntry(std::string_view record) {
  if (size_t nul = record.find('\0'); nul != std::string_view::npos) record = record.substr(0, nul);
  if (record.size() > kEntryMax) record = record.substr(0, kEntryMax);
  size_t stop = record.find('.');
  if (stop == std::string_view::npos) return std::nullopt;
  size_t open = record.find('"', stop + 1);
  if (open == std::string_view::npos) return std::nullopt;
  size_t close = record.find('"', open + 1);
  // An empty title (two quotation marks in a row) and an unclosed one are not groups.
  if (close == std::string_view::npos || close == open + 1) return std::nullopt;
  DatabaseGroup g;
  g.key = platform::AsciiUpper(record.substr(0, stop));
  g.title = std::string(record.substr(open + 1, close - open - 1));
  return g;
}

void LoadGroups(GroupTable& groups, const GroupEntrySource& entries) {
  // The record number travels in 16 bits of TitleGetInfo's parameter.
  for (uint32_t n = 0; n <= 0xFFFF; ++n) {
    std::optional<std::string> record = entries(uint16_t(n));
    if (!record) break;
    if (auto g = ParseGroupEntry(*record)) {
      std::string key = g->key;
      groups.insert_or_assign(key, std::move(*g));
    }
  }
}

}  // namespace tb::app
