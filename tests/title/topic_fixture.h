#pragma once
// Small topic sets for the topic storage tests, built with the title builder.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "builder/phrases_writer.h"
#include "builder/topic_model.h"
#include "builder/topic_writer.h"
#include "title/phrase_table.h"
#include "title/topic_store.h"

namespace tb::testing {

// Deterministic prose of about `words` words (Windows-1252, with a few accented letters).
std::string Prose(uint32_t seed, int words);

// A text object that uses every command: fonts, line breaks, tabs, non-breaking spaces, a soft
// hyphen, hotspots of each kind, field and data-type marks, a search mark, an inline object.
builder::TextObject RichParagraph(uint32_t seed, int words);

// `count` topics, each with a non-scrolling heading (except every fifth topic), a scrolling
// region of several paragraphs, a spacer, a table, a picture and an embedded window; browse
// links chain the topics. `fillerWords` and `fillerChars` (varied printable characters that
// compress poorly) lengthen topic 1 to move later records around.
std::vector<builder::TopicSource> LetterTopics(int count, int fillerWords = 0, int fillerChars = 0);

std::vector<std::string> FixturePhrases();

// A built "|TOPIC" (and "|Phrases") with a store reading it.
struct BuiltTopics {
  builder::TopicFile file;
  std::vector<uint8_t> phraseBytes;
  std::unique_ptr<PhraseTable> phrases;
  std::unique_ptr<TopicStore> store;
};
std::unique_ptr<BuiltTopics> BuildTopics(const std::vector<builder::TopicSource>& topics, bool compressed,
                                         bool withPhrases, bool crossingFirst = false);
// A store over other bytes (damaged copies).
std::unique_ptr<TopicStore> StoreOver(const std::vector<uint8_t>& bytes, bool compressed,
                                      const PhraseTable* phrases = nullptr);

}  // namespace tb::testing
