// ParseQuery: operator words, tokens, operator-precedence parsing and tree building.

#include <algorithm>
#include <map>

#include "fts/fts_error.h"
#include "fts/query.h"
#include "fts/query_simplify.h"

namespace tb::fts {
namespace {

bool IsBlank(uint8_t c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }
// Must accept exactly the codes that TokenOfCode maps, since readOperator dereferences its result
// unchecked. None of the blanks (9, 10, 13, 32) is among them.
bool IsOpCodeByte(uint8_t c) { return (c >= 2 && c <= 8) || c == 11 || c == 14; }

// Windows-1252 letters: A-Z and 0xC0-0xDE sit 32 below their lower case, except 0xD7, the
// multiplication sign; 0x8A, 0x8C and 0x8E sit 16 below, so 0x8A becomes 0x9A.
uint8_t FoldCase(uint8_t c) {
  if (c >= 'A' && c <= 'Z') return uint8_t(c + 32);
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return uint8_t(c + 32);
  if (c == 0x8A || c == 0x8C || c == 0x8E) return uint8_t(c + 16);
  return c;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldCase(uint8_t(a[i])) != FoldCase(uint8_t(b[i]))) return false;
  return true;
}

// Holds only while the binary operators keep the lowest token values, 0 to 5.
bool IsBinary(OpToken t) { return t <= OP_THRU; }

constexpr uint8_t kGroupCode = 8;  // operator code of GROUP

// Marks lie above every OpToken value, so kind < kOpenMark is enough to tell a pending operator
// from a bracket or quote.
constexpr int kOpenMark = 100;
constexpr int kQuoteMark = 101;

struct StackEntry {
  int kind;  // an OpToken, kOpenMark or kQuoteMark
  uint32_t position;
};

struct BrokenTerm {
  std::string term;
  uint32_t offset;
};

// Operands go straight to postfix_, while operators wait in stack_ until the next operator, a
// closing mark or the end sends them out; buildTree then links the result. For a OR (b AND c) the
// postfix order is a, b, c, AND, OR. One object serves one query, as run() does not reset the
// parsing state.
class Parser {
 public:
  Parser(const QueryParams& p, Status& e) : p_(p), err_(e) {}

  std::unique_ptr<Query> run() {
    err_ = Status::success();
    if (!p_.text || p_.length == 0) return error(ERR_EMPTY_QUERY, 0);
    if (!p_.breakers) return error(ERR_NO_BREAKERS, 0);
    const uint16_t defaultOp = p_.flags & 0x7FFF;
    if (defaultOp > 1) return error(ERR_BAD_ARGUMENT, 0);
    plain_ = (p_.flags & kQueryPlainText) != 0;
    // Plain text joins its words with OR even when the low bits ask for AND.
    queryOp_ = plain_ || defaultOp == 1 ? OP_OR : OP_AND;
    defaultOp_ = queryOp_;
    ops_ = plain_ ? &noOps_ : (p_.operators ? p_.operators : &DefaultOpTable());
    q_ = std::make_unique<Query>();
    q_->nearDistance = p_.nearDistance ? p_.nearDistance : kDefaultNearDistance;
    q_->group = p_.group;
    group_ = p_.group;

    // A working copy with a space appended; operator words are replaced in place so that
    // every position still points into the caller's text.
    text_.assign(p_.text, p_.length);
    text_.push_back(' ');
    // Must come before replaceOperatorWords and readTokens, which classify bytes through table_.
    selectDataType(0);
    if (!table_) return error(ERR_NO_CHARTABLE, 0);
    if (!plain_) replaceOperatorWords();
    if (!readTokens()) return nullptr;
    if (!buildTree()) return nullptr;
    uint32_t pos = 0;
    // Ranges are built before simplifying: with an unconverted THRU, as in t AND (t THRU x), the
    // bound t would be taken for a repeated term and the outer t dropped.
    if (uint16_t rc = BuildRanges(*q_, pos)) return error(rc, pos);
    SimplifyQuery(*q_, !explicitSyntax_);
    q_->depth = std::max(TreeDepth(*q_, q_->root), 15);
    // Weights come last because the dedup pass lowers the counts they are computed from.
    assignWeights();
    return std::move(q_);
  }

