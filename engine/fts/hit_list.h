#pragma once
// A finished hit list: the hit topics in hit-list order, each with its occurrences, and the
// number of topics of the title. Unless kept in memory it is moved to two temporary files of
// 20-byte records and read back through windows of 100 records.
//
// Topic record:      | 0 topic u32 | 4 occurrence count u32 | 8 first occurrence record u32 |
//                    | 12 score u16 | 14 weight u16 | 16 reserved u32 |
// Occurrence record: | 0 word u32 | 4 text address u32 | 8 length u8 | 9 flags u8 |
//                    | 10 weight u16 | 12 reserved 8 bytes |

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "common/status.h"
#include "fts/posting.h"
#include "fts/spill_file.h"

namespace tb::fts {

constexpr uint32_t kSpillRecordSize = 20;
constexpr uint32_t kSpillWindow = 100;
constexpr uint32_t kMaxSpilledTopics = 65535;

struct HitTopic {
  uint32_t topic = 0;
  uint16_t score = 0;
  uint16_t weight = 0;
  uint32_t occurrenceCount = 0;
  uint32_t firstOccurrence = 0;  // running index of its first occurrence in the list
};

class HitList {
 public:
  // Takes the ranked hits. With `spill`, writes them to temporary files and frees them (a list
  // of more than 65,535 topics stays in memory).
  static Result<std::unique_ptr<HitList>> make(Postings hits, uint32_t titleTopicCount, bool spill);

  uint32_t topicCount() const { return count_; }
  uint32_t titleTopicCount() const { return titleTopics_; }
  bool spilled() const { return spilled_; }
  // Error left by the search that made the list (ERR_HIT_MEMORY: a partial list), else 0.
  uint16_t searchError = 0;

  Result<HitTopic> topicAt(uint32_t i);
  // Topic number and occurrence count at i without building a result, for callers asking
  // item after item; false when i is outside the list or a spilled list cannot be read.
  bool topicNumberAt(uint32_t i, uint32_t* topic, uint32_t* occurrenceCount) {
    if (i >= count_ || spilled_) return spilledTopicNumberAt(i, topic, occurrenceCount);
    if (topic) *topic = memory_[i].topic;
    if (occurrenceCount) *occurrenceCount = memory_[i].count;
    return true;
  }
  // Index in the hit list of `topic`, or -1.
  int64_t findTopic(uint32_t topic);
  Result<Occurrence> occurrenceAt(const HitTopic& hit, uint32_t j);

  // Window reads from the temporary files so far (for checking the window rule).
  uint32_t windowReads() const { return windowReads_; }

 private:
  struct Window {
    std::vector<uint8_t> bytes;
    uint32_t start = 0, count = 0;
  };
  Status load(const SpillFile& file, Window& w, uint32_t record, uint32_t total);
  // topicNumberAt outside the list or for a spilled one: through topicAt.
  bool spilledTopicNumberAt(uint32_t i, uint32_t* topic, uint32_t* occurrenceCount);

  uint32_t count_ = 0, titleTopics_ = 0;
  bool spilled_ = false;
  Postings memory_;
  std::vector<uint32_t> firstOcc_;
  uint32_t occTotal_ = 0;
  std::optional<SpillFile> topicFile_, occFile_;
  Window topicWindow_, occWindow_;
  uint32_t windowReads_ = 0;
};

}  // namespace tb::fts
