#pragma once
// Parsed full-text queries: the tree that index search evaluates.
//
// ParseQuery turns query text into a tree of terms (index words, wildcard patterns, ranges of
// typed values) joined by binary operators, breaking every run of text with the breaker of the
// current data type so that terms have exactly the form of index terms, then simplifies it.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/status.h"
#include "fts/breaker_table.h"
#include "fts/op_table.h"

namespace tb::fts {

// Operator tokens (the parser's numbering) and the operator codes of the operator table.
enum OpToken : uint8_t {
  OP_AND = 0,
  OP_OR = 1,
  OP_NOT = 2,
  OP_PHRASE = 3,
  OP_NEAR = 4,
  OP_THRU = 5,
  OP_GROUP = 6,
  OP_VFLD = 7,
  OP_DTYPE = 8,
};
// The token of an operator code (3 AND, 2 OR, 4 NOT, 5 PHRASE, 6 NEAR, 7 THRU, 8 GROUP,
// 14 VFLD, 11 DTYPE), or nullopt for a code the parser does not know.
std::optional<OpToken> TokenOfCode(uint16_t code);
const char* OpTokenName(OpToken op);

inline constexpr size_t kMaxQueryNodes = 1023;
inline constexpr size_t kMaxOperatorStack = 15;
inline constexpr uint16_t kQueryPlainText = 0x8000;  // flags bit 15
inline constexpr uint16_t kDefaultNearDistance = 8;

enum class NodeKind : uint8_t { Operator, Term, Empty };
enum class TermKind : uint8_t { Plain, Wildcard, Range };

struct QueryNode {
  NodeKind kind = NodeKind::Term;
  OpToken op = OP_AND;
  int left = -1, right = -1;  // node indexes
  // Terms:
  int word = -1;       // index into Query::words
  TermKind termKind = TermKind::Plain;
  int upperWord = -1;  // ranges: the upper bound
  uint16_t field = 0;
  uint8_t dataType = 0;
  std::optional<uint32_t> group;  // the topic-group reference in force where the term appeared
  uint32_t position = 0;          // in the query text, for error reports
};

struct QueryWord {
  std::string term;  // normalized form (the index term)
  uint16_t count = 0;
  uint16_t weight = 0;
};

struct Query {
  std::vector<QueryWord> words;
  std::vector<QueryNode> nodes;
  int root = -1;
  uint16_t nearDistance = kDefaultNearDistance;
  std::optional<uint32_t> group;
  uint32_t groupPosition = 0;  // where the text set the group (GROUP operator), for errors
  int depth = 0;  // at least 15; sizes the evaluation stack
};

struct QueryParams {
  const char* text = nullptr;
  size_t length = 0;
  const WordBreakerTable* breakers = nullptr;
  uint16_t nearDistance = 0;  // 0 means 8
  uint16_t flags = 0;         // bit 15 plain text; low bits: default operator 0 AND, 1 OR
  std::optional<uint32_t> group;
  const OpTable* operators = nullptr;  // null: the default table
};

// The query, or null with `error` filled: the code, the position in the query text where the
// fault was found, and the parser line that found it.
std::unique_ptr<Query> ParseQuery(const QueryParams& params, Status& error);

// A one-line picture of the tree: "(cannon AND ball)", wildcard terms as typed, ranges as
// "[lo..hi]", typed terms as "#<type>:<sign, exponent and digits>", field numbers as "@n".
std::string DescribeQuery(const Query& query);
std::string DescribeTerm(std::string_view term);

}  // namespace tb::fts
