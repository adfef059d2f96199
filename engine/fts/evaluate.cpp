#include "fts/evaluate.h"

#include <algorithm>
#include <functional>
#include <span>
#include <new>

#include "fts/search_error.h"

namespace tb::fts {

namespace {

constexpr int kMaxDepth = 2048;  // the parser allows 1,023 nodes

uint16_t AddWeights(uint32_t a, uint32_t b) { return uint16_t(std::min<uint32_t>(65535, a + b)); }

// Appends the union of two ascending occurrence lists to the last hit of `out`.
void AppendMerged(Postings& out, std::span<const Occurrence> a, std::span<const Occurrence> b) {
  size_t i = 0, j = 0;
  const size_t start = out.occ.size();
  while (i < a.size() || j < b.size()) {
    const Occurrence* next;
    if (j == b.size() || (i < a.size() && !OccurrenceBefore(b[j], a[i]))) {
      next = &a[i++];
    } else {
      next = &b[j++];
    }
    if (out.occ.size() == start || !OccurrenceSame(out.occ.back(), *next)) out.addOccurrence(*next);
  }
}

void AppendAll(Postings& out, std::span<const Occurrence> a) {
  out.occ.insert(out.occ.end(), a.begin(), a.end());
  out.hits.back().count += uint32_t(a.size());
}

auto WordNotBelow(std::span<const Occurrence> list, uint32_t word) {
  return std::lower_bound(list.begin(), list.end(), word, [](const Occurrence& o, uint32_t w) { return o.word < w; });
}

// Does `list` hold an occurrence whose word number is `word`?
bool HasWord(std::span<const Occurrence> list, uint32_t word) {
  auto it = WordNotBelow(list, word);
  return it != list.end() && it->word == word;
}

bool HasPartner(std::span<const Occurrence> list, uint32_t word, uint32_t distance) {
  uint32_t low = word > distance ? word - distance : 0;
  for (auto it = WordNotBelow(list, low); it != list.end() && it->word <= uint64_t(word) + distance; ++it)
    if (it->word != word) return true;
  return false;
}

bool IsTerm(const SearchNode& n) { return n.kind == SearchNode::Kind::Term; }

// The topics of both lists where an occurrence in `first` has one in `last` `span` words on.
std::vector<TopicHit> SpannedTopics(const Postings& first, const Postings& last, uint32_t span) {
  std::vector<TopicHit> out;
  size_t j = 0;
  for (size_t i = 0; i < first.size(); ++i) {
    while (j < last.size() && last[j].topic < first[i].topic) ++j;
    if (j == last.size()) break;
    if (last[j].topic != first[i].topic) continue;
    const auto ends = last.occurrences(j);
    for (const Occurrence& o : first.occurrences(i)) {
      if (o.word <= UINT32_MAX - span && HasWord(ends, o.word + span)) {
        out.push_back(first[i]);
        break;
      }
    }
  }
  return out;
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

  // When hit memory runs out (ERR_HIT_MEMORY) `out` holds only real hits of `n`: topics that
  // match it, each with occurrences it would also keep, or nothing when no such part is known.
  Status eval(const SearchNode& n, int depth, Postings& out) {
    if (depth > kMaxDepth) return Corrupt(ERR_BAD_OPERATOR, "query tree too deep");
    switch (n.kind) {
      case SearchNode::Kind::Empty:
        return Status::success();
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
      // The first and last words are read first: the words between them are often the most
      // common ones ("kingdom of heaven"), and are then read only in topics where the two ends
      // stand as far apart as the phrase is long.
      const size_t last = items.size() - 1;
      std::vector<TopicHit> spanned;
      const std::vector<TopicHit>* narrow = nullptr;  // the topics that can still hold the phrase
      for (size_t step = 0; step < items.size(); ++step) {
        const size_t i = step == 0 ? 0 : step == 1 ? last : step - 1;
        Status s = narrow && IsTerm(*items[i]) ? readTerm(*items[i], parts[i], narrow, false)
                                               : eval(*items[i], depth + 1, parts[i]);
        if (!s) {
          // With every other word complete, a cut last-read word still finds real phrases.
          if (s.code == ERR_HIT_MEMORY && step == last) out = CombinePhrase(parts);
          return s;
        }
        if (parts[i].empty()) return Status::success();  // an empty operand empties the phrase
        if (step == 1 && last > 1) {
          spanned = SpannedTopics(parts[0], parts[last], uint32_t(last));
          if (spanned.empty()) return Status::success();
          narrow = &spanned;
        } else {
          narrow = &parts[i].hits;
        }
      }
      out = CombinePhrase(parts);
      return Status::success();
    }
    // A term operand is read straight into its operator: for AND, NEAR and NOT only the
    // topics the other operand has matter, and NOT needs no occurrences of its right side.
    const SearchNode* first = n.left.get();
    const SearchNode* second = n.right.get();
    const bool narrows = n.op == OP_AND || n.op == OP_NEAR || n.op == OP_NOT;
    if ((n.op == OP_AND || n.op == OP_NEAR) && IsTerm(*first) && !IsTerm(*second)) std::swap(first, second);
    Postings a, b;
    if (Status s = eval(*first, depth + 1, a); !s) {
      // Part of one operand is part of the answer only for OR.
      if (s.code == ERR_HIT_MEMORY && n.op == OP_OR) out = std::move(a);
      return s;
    }
    if (a.empty() && narrows) return Status::success();
    Status s = narrows && IsTerm(*second) ? readTerm(*second, b, &a.hits, n.op == OP_NOT)
                                          : eval(*second, depth + 1, b);
    if (!s && s.code != ERR_HIT_MEMORY) return s;
    // From here on a cut `b` still gives real hits with all of `a`, except for NOT: the
    // topics it would exclude are not all known.
    if (!s && n.op == OP_NOT) return s;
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
    return s;
  }

 private:
  Status readTerm(const SearchNode& n, Postings& out, const std::vector<TopicHit>* keepOnly = nullptr,
                  bool topicsOnly = false) {
    DecodeOptions o;
    o.group = params_.group;
    o.limitToGroup = params_.limitToGroup;
    o.weights = (params_.flags & SEARCH_WEIGHTS) && index_.header().hasWeights();
    o.wordWeight = n.wordWeight;
    o.budget = params_.maxRecords ? &budget_ : nullptr;
    o.keepOnly = keepOnly;
    o.topicsOnly = topicsOnly;
    // A wildcard or range matches several entries: their topics are joined in one pass. Most
    // terms match one entry, which is kept as it comes.
    Postings first;
    std::vector<Postings> more;
    Status s = index_.lookup(n.term, o, [&](std::string_view, uint32_t, Postings&& p) -> Status {
      if (p.empty()) return Status::success();
      if (more.empty() && first.empty()) {
        first = std::move(p);
        return Status::success();
      }
      if (more.empty()) more.push_back(std::move(first));
      more.push_back(std::move(p));
      return Status::success();
    });
    out = more.empty() ? std::move(first) : CombineOrAll(std::move(more));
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
      out.startHit(a[i].topic, AddWeights(a[i].weight, b[j].weight));
      AppendMerged(out, a.occurrences(i), b.occurrences(j));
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
  out.hits.reserve(a.size() + b.size());
  out.occ.reserve(a.occ.size() + b.occ.size());
  size_t i = 0, j = 0;
  while (i < a.size() || j < b.size()) {
    if (j == b.size() || (i < a.size() && a[i].topic < b[j].topic)) {
      out.startHit(a[i].topic, a[i].weight);
      AppendAll(out, a.occurrences(i++));
    } else if (i == a.size() || b[j].topic < a[i].topic) {
      out.startHit(b[j].topic, b[j].weight);
      AppendAll(out, b.occurrences(j++));
    } else {
      out.startHit(a[i].topic, AddWeights(a[i].weight, b[j].weight));
      AppendMerged(out, a.occurrences(i), b.occurrences(j));
      ++i;
      ++j;
    }
  }
  return out;
}

namespace {

// Adds to `out` the hit of `topic` from each list in `same` (ascending list numbers), at the
// list's hit next[list]: one list's hit is copied; several are joined, their weights summed and
// their occurrences merged, the earliest list's copy of a shared word kept.
void JoinHits(Postings& out, const std::vector<Postings>& parts, const std::vector<size_t>& next, uint32_t topic,
              const std::vector<uint32_t>& same) {
  uint32_t weight = 0;
  for (uint32_t list : same) weight = AddWeights(weight, parts[list][next[list]].weight);
  out.startHit(topic, uint16_t(weight));
  if (same.size() == 1) {
    AppendAll(out, parts[same[0]].occurrences(next[same[0]]));
    return;
  }
  const size_t start = out.occ.size();
  for (uint32_t list : same) {
    auto occ = parts[list].occurrences(next[list]);
    out.occ.insert(out.occ.end(), occ.begin(), occ.end());
  }
  std::stable_sort(out.occ.begin() + std::ptrdiff_t(start), out.occ.end(), OccurrenceBefore);
  auto end = std::unique(out.occ.begin() + std::ptrdiff_t(start), out.occ.end(), OccurrenceSame);
  out.occ.erase(end, out.occ.end());
  out.hits.back().count = uint32_t(out.occ.size() - start);
}

}  // namespace

Postings CombineOrAll(std::vector<Postings> parts) {
  std::erase_if(parts, [](const Postings& p) { return p.empty(); });
  if (parts.empty()) return {};
  if (parts.size() == 1) return std::move(parts.front());
  size_t hits = 0, occurrences = 0;
  uint32_t lastTopic = 0;
  for (const Postings& p : parts) {
    hits += p.hits.size();
    occurrences += p.occ.size();
    lastTopic = std::max(lastTopic, p.hits.back().topic);
  }
  Postings out;
  out.hits.reserve(hits);
  out.occ.reserve(occurrences);
  std::vector<size_t> next(parts.size(), 0);
  std::vector<uint32_t> same;  // the lists that hold the topic in hand, in list order
  if (lastTopic / 8 < hits + 512) {
    // Topics are dense enough to bucket: each topic's lists, in list order, by counting.
    std::vector<uint32_t> first(size_t(lastTopic) + 2, 0);
    for (const Postings& p : parts)
      for (const TopicHit& h : p.hits) ++first[h.topic + 1];
    for (size_t t = 1; t < first.size(); ++t) first[t] += first[t - 1];
    std::vector<uint32_t> lists(hits);
    std::vector<uint32_t> fill(first.begin(), first.end() - 1);
    for (uint32_t l = 0; l < parts.size(); ++l)
      for (const TopicHit& h : parts[l].hits) lists[fill[h.topic]++] = l;
    for (uint32_t topic = 0; topic <= lastTopic; ++topic) {
      if (first[topic] == first[topic + 1]) continue;
      same.assign(lists.begin() + first[topic], lists.begin() + first[topic + 1]);
      JoinHits(out, parts, next, topic, same);
      for (uint32_t list : same) ++next[list];
    }
    return out;
  }
  // Few hits over a wide range of topics: the next hit of every list from a heap, smallest
  // topic first and, for one topic, earliest list first (topic high, list number low).
  std::vector<uint64_t> heap;
  heap.reserve(parts.size());
  for (size_t i = 0; i < parts.size(); ++i) heap.push_back(uint64_t(parts[i][0].topic) << 32 | i);
  std::make_heap(heap.begin(), heap.end(), std::greater<>());
  while (!heap.empty()) {
    const uint32_t topic = uint32_t(heap.front() >> 32);
    same.clear();
    while (!heap.empty() && uint32_t(heap.front() >> 32) == topic) {
      std::pop_heap(heap.begin(), heap.end(), std::greater<>());
      same.push_back(uint32_t(heap.back()));
      heap.pop_back();
    }
    JoinHits(out, parts, next, topic, same);
    for (uint32_t list : same) {
      if (++next[list] < parts[list].size()) {
        heap.push_back(uint64_t(parts[list][next[list]].topic) << 32 | list);
        std::push_heap(heap.begin(), heap.end(), std::greater<>());
      }
    }
  }
  return out;
}

Postings CombineNot(Postings a, const Postings& b) {
  // The kept hits still name their slices of a's occurrences, so only the hits are filtered.
  Postings out;
  out.occ = std::move(a.occ);
  size_t j = 0;
  for (const TopicHit& h : a.hits) {
    while (j < b.size() && b[j].topic < h.topic) ++j;
    if (j < b.size() && b[j].topic == h.topic) continue;
    out.hits.push_back(h);
  }
  return out;
}

Postings CombineNear(const Postings& a, const Postings& b, uint32_t distance) {
  Postings out;
  std::vector<Occurrence> keepA, keepB;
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
    auto occA = a.occurrences(i), occB = b.occurrences(j);
    keepA.clear();
    keepB.clear();
    for (const Occurrence& o : occA)
      if (HasPartner(occB, o.word, distance)) keepA.push_back(o);
    for (const Occurrence& o : occB)
      if (HasPartner(occA, o.word, distance)) keepB.push_back(o);
    if (!keepA.empty()) {
      out.startHit(a[i].topic, AddWeights(a[i].weight, b[j].weight));
      AppendMerged(out, keepA, keepB);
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
  std::vector<std::span<const Occurrence>> occ(parts.size());
  std::vector<Occurrence> kept;
  for (size_t f = 0; f < parts[0].size(); ++f) {
    const TopicHit& first = parts[0][f];
    // Position every other part on this topic.
    bool all = true;
    uint32_t weight = first.weight;
    occ[0] = parts[0].occurrences(f);
    for (size_t k = 1; k < parts.size(); ++k) {
      const Postings& p = parts[k];
      while (at[k] < p.size() && p[at[k]].topic < first.topic) ++at[k];
      if (at[k] == p.size() || p[at[k]].topic != first.topic) {
        all = false;
        break;
      }
      occ[k] = p.occurrences(at[k]);
      weight += p[at[k]].weight;
    }
    if (!all) continue;
    kept.clear();
    for (const Occurrence& start : occ[0]) {
      bool match = true;
      for (size_t k = 1; k < occ.size() && match; ++k) match = HasWord(occ[k], start.word + uint32_t(k));
      if (!match) continue;
      for (size_t k = 0; k < occ.size(); ++k)
        for (auto it = WordNotBelow(occ[k], start.word + uint32_t(k)); it != occ[k].end() && it->word == start.word + k; ++it)
          kept.push_back(*it);
    }
    if (kept.empty()) continue;
    std::sort(kept.begin(), kept.end(), OccurrenceBefore);
    kept.erase(std::unique(kept.begin(), kept.end(), OccurrenceSame), kept.end());
    out.startHit(first.topic, uint16_t(std::min<uint32_t>(weight, 65535)));
    AppendAll(out, kept);
  }
  return out;
}

constexpr size_t kInsertionSortHits = 16;

void RankHits(Postings& hits, bool byWeight) {
  std::vector<TopicHit>& h = hits.hits;
  if (byWeight) {
    for (TopicHit& t : h) {
      uint32_t s = 0;
      for (const Occurrence& o : hits.occurrences(t)) s = std::min<uint32_t>(65535, s + o.weight);
      t.score = uint16_t(s);
    }
  }
  auto key = [byWeight](const TopicHit& t) -> uint32_t { return byWeight ? t.score : t.count; };
  uint32_t top = 0;
  for (const TopicHit& t : h) top = std::max(top, key(t));
  // A few hits are ordered in place: a merge sort would allocate its buffer for them.
  if (h.size() <= kInsertionSortHits) {
    for (size_t i = 1; i < h.size(); ++i) {
      const TopicHit t = h[i];
      size_t j = i;
      for (; j > 0 && key(h[j - 1]) < key(t); --j) h[j] = h[j - 1];
      h[j] = t;
    }
    return;
  }
  // Keys are small counts or 16-bit scores, so a counting sort orders long lists in linear
  // time; it is stable, so equal keys keep ascending topic order.
  if (h.size() < 64 || top > 4 * h.size() + 65536) {
    std::stable_sort(h.begin(), h.end(), [&](const TopicHit& a, const TopicHit& b) { return key(a) > key(b); });
    return;
  }
  std::vector<uint32_t> start(size_t(top) + 2, 0);
  for (const TopicHit& t : h) ++start[top - key(t) + 1];
  for (size_t k = 1; k < start.size(); ++k) start[k] += start[k - 1];
  std::vector<TopicHit> ordered(h.size());
  for (const TopicHit& t : h) ordered[start[top - key(t)]++] = t;
  h = std::move(ordered);
}

Result<Postings> Evaluate(IndexFile& index, const SearchNode& root, const EvalParams& params) {
  Postings hits;
  Evaluator e(index, params);
  Status s;
  try {
    s = e.eval(root, 0, hits);
  } catch (const std::bad_alloc&) {
    s = Fail(ERR_HIT_MEMORY, "hit memory");
  }
  if (!s && s.code != ERR_HIT_MEMORY) return s;
  if (!(params.flags & SEARCH_TOPIC_ORDER))
    RankHits(hits, (params.flags & SEARCH_WEIGHTS) && index.header().hasWeights());
  return {std::move(hits), std::move(s)};
}

}  // namespace tb::fts
