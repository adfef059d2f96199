#pragma once
// "|TOPIC": topics laid out as records in 4096-byte blocks, plain or LZSS-compressed, with
// every address (links, block headers, topic-header fields) filled in.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "builder/phrases_writer.h"
#include "builder/topic_model.h"
#include "common/status.h"
#include "title/topic_format.h"

namespace tb::builder {

struct TopicFileOptions {
  bool compressed = false;
  // Phrase-compress part 2 of text and topic-header records (null: no phrases).
  const PhraseSet* phrases = nullptr;
  // Odd blocks whose first bytes continue an earlier record store that record as their first
  // record and its predecessor as the previous one (the form readers must normalise).
  bool crossingFirstOnOddBlocks = false;
};

struct BuiltRecord {
  RecordAddress address = kNoAddress;
  TopicAddress topicAddress = kNoAddress;
  int topic = 0;
  int region = 0;  // 0 topic header, 1 non-scrolling, 2 scrolling
  uint8_t type = 0;
  uint16_t count = 0;
  uint32_t recordSize = 0;
  uint32_t textSize = 0;
  uint32_t part2Start = 0;
  bool phraseCompressed = false;
  std::vector<uint8_t> stored;  // the record as it lies in the decompressed blocks
  std::string text;             // part 2 before phrase compression
};

struct BuiltTopic {
  TopicAddress topicAddress = kNoAddress;  // that of its header record
  RecordAddress header = kNoAddress;
  RecordAddress nonScrolling = kNoAddress;
  RecordAddress scrolling = kNoAddress;
  RecordAddress end = kNoAddress;
  std::string title, context;
};

struct BuiltBlock {
  TopicBlockHeader header;  // as stored
  size_t dataSize = 0;      // decompressed bytes after the header
  size_t storedSize = 0;    // bytes in "|TOPIC"
};

struct TopicFile {
  std::vector<uint8_t> bytes;  // the "|TOPIC" subfile
  std::vector<BuiltRecord> records;
  std::vector<BuiltTopic> topics;
  std::vector<BuiltBlock> blocks;
};

Result<TopicFile> WriteTopicFile(const std::vector<TopicSource>& topics, const TopicFileOptions& options);

}  // namespace tb::builder
