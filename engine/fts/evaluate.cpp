#include "fts/evaluate.h"

#include <algorithm>
#include <new>

#include "fts/search_error.h"

namespace tb::fts {

namespace {

constexpr int kMaxDepth = 2048;  // the parser allows 1,023 nodes

std::vector<Occurrence> MergeOccurrences(const std::vector<Occurrence>& a, const std::vector<Occurrence>& b) {
  std::vector<Occurrence> out;
  out.reserve(a.size() + b.size());
  size_t i = 0, j = 0;
  while (i < a.size() || j < b.size()) {
    const Occurrence* next;
    if (j == b.size() || (i < a.size() && !OccurrenceBefore(b[j], a[i]))) {
      next = &a[i++];
    } else {
      next = &b[j++];
    }
    if (out.empty() || !OccurrenceSame(out.back(), *next)) out.push_back(*next);
  }
  return out;
}

void MergeInto(TopicHit& into, const TopicHit& from) {
  into.occurrences = MergeOccurrences(into.occurrences, from.occurrences);
  into.weight = uint16_t(std::min<uint32_t>(65535, uint32_t(into.weight) + from.weight));
}

// Does `list` hold an occurrence whose word number is `word`?
bool HasWord(const std::vector<Occurrence>& list, uint32_t word) {
  auto it = std::lower_bound(list.begin(), list.end(), word, [](const Occurrence& o, uint32_t w) { return o.word < w; });
  return it != list.end() && it->word == word;
}

bool HasPartner(const std::vector<Occurrence>& list, uint32_t word, uint32_t distance) {
  uint32_t low = word > distance ? word - distance : 0;
  auto it = std::lower_bound(list.begin(), list.end(), low, [](const Occurrence& o, uint32_t w) { return o.word < w; });
  for (; it != list.end() && it->word <= uint64_t(word) + distance; ++it)
    if (it->word != word) return true;
  return false;
}

void CollectPhrase(const SearchNode& n, std::vector<const SearchNode*>& out) {
  if (n.kind == SearchNode::Kind::Operator && n.op == OP_PHRASE && n.left && n.right) {
    CollectPhrase(*n.left, out);
    CollectPhrase(*n.right, out);
  } else {
    out.push_back(&n);
  }
}

class Evaluator {
 public:
  Evaluator(IndexFile& index, const EvalParams& p) : index_(index), params_(p) {
    if (p.maxRecords) budget_ = p.maxRecords;
  }

  Status eval(const SearchNode& n, int depth, Postings& out) {
    if (depth > kMaxDepth) return Corrupt(ERR_BAD_OPERATOR, "query tree too deep");
    switch (n.kind) {
      case SearchNode::Kind::Empty:
        return Status::Ok();
      case SearchNode::Kind::Term:
        return readTerm(n, out);
      case SearchNode::Kind::Operator:
        break;
    }
    if (!n.left || !n.right) return Corrupt(ERR_BAD_OPERATOR, "operator without operands");
    if (n.op == OP_PHRASE) {
      std::vector<const SearchNode*> items;
      CollectPhrase(n, items);
      std::vector<Postings> parts(items.size());
      for (size_t i = 0; i < items.size(); ++i) {
        if (Status s = eval(*items[i], depth + 1, parts[i]); !s) {
          if (s.code == ERR_HIT_MEMORY) out = std::move(parts[i]);
          return s;
        }
        if (parts[i].empty()) return Status::Ok();  // an empty operand empties the phrase
      }
      out = CombinePhrase(parts);
      return Status::Ok();
    }
    Postings a, b;
    if (Status s = eval(*n.left, depth + 1, a); !s) {
      if (s.code == ERR_HIT_MEMORY) out = std::move(a);
      return s;
    }
    if (a.empty() && (n.op == OP_AND || n.op == OP_NEAR || n.op == OP_NOT)) return Status::Ok();
    if (Status s = eval(*n.right, depth + 1, b); !s) {
      if (s.code == ERR_HIT_MEMORY) out = std::move(b);
      return s;
    }
    switch (n.op) {
      case OP_AND:
        out = CombineAnd(std::move(a), std::move(b));
        break;
      case OP_OR:
        out = CombineOr(std::move(a), std::move(b));
        break;
      case OP_NOT:
        out = CombineNot(std::move(a), b);
        break;
      case OP_NEAR:
        out = CombineNear(a, b, params_.nearDistance ? params_.nearDistance : 8);
        break;
      default:
        return Corrupt(ERR_BAD_OPERATOR, "unknown operator " + std::to_string(n.op));
    }
    return Status::Ok();
  }

 private:
  Status readTerm(const SearchNode& n, Postings& out) {
    DecodeOptions o;
    o.group = params_.group;
    o.limitToGroup = params_.limitToGroup;
    o.weights = (params_.flags & SEARCH_WEIGHTS) && index_.header().hasWeights();
    o.wordWeight = n.wordWeight;
    o.budget = params_.maxRecords ? &budget_ : nullptr;
    // A wildcard or range matches several entries: their topics are joined, pairwise so that
    // many matching entries do not re-copy one growing list for each entry.
    std::vector<Postings> parts;
    Status s = index_.lookup(n.term, o, [&](std::string_view, uint32_t, Postings&& p) -> Status {
      if (!p.empty()) parts.push_back(std::move(p));
      return Status::Ok();
    });
    while (parts.size() > 1) {
      std::vector<Postings> joined;
      for (size_t i = 0; i + 1 < parts.size(); i += 2) joined.push_back(CombineOr(std::move(parts[i]), std::move(parts[i + 1])));
      if (parts.size() % 2) joined.push_back(std::move(parts.back()));
      parts = std::move(joined);
    }
    if (!parts.empty()) out = std::move(parts.front());
    return s;
  }