 private:
  // The record names the line of the parser that refused the text.
  std::nullptr_t error(uint16_t code, uint32_t position,
                       RaisedAt raised = RaisedAt::here()) {
    err_ = tb::Fail(code, {}, raised).at(position);
    // From here q_ is null, so a caller must return at once and pass the failure up.
    q_.reset();
    return nullptr;
  }
  bool fail(uint16_t code, uint32_t position, RaisedAt raised = RaisedAt::here()) {
    error(code, position, raised);
    return false;
  }

  // The table a data type breaks with, with '*' and '?' made wildcards.
  const CharTable* wildcardTable(const CharTable* base) {
    auto withWildcards = [](CharTable t) {
      t.cls['*'] = CC_WILDCARD;
      t.cls['?'] = CC_WILDCARD;
      return t;
    };
    if (!base || base == &DefaultCharTable()) {
      // Most titles break with the default table: its wildcard form is made once.
      static const CharTable defaultWildcards = withWildcards(DefaultCharTable());
      return &defaultWildcards;
    }
    // Map nodes stay put when others are added, so table_ may keep pointing into tables_ while
    // later data types add entries.
    auto it = tables_.find(base);
    if (it == tables_.end()) it = tables_.emplace(base, withWildcards(*base)).first;
    return &it->second;
  }

  void selectDataType(uint8_t dtype) {
    dataType_ = dtype;
    entry_ = &p_.breakers->entries[dtype];
    // A type other than 0 without a table of its own keeps the table already in force; type 0
    // falls back to the default one.
    if (dtype == 0 || entry_->charTable) table_ = wildcardTable(entry_->charTable);
  }

  // Outside quotes, a blank-delimited run that spells an operator name (in any letter case)
  // becomes that operator's code byte followed by spaces. The number after VFLD or DTYPE is
  // never replaced, and the four raw bytes after a GROUP code are not text at all.
  void replaceOperatorWords() {
    const size_t n = p_.length;
    bool inQuotes = false, keepNext = false;
    size_t i = 0;
    auto delimiter = [&](uint8_t c) { return IsBlank(c) || c == '(' || c == ')' || c == '"' || IsOpCodeByte(c); };
    while (i < n) {
      uint8_t c = uint8_t(text_[i]);
      if (c == kGroupCode && !inQuotes && !wordClass(c)) {
        i += 5;
        continue;
      }
      if (c == '"') inQuotes = !inQuotes;
      if (c == 11 || c == 14) keepNext = true;
      if (inQuotes || delimiter(c)) {
        ++i;
        continue;
      }
      size_t start = i;
      while (i < n && !delimiter(uint8_t(text_[i]))) ++i;
      if (keepNext) {
        keepNext = false;
        continue;
      }
      std::string_view run(text_.data() + start, i - start);
      for (const OpEntry& op : ops_->ops) {
        if (!EqualNoCase(run, op.name)) continue;
        // The run keeps its length: "cat and dog" becomes cat, a blank, byte 3, three blanks and
        // dog, so dog still starts at offset 8.
        text_[start] = char(uint8_t(op.code));
        std::fill(text_.begin() + long(start) + 1, text_.begin() + long(i), ' ');
        // The scan has already moved past this run, so the test of c near the top of the loop will
        // not see the new code byte.
        if (op.code == 11 || op.code == 14) keepNext = true;
        break;
      }
    }
  }

  bool wordClass(uint8_t c) const {
    uint8_t cls = table_->cls[c];
    return cls == CC_WORD || cls == CC_NORMALIZE || cls == CC_DIGIT;
  }

  // Brackets are tested before the table, so they end a run even if the table classes them as word
  // characters; quotes and code bytes yield to the table. Inside quotes only the closing quote
  // ends a run.
  bool special(uint8_t c) const {
    if (plain_) return false;
    if (inQuotes_) return c == '"';
    if (c == '(' || c == ')') return true;
    if (wordClass(c)) return false;
    return IsOpCodeByte(c) || c == '"';
  }

  bool readTokens() {
    const size_t n = p_.length;
    size_t i = 0;
    while (i < n) {
      const uint8_t c = uint8_t(text_[i]);
      const uint32_t pos = uint32_t(i);
      if (!plain_ && !inQuotes_ && (c == '(' || c == ')')) {
        if (!(c == '(' ? open(pos) : close(pos))) return false;
        ++i;
        continue;
      }
      if (!plain_ && !inQuotes_ && !wordClass(c) && IsOpCodeByte(c)) {
        if (!readOperator(c, i)) return false;
        continue;
      }
      if (!plain_ && c == '"' && (inQuotes_ || !wordClass(c))) {
        if (!quote(pos)) return false;
        ++i;
        continue;
      }
      size_t start = i++;
      while (i < n && !special(uint8_t(text_[i]))) ++i;
      if (!wordRun(start, i)) return false;
    }
    return end();
  }

