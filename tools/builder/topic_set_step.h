#pragma once
// Puts built topics into a title set: "|TOPIC", "|Phrases", "|CONTEXT" and "|TTLBTREE", with
// the topic count, the contents address (topic 0) and the compression flag in "|SYSTEM".

#include <vector>

#include "builder/context_writer.h"
#include "builder/title_set_builder.h"
#include "builder/topic_writer.h"

namespace tb::builder {

struct TopicSetOptions {
  TopicFileOptions file;                // phrases, when set, also become "|Phrases"
  std::vector<ContextAnchor> anchors;   // further "|CONTEXT" entries
  uint16_t contextPageSize = 0;
  uint16_t titlePageSize = 0;
};

// Writes the topic files into the builder, which keeps the built records for later steps (the
// index step); `built` (optional) receives a copy of them.
Status AddTopicFiles(TitleSetBuilder& set, const std::vector<TopicSource>& topics, const TopicSetOptions& options,
                     TopicFile* built = nullptr);

// A B-tree internal file as bytes, for builders that take internal files as bytes (it is
// made in a scratch container and read back).
Result<std::vector<uint8_t>> BtreeBytes(const std::string& name, const BtreeSpec& spec,
                                        const std::vector<BtreeEntry>& entries);

}  // namespace tb::builder
