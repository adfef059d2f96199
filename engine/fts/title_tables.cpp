/*
 * Builds a title's word-breaker and operator tables on first request and keeps them in the Title's
 * slots, where later requests find them. Both loaders read through a TitleTableSource, a callback
 * onto the title's container, to which the breaker table adds texts from the system records. The
 * info providers hand out the table pointers or facts read from them, so all of them share the one
 * cached table of each kind.
 */
#include "fts/title_tables.h"

#include <cstring>

#include "container/container_file.h"
#include "title/title_info_registry.h"
#include "title/title_state.h"

namespace tb::fts {
namespace {

// A source that reads the title's internal files and holds none of its records: all the
// operator table needs.
TitleTableSource TitleFiles(Title& title) {
  // The callback holds the bare container pointer, so the source must not be used after the title
  // is closed.
  TitleTableSource source;
  fs::Container* container = title.container.get();
  // A missing file gives nullopt, which a loader can tell apart from a file that is there but
  // empty.
  source.readFile = [container](const std::string& name) -> std::optional<std::vector<uint8_t>> {
    if (!fs::SubfileExists(container, name)) return std::nullopt;
    std::string bytes;
    // A file that exists but cannot be read comes back empty, which its loader rejects.
    if (!fs::SubfileReadAll(container, name, bytes, 1 << 20)) return std::vector<uint8_t>{};
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
  };
  return source;
}

struct BreakersPart : TitlePart {
  std::unique_ptr<WordBreakerTable> table;
};
struct OperatorsPart : TitlePart {
  OpTable own;                     // a table of the title's own
  const OpTable* table = nullptr;  // `own`, or the default table most titles use
};

intptr_t BreakersInfo(Title& title, int32_t, void*) {
  return reinterpret_cast<intptr_t>(TitleWordBreakers(&title));
}

intptr_t OperatorsInfo(Title& title, int32_t, void*) { return reinterpret_cast<intptr_t>(TitleOperators(&title)); }

// Returns -1 when there is no table, which keeps a failed load apart from a table with 0
// operators.
intptr_t OperatorCountInfo(Title& title, int32_t, void*) {
  const OpTable* ops = TitleOperators(&title);
  return ops ? intptr_t(ops->ops.size()) : -1;
}

// For p = 0x00020010 this is operator 2 with a 16-byte buffer, so at most 15 characters are
// copied. The result is the full length even when the text was cut, so a caller can compare it
// with its buffer size.
intptr_t OperatorTextInfo(Title& title, int32_t p, void* buffer) {
  const OpTable* ops = TitleOperators(&title);
  // Made unsigned first, so that operator numbers from 0x8000 up do not shift down to negative
  // values.
  const size_t index = uint32_t(p) >> 16;
  if (!ops || index >= ops->ops.size()) return -1;
  const OpEntry& op = ops->ops[index];
  const std::string text = std::to_string(op.code) + " " + op.name;
  // Copied like a record: at most size - 1 bytes and a terminating zero.
  const size_t size = uint32_t(p) & 0xFFFF;
  if (buffer && size > 0) {
    const size_t n = std::min(size - 1, text.size());
    std::memcpy(buffer, text.data(), n);
    static_cast<char*>(buffer)[n] = 0;
  }
  return intptr_t(text.size());
}

}  // namespace

void RegisterFtsTitleTables() {
  RegisterTitleInfoProvider(TI_BREAKERS, &BreakersInfo);
  RegisterTitleInfoProvider(TI_OPERATORS, &OperatorsInfo);
  RegisterTitleInfoProvider(TI_OPERATOR_COUNT, &OperatorCountInfo);
  RegisterTitleInfoProvider(TI_OPERATOR_TEXT, &OperatorTextInfo);
}

TitleTableSource TitleTables(Title& title) {
  TitleTableSource source = TitleFiles(title);
  for (const SystemRecord& r : title.system.records())
    if (r.type == SYSREC_BREAKER) source.breakerRecords.emplace_back(r.text());
  return source;
}

const WordBreakerTable* TitleWordBreakers(Title* title) { return TitleWordBreakersForChange(title); }

// Hands out the cached object itself, so an edit is seen by everyone who gets the table through
// TitleWordBreakers.
WordBreakerTable* TitleWordBreakersForChange(Title* title) {
  Title* t = CheckTitle(title);
  if (!t) return nullptr;
  if (auto* part = t->part<BreakersPart>(TitleSlot::WordBreakers)) return part->table.get();
  auto loaded = LoadBreakerTable(TitleTables(*t));
  if (!loaded) return nullptr;
  auto part = std::make_unique<BreakersPart>();
  part->table = std::move(loaded.value());
  WordBreakerTable* table = part->table.get();
  t->setPart(TitleSlot::WordBreakers, std::move(part));
  return table;
}

const OpTable* TitleOperators(Title* title) {
  Title* t = CheckTitle(title);
  if (!t) return nullptr;
  if (auto* part = t->part<OperatorsPart>(TitleSlot::Operators)) return part->table;
  // Made before loading because the loader may fill `own` and return its address. The part stays
  // at one place on the heap while its owner pointer moves into the slot, so `table` remains
  // valid.
  auto part = std::make_unique<OperatorsPart>();
  auto loaded = LoadTitleOpTable(TitleFiles(*t), part->own);
  if (!loaded) return nullptr;
  const OpTable* table = part->table = *loaded;
  t->setPart(TitleSlot::Operators, std::move(part));
  return table;
}

}  // namespace tb::fts