  // Operators read from a code byte at text_[i]; advances i past the operator and its argument.
  bool readOperator(uint8_t code, size_t& i) {
    const uint32_t pos = uint32_t(i);
    OpToken t = *TokenOfCode(code);
    ++i;
    explicitSyntax_ = true;
    if (IsBinary(t)) return binary(t, pos);
    if (t == OP_GROUP) {
      if (p_.length - i < 4) return fail(ERR_SYNTAX, pos);
      uint32_t ref = 0;
      for (int k = 0; k < 4; ++k) ref |= uint32_t(uint8_t(text_[i + size_t(k)])) << (8 * k);
      i += 4;
      group_ = ref;
      q_->group = ref;
      q_->groupPosition = pos;
      return true;
    }
    // VFLD n / DTYPE n
    while (i < p_.length && IsBlank(uint8_t(text_[i]))) ++i;
    size_t start = i;
    uint32_t v = 0;
    while (i < p_.length && text_[i] >= '0' && text_[i] <= '9') {
      // The cap stops long numbers from wrapping: 4294967297 stays at 100000, above the 0xFFFF
      // limit, instead of becoming 1.
      v = std::min<uint32_t>(v * 10 + uint32_t(text_[i] - '0'), 100000);
      ++i;
    }
    if (i == start) return fail(ERR_FIELD_VALUE_RANGE, pos);
    if (t == OP_VFLD) {
      if (v > 0xFFFF) return fail(ERR_FIELD_VALUE_RANGE, pos);
      field_ = uint16_t(v);
      return true;
    }
    if (v >= kDataTypes || !p_.breakers->entries[v].breaker) return fail(ERR_FIELD_VALUE_RANGE, pos);
    selectDataType(uint8_t(v));
    return true;
  }

  bool push(int kind, uint32_t pos) {
    if (stack_.size() >= kMaxOperatorStack) return fail(ERR_QUERY_TOO_COMPLEX, pos);
    stack_.push_back({kind, pos});
    return true;
  }

  // Equal precedence, grouping from the left: pending operators above the nearest mark go out
  // before the next one is pushed.
  bool pushBinary(OpToken t, uint32_t pos) {
    // Leaves at most one operator above a mark, so the 15 stack entries limit nesting rather than
    // the number of words.
    while (!stack_.empty() && stack_.back().kind < kOpenMark) {
      if (!emitOperator(stack_.back())) return false;
      stack_.pop_back();
    }
    return push(t, pos);
  }

  bool binary(OpToken t, uint32_t pos) {
    if (!c_) return fail(ERR_SYNTAX, pos);
    if (!pushBinary(t, pos)) return false;
    c_ = false;
    e_ = true;
    return true;
  }

  bool open(uint32_t pos) {
    if (c_ && !pushBinary(defaultOp_, pos)) return false;
    if (!push(kOpenMark, pos)) return false;
    ++depth_;
    c_ = false;
    e_ = true;
    return true;
  }

  // Emits the operators above the mark, then removes the mark itself, which never becomes a node.
  bool popToMark(int mark) {
    while (!stack_.empty() && stack_.back().kind != mark) {
      if (!emitOperator(stack_.back())) return false;
      stack_.pop_back();
    }
    if (!stack_.empty()) stack_.pop_back();
    return true;
  }

  bool close(uint32_t pos) {
    if (depth_ == 0) return fail(ERR_UNMATCHED_CLOSE, pos);
    // Catches "()" and a dangling operator, as in (a AND).
    if (e_) return fail(ERR_SYNTAX, pos);
    if (!popToMark(kOpenMark)) return false;
    --depth_;
    c_ = true;
    return true;
  }

