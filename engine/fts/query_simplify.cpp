/*
 * Rewrites a parsed query tree in place, without adding nodes: THRU operators become single range
 * terms, repeated words go if the caller asks for it, and operators with repeated or empty
 * operands are reduced until a pass changes nothing. Ranges have to be built first, since the
 * other passes have no rule for THRU. Nodes cut off stay in the pool, so the result must be read
 * from the root. An operator that can match nothing turns into an Empty node, which its parent
 * then absorbs or passes on.
 */
#include "fts/query_simplify.h"

#include <algorithm>

#include "fts/fts_error.h"

namespace tb::fts {
namespace {

// The recursion stops after 50 levels; deeper subtrees keep their repeats.
constexpr int kDedupDepth = 50;

bool IsTerm(const Query& q, int n) { return n >= 0 && q.nodes[size_t(n)].kind == NodeKind::Term; }
bool IsEmpty(const Query& q, int n) { return n >= 0 && q.nodes[size_t(n)].kind == NodeKind::Empty; }
bool IsOperator(const Query& q, int n) { return n >= 0 && q.nodes[size_t(n)].kind == NodeKind::Operator; }

bool SameTerm(const Query& q, int a, int b) {
  if (!IsTerm(q, a) || !IsTerm(q, b)) return false;
  const QueryNode& x = q.nodes[size_t(a)];
  const QueryNode& y = q.nodes[size_t(b)];
  return x.word == y.word && x.termKind == y.termKind && x.upperWord == y.upperWord && x.field == y.field &&
         x.dataType == y.dataType && x.group == y.group;
}

// Where an operator has a term child whose word occurs more than once, that occurrence goes.
int Dedup(Query& q, int n, int depth) {
  while (depth <= kDedupDepth && IsOperator(q, n)) {
    QueryNode& node = q.nodes[size_t(n)];
    int drop = -1, keep = -1;
    if (IsTerm(q, node.left) && q.words[size_t(q.nodes[size_t(node.left)].word)].count > 1) {
      drop = node.left;
      keep = node.right;
    } else if (IsTerm(q, node.right) && q.words[size_t(q.nodes[size_t(node.right)].word)].count > 1) {
      drop = node.right;
      keep = node.left;
    }
    if (drop < 0) {
      int l = Dedup(q, node.left, depth + 1);
      int r = Dedup(q, node.right, depth + 1);
      q.nodes[size_t(n)].left = l;
      q.nodes[size_t(n)].right = r;
      return n;
    }
    // Lowering the count protects the last occurrence: in ((a AND b) AND a) the outer a goes, its
    // count falls from 2 to 1 and the inner a stays. The loop then examines the kept side in place
    // of the dropped operator.
    --q.words[size_t(q.nodes[size_t(drop)].word)].count;
    n = keep;
  }
  return n;
}

bool HasChild(const Query& q, int op, int term) {
  const QueryNode& o = q.nodes[size_t(op)];
  return SameTerm(q, o.left, term) || SameTerm(q, o.right, term);
}

int Simplify(Query& q, int n, bool& changed) {
  if (!IsOperator(q, n)) return n;
  const int l = Simplify(q, q.nodes[size_t(n)].left, changed);
  const int r = Simplify(q, q.nodes[size_t(n)].right, changed);
  QueryNode& node = q.nodes[size_t(n)];
  node.left = l;
  node.right = r;
  const OpToken op = node.op;
  auto makeEmpty = [&]() {
    node.kind = NodeKind::Empty;
    node.left = node.right = -1;
    changed = true;
    return n;
  };

  if (SameTerm(q, l, r)) {
    // PHRASE and NEAR fall through unchanged even when both operands are the same term.
    if (op == OP_AND || op == OP_OR) {
      changed = true;
      return l;
    }
    if (op == OP_NOT) return makeEmpty();
  }

  const bool le = IsEmpty(q, l), re = IsEmpty(q, r);
  if (le || re) {
    switch (op) {
      case OP_OR:
        changed = true;
        return le ? r : l;
      case OP_AND:
      case OP_PHRASE:
      case OP_NEAR: return makeEmpty();
      case OP_NOT:
        if (le) return makeEmpty();
        changed = true;
        return l;
      default: break;
    }
  }

  if (op == OP_AND || op == OP_OR) {
    for (auto [t, other] : {std::pair{l, r}, std::pair{r, l}}) {
      if (!IsTerm(q, t) || !IsOperator(q, other) || !HasChild(q, other, t)) continue;
      const OpToken inner = q.nodes[size_t(other)].op;
      // OR merges only into OR, so t OR (t AND x) stays as it is. AND also merges into PHRASE and
      // NEAR, so t AND (t NEAR x) becomes (t NEAR x).
      if (op == OP_OR && inner != OP_OR) continue;
      if (op == OP_AND && inner == OP_OR) continue;
      // t AND (x NOT t) holds no topic at all; only t AND (t NOT x) reduces to its operand.
      if (inner == OP_NOT && !SameTerm(q, q.nodes[size_t(other)].left, t)) continue;
      changed = true;
      return other;
    }
  }

  // A term moves to the left of a subtree under these three operators; NOT and PHRASE keep their
  // order, which carries meaning. Once swapped, the test fails, so this step cannot keep the loop
  // in SimplifyQuery running.
  if ((op == OP_AND || op == OP_OR || op == OP_NEAR) && IsTerm(q, r) && !IsTerm(q, l)) {
    std::swap(node.left, node.right);
    changed = true;
  }
  return n;
}

}  // namespace

uint16_t BuildRanges(Query& q, uint32_t& position) {
  // Children come before their parents in the node pool (postfix order), so one forward pass
  // sees every THRU operand already converted.
  for (size_t i = 0; i < q.nodes.size(); ++i) {
    QueryNode& node = q.nodes[i];
    if (node.kind != NodeKind::Operator || node.op != OP_THRU) continue;
    position = node.position;
    const int l = node.left, r = node.right;
    if (!IsTerm(q, l) || !IsTerm(q, r)) return ERR_BAD_RANGE;
    const QueryNode a = q.nodes[size_t(l)];
    const QueryNode b = q.nodes[size_t(r)];
    // A finished range fails here, so a THRU b THRU c, grouped as (a THRU b) THRU c, gives
    // ERR_BAD_RANGE.
    if (a.termKind != TermKind::Plain || b.termKind != TermKind::Plain) return ERR_BAD_RANGE;
    if (a.dataType != b.dataType) return ERR_RANGE_TYPES;
    // Byte order, a prefix before the longer word.
    const bool aLower = q.words[size_t(a.word)].term <= q.words[size_t(b.word)].term;
    // The bounds may come in either order: cat THRU car gives word car and upperWord cat. Field
    // and group are those of the lower bound.
    node = aLower ? a : b;
    node.kind = NodeKind::Term;
    node.termKind = TermKind::Range;
    node.upperWord = aLower ? b.word : a.word;
    node.position = position;
    node.left = node.right = -1;
  }
  return 0;
}

void SimplifyQuery(Query& q, bool dedup) {
  if (dedup) q.root = Dedup(q, q.root, 0);
  for (bool changed = true; changed;) {
    changed = false;
    q.root = Simplify(q, q.root, changed);
  }
}

// A lone term or Empty node counts 1, so (a AND b) has depth 2.
int TreeDepth(const Query& q, int root) {
  if (root < 0) return 0;
  const QueryNode& n = q.nodes[size_t(root)];
  if (n.kind != NodeKind::Operator) return 1;
  return 1 + std::max(TreeDepth(q, n.left), TreeDepth(q, n.right));
}

}  // namespace tb::fts
