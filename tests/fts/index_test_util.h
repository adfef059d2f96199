#pragma once
// Helpers for the index tests: a seeded random corpus, an index written from it, and the
// model of what each (term, field) entry must hold.

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "builder/index_writer.h"
#include "fts/index_file.h"
#include "fts/search_file.h"

namespace tb::testing {

struct Corpus {
  uint32_t topicCount = 0;
  std::vector<std::vector<builder::IndexWord>> topics;  // per topic, in word order

  // topic → occurrences of one term
  using Topics = std::map<uint32_t, std::vector<fts::Occurrence>>;
  using Model = std::map<std::pair<std::string, uint32_t>, Topics>;

  // (term, field) → topic → occurrences, as the reader must deliver them.
  Model model() const {
    Model m;
    for (uint32_t t = 0; t < topics.size(); ++t)
      for (const auto& w : topics[t]) m[{w.term, w.field}][t].push_back({.word = w.word, .address = w.address, .length = w.length});
    return m;
  }
};

// Topics of `words` words drawn from a vocabulary where a few words are common and most rare,
// with some words in other fields.
inline Corpus RandomCorpus(uint32_t seed, uint32_t topicCount, uint32_t wordsPerTopic, uint32_t vocabulary) {
  std::mt19937 rng(seed);
  Corpus c;
  c.topicCount = topicCount;
  c.topics.resize(topicCount);
  std::vector<std::string> vocab;
  for (uint32_t i = 0; i < vocabulary; ++i) {
    std::string w;
    uint32_t v = i;
    do {
      w.push_back(char('a' + v % 26));
      v /= 26;
    } while (v);
    w += std::string(i % 7, char('a' + i % 5));  // varied lengths and shared prefixes
    vocab.push_back(w);
  }
  std::geometric_distribution<uint32_t> pick(0.02);
  for (uint32_t t = 0; t < topicCount; ++t) {
    uint32_t address = t * 32768;
    uint32_t n = 1 + rng() % wordsPerTopic;
    for (uint32_t i = 0; i < n; ++i) {
      const std::string& w = vocab[pick(rng) % vocabulary];
      uint32_t field = rng() % 10 == 0 ? 11 : 0;
      c.topics[t].push_back({w, field, i, address, uint8_t(w.size())});
      address += uint32_t(w.size()) + 1 + rng() % 3;
    }
  }
  return c;
}

inline std::vector<uint8_t> WriteIndex(const Corpus& c, builder::IndexWriterOptions options = {}) {
  builder::IndexWriter w(std::move(options));
  for (uint32_t t = 0; t < c.topics.size(); ++t) w.addTopic(t, c.topics[t]);
  auto bytes = w.finish(c.topicCount);
  return bytes.ok() ? std::move(bytes).value() : std::vector<uint8_t>{};
}

inline std::unique_ptr<fts::IndexFile> OpenBytes(std::vector<uint8_t> bytes) {
  auto r = fts::IndexFile::open(fts::MemorySearchFile(std::move(bytes)));
  return r.ok() ? std::move(r).value() : nullptr;
}

}  // namespace tb::testing