  bool quote(uint32_t pos) {
    explicitSyntax_ = true;
    if (!inQuotes_) {
      if (c_ && !pushBinary(defaultOp_, pos)) return false;
      if (!push(kQuoteMark, pos)) return false;
      // Words inside quotes are joined by PHRASE. The operator before the quote was pushed with
      // the outer default, so a "b c" groups as a AND (b PHRASE c) when that default is AND.
      defaultOp_ = OP_PHRASE;
      inQuotes_ = true;
      c_ = false;
      e_ = true;
      return true;
    }
    if (e_) return fail(ERR_SYNTAX, pos);
    if (!popToMark(kQuoteMark)) return false;
    defaultOp_ = queryOp_;
    inQuotes_ = false;
    c_ = true;
    return true;
  }

  bool end() {
    const uint32_t end = uint32_t(p_.length);
    if (depth_ > 0) {
      for (auto it = stack_.rbegin(); it != stack_.rend(); ++it)
        if (it->kind == kOpenMark) return fail(ERR_UNCLOSED_PAREN, it->position);
    }
    if (e_) return fail(ERR_SYNTAX, end);
    if (inQuotes_) {
      for (auto it = stack_.rbegin(); it != stack_.rend(); ++it)
        if (it->kind == kQuoteMark) return fail(ERR_UNCLOSED_QUOTE, it->position);
    }
    while (!stack_.empty()) {
      if (stack_.back().kind < kOpenMark && !emitOperator(stack_.back())) return false;
      stack_.pop_back();
    }
    // A text of blanks, or of VFLD 5 alone, gets here without a single node.
    if (postfix_.empty()) return fail(ERR_EMPTY_QUERY, 0);
    return true;
  }

  // Each node joins the pool and postfix_ together, so operands precede their operator in both;
  // BuildRanges depends on that order.
  bool newNode(QueryNode node) {
    if (q_->nodes.size() >= kMaxQueryNodes) return fail(ERR_QUERY_TOO_LONG, node.position);
    q_->nodes.push_back(std::move(node));
    postfix_.push_back(int(q_->nodes.size() - 1));
    return true;
  }

  bool emitOperator(const StackEntry& e) {
    QueryNode node;
    node.kind = NodeKind::Operator;
    node.op = OpToken(e.kind);
    node.position = e.position;
    return newNode(std::move(node));
  }

  bool wordRun(size_t start, size_t end) {
    std::string_view run(text_.data() + start, end - start);
    if (std::all_of(run.begin(), run.end(), [](char c) { return IsBlank(uint8_t(c)); })) return true;
    if (!entry_->breaker) return fail(ERR_NO_BREAKERS, uint32_t(start));
    std::vector<BrokenTerm> terms;
    BreakParams bp;
    bp.baseOffset = uint32_t(start);
    bp.stopList = entry_->stopList;
    bp.charTable = table_;
    bp.flags = kBreakAllowWildcards;
    bp.callback = [&](std::string_view, std::string_view term, uint32_t offset) {
      // Terms are copied and handled only after the breaker has finished, so a breaker failure is
      // reported before any term of this run touches the parser state.
      terms.push_back({std::string(term), offset});
      return 0;
    };
    BreakerBuffer buffer;
    int rc = entry_->breaker(buffer, reinterpret_cast<const uint8_t*>(run.data()), run.size(), bp);
    // The second call passes no text, to end the run; buffer carries over between the two.
    if (!rc) rc = entry_->breaker(buffer, nullptr, 0, bp);
    if (rc) return fail(uint16_t(rc), uint32_t(start));
    for (const BrokenTerm& t : terms)
      if (!term(t)) return false;
    return true;
  }

  bool term(const BrokenTerm& t) {
    const bool outside = !inQuotes_ && !plain_;
    if (outside) {
      // A broken word that spells an operator name exactly is that operator.
      for (const OpEntry& op : ops_->ops) {
        if (op.name != t.term) continue;
        auto token = TokenOfCode(op.code);
        // Only binary operators count here. GROUP, VFLD and DTYPE need an argument, so a broken
        // word spelled that way stays a term.
        if (token && IsBinary(*token)) {
          explicitSyntax_ = true;
          return binary(*token, t.offset);
        }
      }
    }
    TermKind kind = TermKind::Plain;
    if (!inQuotes_) {
      const bool star = t.term.find('*') != std::string::npos;
      const bool wild = star || t.term.find('?') != std::string::npos;
      if (star && t.term.find_first_not_of("*?") == std::string::npos)
        return fail(ERR_WILDCARD_ONLY, t.offset);
      if (wild) kind = TermKind::Wildcard;
    }
    if (c_ && !pushBinary(defaultOp_, t.offset)) return false;
    QueryNode node;
    node.kind = NodeKind::Term;
    node.word = addWord(t.term);
    node.termKind = kind;
    node.field = field_;
    node.dataType = dataType_;
    node.group = group_;
    node.position = t.offset;
    if (!newNode(std::move(node))) return false;
    c_ = true;
    e_ = false;
    return true;
  }

