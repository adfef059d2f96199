// The full-text breakers and the query parser for the diagnostic views.

#include "fts/breaker_table.h"
#include "fts/char_table.h"
#include "fts/op_table.h"
#include "fts/query.h"
#include "fts/title_tables.h"
#include "tomebox/diagnostics.h"

namespace tb::diag {

// FtsHasBreaker checks a data type against the public constant and then indexes the internal
// entries array, so the two counts must agree or the index could run past the table.
static_assert(FTS_DATA_TYPES == int(fts::kDataTypes));

// breakers and operators are plain pointers, used alike whichever function made the tables.
// FtsTablesBuiltIn points breakers into own; FtsTablesOfTitle leaves own empty, so its result must
// not be used once the title is closed.
struct FtsTables {
  std::unique_ptr<fts::WordBreakerTable> own;  // built-in tables; a title's belong to the title
  const fts::WordBreakerTable* breakers = nullptr;
  const fts::OpTable* operators = nullptr;
};

void FtsTablesFree(FtsTables* tables) { delete tables; }

FtsTablesPtr FtsTablesOfTitle(Title* title, std::string* message) {
  if (!TitleIsValid(title)) {
    if (message) *message = "no title";
    return nullptr;
  }
  FtsTablesPtr t(new FtsTables);
  t->breakers = fts::TitleWordBreakers(title);
  t->operators = fts::TitleOperators(title);
  if (!t->breakers || !t->operators) {
    if (message)
      *message = std::string("the title's ") + (t->breakers ? "operator table" : "word-breaker table") +
                 " cannot be loaded (an unknown breaker, or a damaged table or stop list)";
    return nullptr;
  }
  return t;
}

// Feeds six fixed breaker records to the loader in place of a title's; source carries nothing
// else.
FtsTablesPtr FtsTablesBuiltIn(std::string* message) {
  fts::TitleTableSource source;
  source.breakerRecords = {"0 0 FBreakWords  ", "1 0 FBreakAndStemWords  ", "2 0 FBreakDate  ",
                           "3 0 FBreakTime  ",  "4 0 FBreakNumber  ",        "5 0 FBreakEpoch  "};
  auto table = fts::LoadBreakerTable(source);
  if (!table) {
    if (message) *message = "built-in tables: " + table.status().where;
    return nullptr;
  }
  FtsTablesPtr t(new FtsTables);
  // own takes the table first, because breakers is then read from it. The operator table is a
  // shared default, so only its address is kept.
  t->own = std::move(table.value());
  t->breakers = t->own.get();
  t->operators = &fts::DefaultOpTable();
  return t;
}

bool FtsHasBreaker(FtsTables* tables, int dataType) {
  return tables && dataType >= 0 && dataType < FTS_DATA_TYPES && tables->breakers->entries[size_t(dataType)].breaker;
}

// Appends to words without clearing it, and returns -1 when the data type has no breaker, before
// the entry is touched.
int FtsBreak(FtsTables* tables, int dataType, std::string_view text, std::vector<BrokenWord>* words) {
  if (!FtsHasBreaker(tables, dataType)) return -1;
  const fts::BreakerEntry& entry = tables->breakers->entries[size_t(dataType)];
  fts::BreakParams p;
  p.charTable = entry.charTable ? entry.charTable : &fts::DefaultCharTable();
  p.stopList = entry.stopList;
  // raw and term arrive as views, so they are copied into strings that outlast the call.
  p.callback = [&](std::string_view raw, std::string_view term, uint32_t offset) {
    words->push_back({std::string(raw), std::string(term), offset});
    return 0;
  };
  return fts::BreakText(entry.breaker, text, p);
}

std::string FtsDescribeTerm(std::string_view term) { return fts::DescribeTerm(term); }

std::optional<ParsedQueryView> FtsParse(FtsTables* tables, std::string_view text, const QueryParseOptions& options,
                                        uint16_t* errorCode, uint32_t* errorPosition) {
  if (!tables) return std::nullopt;
  fts::QueryParams p;
  p.text = text.data();
  p.length = text.size();
  p.breakers = tables->breakers;
  p.operators = tables->operators;
  p.nearDistance = options.nearDistance;
  // Bit 0 makes OR the default operator. The plain-text flag is joined by a bitwise or, so both
  // options can be set at once.
  p.flags = uint16_t((options.defaultOr ? 1 : 0) | (options.plainText ? fts::kQueryPlainText : 0));
  Status error;
  auto q = fts::ParseQuery(p, error);
  if (!q) {
    if (errorCode) *errorCode = error.code;
    if (errorPosition) *errorPosition = error.position;
    return std::nullopt;
  }
  // Indexed by the numeric value of fts::TermKind, so the order here must follow that enum: value
  // 1 is shown as "wildcard".
  static constexpr const char* kKinds[] = {"plain", "wildcard", "range"};
  ParsedQueryView v;
  v.root = q->root;
  v.nearDistance = q->nearDistance;
  v.described = fts::DescribeQuery(*q);
  for (const fts::QueryWord& w : q->words) v.words.push_back({w.term, w.count, w.weight});
  // left, right and root are copied as they stand, so every node, empty ones too, is pushed in the
  // parser's order. Leaving one out would shift the nodes behind it.
  for (const fts::QueryNode& n : q->nodes) {
    QueryTreeNode node;
    node.left = n.left;
    node.right = n.right;
    switch (n.kind) {
      case fts::NodeKind::Empty: node.kind = QueryTreeNode::Kind::Empty; break;
      case fts::NodeKind::Operator:
        node.kind = QueryTreeNode::Kind::Operator;
        node.op = fts::OpTokenName(n.op);
        break;
      case fts::NodeKind::Term:
        node.kind = QueryTreeNode::Kind::Term;
        // A term node holds an index into q->words, not the word itself. upperWord is read only
        // for a range, where it gives the second bound.
        node.term = q->words[size_t(n.word)].term;
        node.termKind = kKinds[size_t(n.termKind)];
        if (n.termKind == fts::TermKind::Range) node.upper = q->words[size_t(n.upperWord)].term;
        node.field = n.field;
        node.dataType = n.dataType;
        node.position = n.position;
        break;
    }
    v.nodes.push_back(std::move(node));
  }
  return v;
}

}  // namespace tb::diag
