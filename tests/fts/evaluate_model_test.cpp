// Random queries over a random corpus, evaluated by the engine and by a plain model that keeps
// every topic's occurrences in maps and never narrows a read. They must agree topic for topic
// and occurrence for occurrence, with and without group limits, in topic order and ranked; the
// engine's shortcuts (terms read into their operators, reads stopped past the last wanted
// topic, linear-time ranking, decoded terms kept for later queries) must not change an answer.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <tuple>

#include "fts/evaluate.h"
#include "index_test_util.h"

namespace tb {
namespace {

using fts::SearchNode;
using Tree = std::unique_ptr<SearchNode>;
using Occ = std::tuple<uint32_t, uint32_t, uint8_t>;  // word, address, length
using Result = std::map<uint32_t, std::vector<Occ>>;  // topic → ascending, unique occurrences

void Normalize(std::vector<Occ>& v) {
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end(), [](const Occ& a, const Occ& b) {
            return std::get<0>(a) == std::get<0>(b) && std::get<1>(a) == std::get<1>(b);
          }),
          v.end());
}

std::vector<Occ> Union(std::vector<Occ> a, const std::vector<Occ>& b) {
  a.insert(a.end(), b.begin(), b.end());
  Normalize(a);
  return a;
}

bool HasWord(const std::vector<Occ>& v, uint64_t word) {
  return std::any_of(v.begin(), v.end(), [&](const Occ& o) { return std::get<0>(o) == word; });
}

void Flatten(const SearchNode& n, std::vector<const SearchNode*>& out) {
  if (n.kind == SearchNode::Kind::Operator && n.op == fts::OP_PHRASE) {
    Flatten(*n.left, out);
    Flatten(*n.right, out);
  } else {
    out.push_back(&n);
  }
}

struct Model {
  const testing::Corpus& corpus;
  const std::vector<uint8_t>* group = nullptr;
  uint32_t near = 8;

  bool InGroup(uint32_t t) const { return !group || ((*group)[t >> 3] >> (t & 7)) & 1; }

  Result Eval(const SearchNode& n) const {
    if (n.kind == SearchNode::Kind::Term) {
      Result r;
      for (uint32_t t = 0; t < corpus.topics.size(); ++t) {
        if (!InGroup(t)) continue;
        for (const auto& w : corpus.topics[t]) {
          bool match = false;
          switch (n.term.kind) {
            case fts::TermQuery::Kind::Plain:
              match = w.term == n.term.term;
              break;
            case fts::TermQuery::Kind::Wildcard:
              match = fts::WildcardMatch(n.term.term, w.term);
              break;
            case fts::TermQuery::Kind::Range:
              match = w.term >= n.term.term && w.term <= n.term.upper;
              break;
          }
          if (match && w.field == n.term.field) r[t].push_back({w.word, w.address, w.length});
        }
      }
      for (auto& [t, v] : r) Normalize(v);
      return r;
    }
    if (n.op == fts::OP_PHRASE) {
      std::vector<const SearchNode*> items;
      Flatten(n, items);
      std::vector<Result> parts;
      for (const SearchNode* item : items) parts.push_back(Eval(*item));
      Result r;
      for (const auto& [t, first] : parts[0]) {
        std::vector<Occ> kept;
        for (const Occ& start : first) {
          uint32_t w0 = std::get<0>(start);
          bool all = true;
          for (size_t k = 1; k < parts.size() && all; ++k)
            all = parts[k].count(t) && HasWord(parts[k].at(t), uint64_t(w0) + k);
          if (!all) continue;
          for (size_t k = 0; k < parts.size(); ++k)
            for (const Occ& o : parts[k].at(t))
              if (std::get<0>(o) == w0 + k) kept.push_back(o);
        }
        Normalize(kept);
        if (!kept.empty()) r[t] = kept;
      }
      return r;
    }
    Result a = Eval(*n.left), b = Eval(*n.right), r;
    switch (n.op) {
      case fts::OP_AND:
        for (const auto& [t, v] : a)
          if (b.count(t)) r[t] = Union(v, b.at(t));
        break;
      case fts::OP_OR:
        r = a;
        for (const auto& [t, v] : b) r[t] = Union(r[t], v);
        break;
      case fts::OP_NOT:
        for (const auto& [t, v] : a)
          if (!b.count(t)) r[t] = v;
        break;
      case fts::OP_NEAR:
        for (const auto& [t, va] : a) {
          if (!b.count(t)) continue;
          const auto& vb = b.at(t);
          auto partnered = [&](const std::vector<Occ>& from, const std::vector<Occ>& other) {
            std::vector<Occ> keep;
            for (const Occ& o : from)
              for (const Occ& p : other) {
                int64_t d = int64_t(std::get<0>(o)) - int64_t(std::get<0>(p));
                if (d != 0 && d >= -int64_t(near) && d <= int64_t(near)) {
                  keep.push_back(o);
                  break;
                }
              }
            return keep;
          };
          auto kept = Union(partnered(va, vb), partnered(vb, va));
          if (!kept.empty()) r[t] = kept;
        }
        break;
    }
    return r;
  }
};

struct QueryMaker {
  std::mt19937 rng;
  std::vector<std::string> words;

