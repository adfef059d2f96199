#pragma once
// Evaluation of a query tree over the index: each term's entries are read into a topic list
// (ascending topic order, occurrences ascending by word number and address, no duplicates) and
// operators combine the lists:
//   AND    topics in both, occurrences of both;
//   OR     all topics, occurrences of common topics merged;
//   NOT    the left operand's topics without the right operand's;
//   NEAR   topics with an occurrence of each operand 1..distance words apart; only such
//          occurrences are kept;
//   PHRASE topics where each next operand has an occurrence one word after the previous one;
//          every word of each matched instance is kept.

#include <cstdint>
#include <span>

#include "fts/index_file.h"
#include "fts/posting.h"
#include "fts/search_tree.h"

namespace tb::fts {

constexpr uint32_t SEARCH_WEIGHTS = 0x100;
constexpr uint32_t SEARCH_TOPIC_ORDER = 0x200;
constexpr uint32_t SEARCH_IN_MEMORY = 0x400;
constexpr uint32_t SEARCH_SET_GROUP = 0x800;

struct EvalParams {
  uint32_t flags = 0;
  uint16_t nearDistance = 8;         // 0 means 8
  std::span<const uint8_t> group;    // topic bit set limiting the search
  bool limitToGroup = false;
  size_t maxRecords = 0;             // hit memory in records (topics + occurrences); 0: unlimited
};

// The hits; when hit memory runs out (ERR_HIT_MEMORY) the hits found so far come back with
// that failure beside them.
Result<Postings> Evaluate(IndexFile& index, const SearchNode& root, const EvalParams& params);

// The combining steps on their own.
Postings CombineAnd(Postings a, Postings b);
Postings CombineOr(Postings a, Postings b);
// The OR of many lists at once (the entries a wildcard or range matches): the same result as
// joining them two by one, earlier lists first, in one pass and one output.
Postings CombineOrAll(std::vector<Postings> parts);
Postings CombineNot(Postings a, const Postings& b);
Postings CombineNear(const Postings& a, const Postings& b, uint32_t distance);
Postings CombinePhrase(const std::vector<Postings>& parts);

// Orders topics for the hit list: by descending score with weights, else by descending
// occurrence count; equal keys keep ascending topic order.
void RankHits(Postings& hits, bool byWeight);

}  // namespace tb::fts
