#pragma once
// Writes the full-text index "|MVINDEX" (versions 7 and 8) from the indexed words of each
// topic: leaf pages with front-coded terms, data lengths, field numbers and occurrence bit
// streams (continued on the next leaf when a page fills), internal levels above them, and a
// header whose codings are chosen from the data. Each term gets the cheapest of the three topic
// codings for its own gaps.

#include <array>
#include <cstdint>
#include <optional>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "common/status.h"
#include "fts/bit_reader.h"

namespace tb::builder {

struct IndexWord {
  std::string term;  // the breaker's normalized form (Windows-1252)
  uint32_t field = 0;
  uint32_t word = 0;     // word number within the topic
  uint32_t address = 0;  // TopicAddress of the first character
  uint8_t length = 0;
};

struct IndexWriterOptions {
  uint16_t version = 8;
  uint8_t flags = 0x1D;  // fields, word numbers, text addresses, lengths
  // Per (term, field, topic, occurrence count) weight; when set, header byte 13 bit 0 is set
  // and every topic of a term carries it.
  std::function<uint16_t(const std::string&, uint32_t, uint32_t, size_t)> weight;
  // Header codings to use instead of the cheapest ones (offsets 20, 22, 24, 30, 32, 34 in
  // that order), e.g. to reproduce another writer's choice.
  std::optional<std::array<fts::Coding, 6>> headerCodings;
  // Small limits force more pages and levels for tests (0: as many as fit).
  size_t maxLeafEntries = 0;
  size_t maxInternalEntries = 0;
};

class IndexWriter {
 public:
  explicit IndexWriter(IndexWriterOptions options = {}) : options_(std::move(options)) {}

  void addTopic(uint32_t topic, const std::vector<IndexWord>& words);
  // The whole internal file. ERR_BAD_ARGUMENT for a topic number not below topicCount, words
  // of one topic that do not ascend, or a term too long to front-code.
  Result<std::vector<uint8_t>> finish(uint32_t topicCount) const;

 private:
  struct Occ {
    uint32_t word, address;
    uint8_t length;
    bool operator<(const Occ& o) const { return std::tie(word, address) < std::tie(o.word, o.address); }
  };
  using Key = std::pair<std::string, uint32_t>;  // term, field: byte order, then field
  IndexWriterOptions options_;
  std::map<Key, std::map<uint32_t, std::vector<Occ>>> terms_;
};

}  // namespace tb::builder
