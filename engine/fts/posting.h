#pragma once
// What a search gathers per topic: the topic hit and its word occurrences. Lists of topic hits
// are kept in ascending topic order while a query is evaluated.
//
// The occurrences of all the hits of a list live in one array, each hit naming its slice, so a
// list of many topics costs two allocations rather than one per topic, and reordering hits
// (ranking) moves only the small hit records.

#include <cstdint>
#include <span>
#include <vector>

namespace tb::fts {

// 12 bytes: a common term has hundreds of thousands of these.
struct Occurrence {
  uint32_t word = 0;     // word number within the topic
  uint32_t address = 0;  // TopicAddress of the word's first character
  uint16_t weight = 0;
  uint8_t length = 0;    // characters to highlight
  uint8_t flags = 0;
};
static_assert(sizeof(Occurrence) == 12);

struct TopicHit {
  uint32_t topic = 0;
  uint16_t weight = 0;  // the topic's stored weight (scaled by the word weight)
  uint16_t score = 0;
  uint32_t first = 0;   // its first occurrence in Postings::occ
  uint32_t count = 0;   // its occurrences: ascending (word, address), no duplicates
};

struct Postings {
  std::vector<TopicHit> hits;
  std::vector<Occurrence> occ;

  size_t size() const { return hits.size(); }
  bool empty() const { return hits.empty(); }
  const TopicHit& operator[](size_t i) const { return hits[i]; }
  std::span<const Occurrence> occurrences(const TopicHit& h) const { return {occ.data() + h.first, h.count}; }
  std::span<const Occurrence> occurrences(size_t i) const { return occurrences(hits[i]); }

  // Starts a hit; occurrences added afterwards belong to it until the next one starts.
  void startHit(uint32_t topic, uint16_t weight) { hits.push_back({topic, weight, 0, uint32_t(occ.size()), 0}); }
  void addOccurrence(const Occurrence& o) {
    occ.push_back(o);
    ++hits.back().count;
  }
};

inline bool OccurrenceBefore(const Occurrence& a, const Occurrence& b) {
  return a.word != b.word ? a.word < b.word : a.address < b.address;
}
inline bool OccurrenceSame(const Occurrence& a, const Occurrence& b) {
  return a.word == b.word && a.address == b.address;
}

}  // namespace tb::fts