  IndexFile& index_;
  const EvalParams& params_;
  size_t budget_ = 0;
};

}  // namespace

Postings CombineAnd(Postings a, Postings b) {
  Postings out;
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (a[i].topic < b[j].topic) {
      ++i;
    } else if (b[j].topic < a[i].topic) {
      ++j;
    } else {
      MergeInto(a[i], b[j]);
      out.push_back(std::move(a[i]));
      ++i;
      ++j;
    }
  }
  return out;
}

Postings CombineOr(Postings a, Postings b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  Postings out;
  out.reserve(a.size() + b.size());
  size_t i = 0, j = 0;
  while (i < a.size() || j < b.size()) {
    if (j == b.size() || (i < a.size() && a[i].topic < b[j].topic)) {
      out.push_back(std::move(a[i++]));
    } else if (i == a.size() || b[j].topic < a[i].topic) {
      out.push_back(std::move(b[j++]));
    } else {
      MergeInto(a[i], b[j]);
      out.push_back(std::move(a[i]));
      ++i;
      ++j;
    }
  }
  return out;
}

Postings CombineNot(Postings a, const Postings& b) {
  Postings out;
  size_t j = 0;
  for (TopicHit& h : a) {
    while (j < b.size() && b[j].topic < h.topic) ++j;
    if (j < b.size() && b[j].topic == h.topic) continue;
    out.push_back(std::move(h));
  }
  return out;
}

Postings CombineNear(const Postings& a, const Postings& b, uint32_t distance) {
  Postings out;
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (a[i].topic < b[j].topic) {
      ++i;
      continue;
    }
    if (b[j].topic < a[i].topic) {
      ++j;
      continue;
    }
    std::vector<Occurrence> keepA, keepB;
    for (const Occurrence& o : a[i].occurrences)
      if (HasPartner(b[j].occurrences, o.word, distance)) keepA.push_back(o);
    for (const Occurrence& o : b[j].occurrences)
      if (HasPartner(a[i].occurrences, o.word, distance)) keepB.push_back(o);
    if (!keepA.empty()) {
      TopicHit h{a[i].topic, uint16_t(std::min<uint32_t>(65535, uint32_t(a[i].weight) + b[j].weight)), 0,
                 MergeOccurrences(keepA, keepB)};
      out.push_back(std::move(h));
    }
    ++i;
    ++j;
  }
  return out;
}

Postings CombinePhrase(const std::vector<Postings>& parts) {
  Postings out;
  if (parts.empty()) return out;
  std::vector<size_t> at(parts.size(), 0);
  for (const TopicHit& first : parts[0]) {
    // Position every other part on this topic.
    bool all = true;
    std::vector<const TopicHit*> hits{&first};
    for (size_t k = 1; k < parts.size(); ++k) {
      const Postings& p = parts[k];
      while (at[k] < p.size() && p[at[k]].topic < first.topic) ++at[k];
      if (at[k] == p.size() || p[at[k]].topic != first.topic) {
        all = false;
        break;
      }
      hits.push_back(&p[at[k]]);
    }
    if (!all) continue;
    std::vector<Occurrence> kept;
    for (const Occurrence& start : first.occurrences) {
      bool match = true;
      for (size_t k = 1; k < hits.size() && match; ++k) match = HasWord(hits[k]->occurrences, start.word + uint32_t(k));
      if (!match) continue;
      for (size_t k = 0; k < hits.size(); ++k)
        for (const Occurrence& o : hits[k]->occurrences)
          if (o.word == start.word + k) kept.push_back(o);
    }
    if (kept.empty()) continue;
    std::sort(kept.begin(), kept.end(), OccurrenceBefore);
    kept.erase(std::unique(kept.begin(), kept.end(), OccurrenceSame), kept.end());
    uint32_t weight = 0;
    for (const TopicHit* h : hits) weight += h->weight;
    out.push_back(TopicHit{first.topic, uint16_t(std::min<uint32_t>(weight, 65535)), 0, std::move(kept)});
  }
  return out;
}

void RankHits(Postings& hits, bool byWeight) {
  for (TopicHit& h : hits) {
    if (byWeight) {
      uint32_t s = 0;
      for (const Occurrence& o : h.occurrences) s = std::min<uint32_t>(65535, s + o.weight);
      h.score = uint16_t(s);
    }
  }
  std::stable_sort(hits.begin(), hits.end(), [byWeight](const TopicHit& a, const TopicHit& b) {
    return byWeight ? a.score > b.score : a.occurrences.size() > b.occurrences.size();
  });
}

Result<EvalResult> Evaluate(IndexFile& index, const SearchNode& root, const EvalParams& params) {
  EvalResult r;
  Evaluator e(index, params);
  Status s;
  try {
    s = e.eval(root, 0, r.postings);
  } catch (const std::bad_alloc&) {
    s = Fail(ERR_HIT_MEMORY, "hit memory");
  }
  if (!s && s.code != ERR_HIT_MEMORY) return s;
  if (!s) {
    r.error = s.code;
    r.where = s.where;
  }
  if (!(params.flags & SEARCH_TOPIC_ORDER))
    RankHits(r.postings, (params.flags & SEARCH_WEIGHTS) && index.header().hasWeights());
  return r;
}

}  // namespace tb::fts
