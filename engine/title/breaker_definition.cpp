/*
 * Turns the breaker records of a title into a list of definitions. Each record's text is cut at
 * single spaces into four tokens, of which the first is checked as a number and the third is
 * looked up among the known breaker names. The first record that fails ends the whole list with
 * its status.
 */
#include "title/breaker_definition.h"

#include <array>
#include <utility>

#include "platform/paths.h"
#include "title/system_records.h"
#include "tomebox/title.h"

namespace tb {
namespace {

constexpr uint16_t kBadFormat = 2007;  // the full-text layer's "bad format"

// Takes the text up to the next space (or the end) and moves past that space.
std::string_view NextToken(std::string_view& rest) {
  // Two spaces in a row give an empty token, and so does exhausted text. Thus "0 0 FBreakWords  "
  // ends with an empty stop list rather than an error.
  size_t sp = rest.find(' ');
  std::string_view tok = rest.substr(0, sp);
  rest = sp == std::string_view::npos ? std::string_view() : rest.substr(sp + 1);
  return tok;
}

}  // namespace

BreakerKind BreakerKindFromName(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, BreakerKind>, 6> kNames{{
      {"FBreakWords", BreakerKind::Words},
      {"FBreakAndStemWords", BreakerKind::WordsStemmed},
      {"FBreakNumber", BreakerKind::Number},
      {"FBreakDate", BreakerKind::Date},
      {"FBreakTime", BreakerKind::Time},
      {"FBreakEpoch", BreakerKind::Epoch},
  }};
  for (auto& [n, kind] : kNames)
    if (platform::EqualsNoCase(n, name)) return kind;
  return BreakerKind::Unknown;
}

Result<BreakerDefinition> ParseBreakerDefinition(std::string_view text) {
  if (text.size() > BREAKER_DEFINITION_MAX) return Corrupt(kBadFormat, "breaker definition longer than 1023 bytes");
  std::string_view rest = text;
  std::string_view type = NextToken(rest);
  // Two digits at most also keep the sum below from overflowing: "16" gives 1 * 10 + 6 = 16, while
  // "016" is refused.
  if (type.empty() || type.size() > 2) return Corrupt(kBadFormat, "breaker definition: bad data type");
  int value = 0;
  for (char c : type) {
    if (c < '0' || c > '9') return Corrupt(kBadFormat, "breaker definition: bad data type");
    value = value * 10 + (c - '0');
  }
  if (value >= BREAKER_DATA_TYPE_COUNT) return Corrupt(kBadFormat, "breaker definition: data type outside 0-16");

  BreakerDefinition def;
  def.dataType = value;
  def.parameter = std::string(NextToken(rest));
  def.name = std::string(NextToken(rest));
  def.kind = BreakerKindFromName(def.name);
  def.stopList = std::string(NextToken(rest));
  return def;
}

Result<std::vector<BreakerDefinition>> ParseBreakerRecords(const SystemRecords& system) {
  std::vector<BreakerDefinition> out;
  for (const SystemRecord& r : system.records()) {
    // Records of other types are passed over, so a title without breaker records gives an empty
    // list, not a failure.
    if (r.type != SYSREC_BREAKER) continue;
    auto def = ParseBreakerDefinition(r.text());
    if (!def) return def.status();
    out.push_back(std::move(*def));
  }
  return out;
}

}  // namespace tb
