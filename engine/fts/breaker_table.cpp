/*
 * Builds a title's character, operator and word-breaker tables from its internal files, falling
 * back to the built-in defaults when a file is absent. A source without a readFile function is
 * treated like a title that holds none of them. The breaker table owns what it loads, while its
 * entries keep plain pointers into it, so it must outlive any use of them.
 */
#include "fts/breaker_table.h"

#include "fts/fts_error.h"
#include "title/breaker_definition.h"

namespace tb::fts {
namespace {

BreakerFn BreakerOfKind(BreakerKind kind) {
  switch (kind) {
    case BreakerKind::Words: return FBreakWords;
    case BreakerKind::WordsStemmed: return FBreakAndStemWords;
    case BreakerKind::Number: return FBreakNumber;
    case BreakerKind::Date: return FBreakDate;
    case BreakerKind::Time: return FBreakTime;
    case BreakerKind::Epoch: return FBreakEpoch;
    case BreakerKind::Unknown: break;
  }
  return nullptr;
}

}  // namespace

Result<CharTable> LoadTitleCharTable(const TitleTableSource& source) {
  auto bytes = source.readFile ? source.readFile("|MVCHARTAB") : std::nullopt;
  if (!bytes) return DefaultCharTable();
  return LoadCharTable(*bytes);
}

Result<OpTable> LoadTitleOpTable(const TitleTableSource& source) {
  OpTable own;
  auto table = LoadTitleOpTable(source, own);
  if (!table) return table.status();
  // Copies the table out, because the pointer may refer to the local own, which ends with this
  // call.
  return **table;
}

Result<const OpTable*> LoadTitleOpTable(const TitleTableSource& source, OpTable& own) {
  auto bytes = source.readFile ? source.readFile("|MVOPTAB") : std::nullopt;
  if (!bytes) return &DefaultOpTable();
  auto loaded = LoadOpTable(*bytes);
  if (!loaded) return loaded.status();
  own = std::move(loaded.value());
  return &own;
}

Result<std::unique_ptr<WordBreakerTable>> LoadBreakerTable(const TitleTableSource& source) {
  auto table = std::make_unique<WordBreakerTable>();
  // A title without a table of its own breaks with the default one, shared rather than copied.
  const CharTable* chars = &DefaultCharTable();
  // The table is held on the heap through a unique_ptr, so chars and the entries' pointers stay
  // valid when the finished WordBreakerTable is handed to the caller.
  if (auto bytes = source.readFile ? source.readFile("|MVCHARTAB") : std::nullopt) {
    auto loaded = LoadCharTable(*bytes);
    if (!loaded) return loaded.status();
    table->charTable = std::make_unique<CharTable>(std::move(loaded.value()));
    chars = table->charTable.get();
  }

  for (const std::string& record : source.breakerRecords) {
    std::string_view text(record);
    // Cuts the text at its first NUL; without one, find gives npos and the whole record is kept.
    text = text.substr(0, text.find('\0'));
    auto def = ParseBreakerDefinition(text);
    if (!def) return def.status();
    BreakerFn fn = BreakerOfKind(def->kind);
    if (!fn) return Fail(ERR_BAD_FORMAT, "unknown breaker '" + def->name + "'");
    // When two records name the same data type, the later one replaces all three fields, so no
    // stop list carries over from the earlier.
    BreakerEntry& entry = table->entries[size_t(def->dataType)];
    entry.breaker = fn;
    entry.charTable = chars;
    entry.stopList = nullptr;
    const std::string& stopName = def->stopList;
    // A stop list the title does not hold leaves the entry without one (not a load failure).
    auto bytes = stopName.empty() || !source.readFile ? std::nullopt : source.readFile(stopName);
    if (bytes) {
      auto list = CreateStopList();
      if (uint16_t rc = LoadStopList(*list, *bytes)) return Fail(rc, "stop list '" + stopName + "'");
      entry.stopList = list.get();
      // Growing the vector moves only the owning pointers, not the lists, so addresses stored in
      // earlier entries hold.
      table->stopLists.push_back(std::move(list));
    }
  }
  return table;
}

}  // namespace tb::fts
