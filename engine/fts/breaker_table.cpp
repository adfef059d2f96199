#include "fts/breaker_table.h"

#include "fts/fts_error.h"

namespace tb::fts {
namespace {

constexpr size_t kMaxRecordLength = 1023;

std::vector<std::string> SplitOnSpaces(std::string_view s) {
  std::vector<std::string> tokens;
  size_t pos = 0;
  while (pos <= s.size()) {
    size_t end = s.find(' ', pos);
    if (end == std::string_view::npos) end = s.size();
    tokens.emplace_back(s.substr(pos, end - pos));
    pos = end + 1;
  }
  return tokens;
}

bool ParseDataType(const std::string& s, size_t& out) {
  if (s.empty() || s.size() > 2) return false;
  size_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + size_t(c - '0');
  }
  if (v >= kDataTypes) return false;
  out = v;
  return true;
}

}  // namespace

Result<CharTable> LoadTitleCharTable(const TitleTableSource& source) {
  auto bytes = source.readFile ? source.readFile("|MVCHARTAB") : std::nullopt;
  if (!bytes) return DefaultCharTable();
  return LoadCharTable(*bytes);
}

Result<OpTable> LoadTitleOpTable(const TitleTableSource& source) {
  auto bytes = source.readFile ? source.readFile("|MVOPTAB") : std::nullopt;
  if (!bytes) return DefaultOpTable();
  return LoadOpTable(*bytes);
}

Result<std::unique_ptr<WordBreakerTable>> LoadBreakerTable(const TitleTableSource& source) {
  auto table = std::make_unique<WordBreakerTable>();
  auto chars = LoadTitleCharTable(source);
  if (!chars) return chars.status();
  table->charTable = std::make_unique<CharTable>(std::move(chars.value()));

  for (const std::string& record : source.breakerRecords) {
    std::string_view text(record);
    text = text.substr(0, text.find('\0'));
    if (text.size() > kMaxRecordLength) return Fail(ERR_BAD_FORMAT, "breaker record longer than 1023 bytes");
    auto tokens = SplitOnSpaces(text);
    size_t dtype = 0;
    if (tokens.size() < 3 || !ParseDataType(tokens[0], dtype))
      return Fail(ERR_BAD_FORMAT, "breaker record '" + std::string(text) + "'");
    BreakerFn fn = FindBreaker(tokens[2]);
    if (!fn) return Fail(ERR_BAD_FORMAT, "unknown breaker '" + tokens[2] + "'");
    BreakerEntry& entry = table->entries[dtype];
    entry.breaker = fn;
    entry.charTable = table->charTable.get();
    entry.stopList = nullptr;
    const std::string stopName = tokens.size() > 3 ? tokens[3] : std::string();
    if (!stopName.empty()) {
      auto bytes = source.readFile ? source.readFile(stopName) : std::nullopt;
      if (!bytes) return Fail(ERR_READ, "stop list '" + stopName + "' not found");
      auto list = std::make_unique<StopList>();
      if (uint16_t rc = LoadStopList(*list, *bytes)) return Fail(rc, "stop list '" + stopName + "'");
      entry.stopList = list.get();
      table->stopLists.push_back(std::move(list));
    }
  }
  return table;
}

}  // namespace tb::fts
