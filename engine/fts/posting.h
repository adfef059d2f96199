#pragma once
// What a search gathers per topic: the topic hit and its word occurrences. Lists of topic hits
// are kept in ascending topic order while a query is evaluated.

#include <cstdint>
#include <vector>

namespace tb::fts {

struct Occurrence {
  uint32_t word = 0;     // word number within the topic
  uint32_t address = 0;  // TopicAddress of the word's first character
  uint8_t length = 0;    // characters to highlight
  uint16_t weight = 0;
  uint8_t flags = 0;
};

struct TopicHit {
  uint32_t topic = 0;
  uint16_t weight = 0;  // the topic's stored weight (scaled by the word weight)
  uint16_t score = 0;
  std::vector<Occurrence> occurrences;  // ascending (word, address), no duplicates
};

using Postings = std::vector<TopicHit>;

inline bool OccurrenceBefore(const Occurrence& a, const Occurrence& b) {
  return a.word != b.word ? a.word < b.word : a.address < b.address;
}
inline bool OccurrenceSame(const Occurrence& a, const Occurrence& b) {
  return a.word == b.word && a.address == b.address;
}

}  // namespace tb::fts