  int addWord(const std::string& term) {
    // Equal terms share one entry, so later passes can compare word indexes instead of strings,
    // and count gives the occurrences in the query.
    auto [it, inserted] = wordIndex_.emplace(term, int(q_->words.size()));
    if (inserted) q_->words.push_back({term, 0, 0});
    QueryWord& w = q_->words[size_t(it->second)];
    if (w.count < 0xFFFF) ++w.count;
    return it->second;
  }

  // Postfix to tree: the last operator emitted is the root.
  bool buildTree() {
    std::vector<int> stack;
    for (int n : postfix_) {
      QueryNode& node = q_->nodes[size_t(n)];
      if (node.kind == NodeKind::Operator) {
        if (!IsBinary(node.op) || stack.size() < 2) return fail(ERR_BAD_OPERATOR, node.position);
        // The right operand lies on top of the stack: a, b, NOT must give a NOT b.
        node.right = stack.back();
        stack.pop_back();
        node.left = stack.back();
        stack.pop_back();
      }
      stack.push_back(n);
    }
    if (stack.size() != 1) return fail(ERR_BAD_OPERATOR, 0);
    q_->root = stack.back();
    return true;
  }

  void assignWeights() {
    uint16_t most = 0;
    for (const QueryWord& w : q_->words) most = std::max(most, w.count);
    if (!most) return;
    // With counts 2 and 1, 32767 / 2 gives 16383, and the weights are 65533 and 49150. No weight
    // can exceed 65534, so the result fits 16 bits.
    for (QueryWord& w : q_->words) w.weight = uint16_t((32767 / most) * w.count + 32767);
  }

  const QueryParams& p_;
  Status& err_;
  std::unique_ptr<Query> q_;
  std::string text_;
  bool plain_ = false;
  OpToken queryOp_ = OP_AND, defaultOp_ = OP_AND;
  const OpTable noOps_{};
  const OpTable* ops_ = nullptr;
  std::map<const CharTable*, CharTable> tables_;
  const CharTable* table_ = nullptr;
  const BreakerEntry* entry_ = nullptr;
  uint8_t dataType_ = 0;
  // VFLD, DTYPE and GROUP settings outlive brackets and quotes: they apply to each later term
  // until set again.
  uint16_t field_ = 0;
  std::optional<uint32_t> group_;
  std::vector<StackEntry> stack_;
  std::vector<int> postfix_;
  std::map<std::string, int> wordIndex_;
  int depth_ = 0;
  bool inQuotes_ = false;
  // c_ means an operand is complete, so the next one needs an operator before it. e_ means an
  // operator or opening mark still lacks its operand. They are never both true, and both are false
  // only at the start.
  bool c_ = false, e_ = false;
  // Set by operators and quotes but not by brackets. While it is false, all terms share one
  // joining operator, field, type and group, so dropping a repeated word does not change which
  // topics match.
  bool explicitSyntax_ = false;
};

}  // namespace

std::optional<OpToken> TokenOfCode(uint16_t code) {
  switch (code) {
    case 3: return OP_AND;
    case 2: return OP_OR;
    case 4: return OP_NOT;
    case 5: return OP_PHRASE;
    case 6: return OP_NEAR;
    case 7: return OP_THRU;
    case 8: return OP_GROUP;
    case 14: return OP_VFLD;
    case 11: return OP_DTYPE;
    default: return std::nullopt;
  }
}

const char* OpTokenName(OpToken op) {
  // Indexed by token value, so the order must follow OpToken.
  static constexpr const char* kNames[] = {"AND", "OR", "NOT", "PHRASE", "NEAR", "THRU", "GROUP", "VFLD", "DTYPE"};
  return op <= OP_DTYPE ? kNames[op] : "?";
}

std::unique_ptr<Query> ParseQuery(const QueryParams& params, Status& error) {
  return Parser(params, error).run();
}

}  // namespace tb::fts
