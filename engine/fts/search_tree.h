#pragma once
// The query tree that index search evaluates: terms (plain, wildcard, range) joined by the
// binary operators AND, OR, NOT, PHRASE and NEAR. The parser's tree is turned into this form.

#include <cstdint>
#include <memory>
#include <span>

#include "fts/index_file.h"
#include "fts/query.h"

namespace tb::fts {

// Operators are the parser's tokens (OP_AND, OP_OR, OP_NOT, OP_PHRASE, OP_NEAR).
struct SearchNode {
  enum class Kind { Term, Operator, Empty };
  Kind kind = Kind::Empty;
  uint8_t op = OP_AND;
  std::unique_ptr<SearchNode> left, right;
  TermQuery term;
  uint16_t wordWeight = 65535;
  int32_t position = 0;  // where the node was read in the query text

  static std::unique_ptr<SearchNode> makeTerm(std::string word, uint32_t field = 0) {
    auto n = std::make_unique<SearchNode>();
    n->kind = Kind::Term;
    n->term.term = std::move(word);
    n->term.field = field;
    if (n->term.term.find_first_of("*?") != std::string::npos) n->term.kind = TermQuery::Kind::Wildcard;
    return n;
  }
  static std::unique_ptr<SearchNode> makeRange(std::string lower, std::string upper, uint32_t field = 0) {
    auto n = makeTerm(std::move(lower), field);
    n->term.kind = TermQuery::Kind::Range;
    n->term.upper = std::move(upper);
    return n;
  }
  static std::unique_ptr<SearchNode> makeOp(uint8_t op, std::unique_ptr<SearchNode> l, std::unique_ptr<SearchNode> r) {
    auto n = std::make_unique<SearchNode>();
    n->kind = Kind::Operator;
    n->op = op;
    n->left = std::move(l);
    n->right = std::move(r);
    return n;
  }
};

}  // namespace tb::fts
