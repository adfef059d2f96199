/*
 * Turns the parser's index-linked node table into a tree of owned nodes. BuildSearchTree rejects
 * an oversized table and answers an empty query itself. Otherwise Convert recurses from the root,
 * left operand before right, and checks each node, word and bound index before using it. The first
 * failure unwinds the recursion and becomes the result.
 */
#include "fts/query_tree.h"

#include "fts/search_error.h"

namespace tb::fts {

namespace {

Status Convert(const Query& q, int index, size_t depth, std::unique_ptr<SearchNode>& out) {
  // A tree of n nodes is at most n deep; deeper means the table loops.
  if (index < 0 || size_t(index) >= q.nodes.size() || depth > q.nodes.size())
    return Corrupt(ERR_BAD_OPERATOR, "query node table");
  const QueryNode& n = q.nodes[size_t(index)];
  auto node = std::make_unique<SearchNode>();
  node->position = int32_t(n.position);
  switch (n.kind) {
    case NodeKind::Empty:
      node->kind = SearchNode::Kind::Empty;
      break;
    case NodeKind::Term: {
      if (n.word < 0 || size_t(n.word) >= q.words.size()) return Corrupt(ERR_BAD_OPERATOR, "query term word");
      node->kind = SearchNode::Kind::Term;
      node->term.term = q.words[size_t(n.word)].term;
      node->term.field = n.field;
      node->wordWeight = q.words[size_t(n.word)].weight;
      switch (n.termKind) {
        case TermKind::Plain:
          node->term.kind = TermQuery::Kind::Plain;
          break;
        case TermKind::Wildcard:
          node->term.kind = TermQuery::Kind::Wildcard;
          break;
        // The lower bound was already stored as the term's word above, so only the upper bound's
        // word index is left to check.
        case TermKind::Range:
          if (n.upperWord < 0 || size_t(n.upperWord) >= q.words.size()) return Corrupt(ERR_BAD_OPERATOR, "range bound");
          node->term.kind = TermQuery::Kind::Range;
          node->term.upper = q.words[size_t(n.upperWord)].term;
          break;
      }
      break;
    }
    case NodeKind::Operator:
      // Relies on the evaluable operators being numbered up to OP_NEAR; a higher token still in
      // the table is refused.
      if (n.op > OP_NEAR) return Corrupt(ERR_BAD_OPERATOR, "operator not evaluable");
      node->kind = SearchNode::Kind::Operator;
      node->op = n.op;
      if (Status s = Convert(q, n.left, depth + 1, node->left); !s) return s;
      if (Status s = Convert(q, n.right, depth + 1, node->right); !s) return s;
      break;
  }
  // Assigned only once both operands are converted, so a failure leaves `out` untouched and frees
  // the partial node.
  out = std::move(node);
  return Status::success();
}

}  // namespace

Result<std::unique_ptr<SearchNode>> BuildSearchTree(const Query& query) {
  std::unique_ptr<SearchNode> root;
  if (query.nodes.size() > kMaxQueryNodes) return Corrupt(ERR_BAD_OPERATOR, "query too long");
  // A negative root means an empty query, which succeeds with a default node of kind Empty.
  if (query.root < 0) {
    root = std::make_unique<SearchNode>();  // nothing to find
    return root;
  }
  if (Status s = Convert(query, query.root, 0, root); !s) return s;
  return root;
}

}  // namespace tb::fts