  Tree Term() {
    const std::string& w = words[rng() % words.size()];
    // Wildcards and ranges, now and then in the second field. Leading wildcards and wide
    // ranges read most of the leaf chain, stopping inside many entries when a group or the
    // other operand of an AND leaves only a few topics wanted.
    uint32_t field = rng() % 8 == 0 ? 11 : 0;
    switch (rng() % 10) {
      case 0:
        return SearchNode::makeTerm(w.substr(0, 1) + "*", field);
      case 1:
        return SearchNode::makeTerm("*" + w.substr(w.size() / 2, 1) + "*", field);
      case 2:
        return SearchNode::makeTerm("?" + w.substr(1, 1) + "*", field);
      case 3:
        return SearchNode::makeRange("a", "zzzz", field);
      case 4: {
        std::string other = words[rng() % words.size()];
        return w < other ? SearchNode::makeRange(w, other, field) : SearchNode::makeRange(other, w, field);
      }
      default:
        return SearchNode::makeTerm(w, field);
    }
  }
  Tree Make(int depth) {
    if (depth == 0 || rng() % 3 == 0) return Term();
    static const uint8_t kOps[] = {fts::OP_AND, fts::OP_OR, fts::OP_NOT, fts::OP_NEAR, fts::OP_PHRASE};
    uint8_t op = kOps[rng() % 5];
    if (op == fts::OP_PHRASE) return SearchNode::makeOp(op, Make(0), Make(rng() % 2 ? 0 : 1));
    return SearchNode::makeOp(op, Make(depth - 1), Make(depth - 1));
  }
};

Result FromEngine(const fts::Postings& p) {
  Result r;
  for (size_t i = 0; i < p.size(); ++i) {
    auto& v = r[p[i].topic];
    for (const auto& o : p.occurrences(i)) v.push_back({o.word, o.address, o.length});
  }
  return r;
}

TEST(EvaluateModel, RandomQueriesAgreeWithThePlainModel) {
  // A small vocabulary makes common words, phrases and NEAR pairs frequent; small leaves make
  // entries whose streams cross pages.
  testing::Corpus corpus = testing::RandomCorpus(77, 600, 50, 40);
  builder::IndexWriterOptions layouts[2];
  layouts[1].maxLeafEntries = 3;
  std::vector<std::string> words;
  for (const auto& t : corpus.topics)
    for (const auto& w : t) words.push_back(w.term);
  std::sort(words.begin(), words.end());
  words.erase(std::unique(words.begin(), words.end()), words.end());

  // Decoded terms kept between queries (the default), none kept, and so few bytes kept that
  // terms are dropped again and the long ones never fit: answers are the same either way.
  const size_t cacheLimits[] = {fts::kDefaultTermCacheBytes, 0, 3000};
  for (const auto& layout : layouts) {
    for (const size_t cacheLimit : cacheLimits) {
      SCOPED_TRACE("kept bytes " + std::to_string(cacheLimit));
      auto index = testing::OpenBytes(testing::WriteIndex(corpus, layout));
      ASSERT_TRUE(index);
      index->setTermCacheLimit(cacheLimit);
      QueryMaker maker{std::mt19937(5), words};
      std::mt19937 rng(9);
      for (int q = 0; q < 300; ++q) {
        Tree tree = maker.Make(3);
        std::vector<uint8_t> group((corpus.topicCount + 7) / 8, 0);
        // Every third query limited to a random run of topics.
        bool limited = q % 3 == 0;
        uint32_t lo = rng() % corpus.topicCount, hi = std::min<uint32_t>(corpus.topicCount, lo + 1 + rng() % 200);
        for (uint32_t t = lo; t < hi; ++t) group[t >> 3] |= uint8_t(1u << (t & 7));
        Model model{corpus, limited ? &group : nullptr, 8};
        Result want = model.Eval(*tree);

        fts::EvalParams p;
        p.flags = fts::SEARCH_TOPIC_ORDER;
        if (limited) {
          p.group = group;
          p.limitToGroup = true;
        }
        auto r = fts::Evaluate(*index, *tree, p);
        ASSERT_TRUE(r.ok()) << "query " << q << " error " << r.code();
        ASSERT_EQ(FromEngine(*r), want) << "query " << q << " layout " << layout.maxLeafEntries;

        // Ranked: by descending occurrence count, ties in ascending topic order.
        p.flags = 0;
        auto ranked = fts::Evaluate(*index, *tree, p);
        ASSERT_TRUE(ranked.ok());
        std::vector<std::pair<uint32_t, uint32_t>> order, wantOrder;
        for (const auto& h : ranked->hits) order.push_back({h.topic, h.count});
        for (const auto& [t, v] : want) wantOrder.push_back({t, uint32_t(v.size())});
        std::stable_sort(wantOrder.begin(), wantOrder.end(), [](auto& a, auto& b) { return a.second > b.second; });
        ASSERT_EQ(order, wantOrder) << "query " << q;
        // Now and then back to the state just after opening: the next queries start cold.
        if (q % 50 == 49) {
          index->forgetKept();
          ASSERT_EQ(index->termCacheBytes(), 0u);
        }
      }
    }
  }
}

}  // namespace
}  // namespace tb
