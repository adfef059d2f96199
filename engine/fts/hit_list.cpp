/*
 * Stores ranked hits either in memory or in two temporary files of fixed-size records, and answers
 * reads by index the same way for both. Building numbers all occurrences consecutively across
 * topics, so a topic needs only its first number and its count. Topic reads hand out that pair,
 * and occurrence reads take it back to find a record. Spilled reads go through one window per
 * file, so reading topics does not displace the loaded occurrences.
 */
#include "fts/hit_list.h"

#include <algorithm>

#include "common/byte_cursor.h"
#include "common/byte_writer.h"
#include "fts/search_error.h"

namespace tb::fts {

namespace {
// A buffer is written out once it reaches this size; with 20-byte records that is after 3277 of
// them, or 65540 bytes.
constexpr size_t kWriteChunk = 64 * 1024;
}

Result<std::unique_ptr<HitList>> HitList::make(Postings hits, uint32_t titleTopicCount, bool spill) {
  auto list = std::unique_ptr<HitList>(new HitList());
  list->titleTopics_ = titleTopicCount;
  list->count_ = uint32_t(hits.size());
  list->firstOcc_.reserve(hits.size());
  // Summed in 64 bits so that a total too large for the 32-bit record numbers is caught after the
  // loop; the truncated numbers are then dropped with the list.
  uint64_t occ = 0;
  for (const TopicHit& h : hits.hits) {
    list->firstOcc_.push_back(uint32_t(occ));
    occ += h.count;
  }
  if (occ > UINT32_MAX) return Fail(ERR_HIT_MEMORY, "too many occurrences");
  list->occTotal_ = uint32_t(occ);
  // A list this long would not fit the 16-bit record numbering of the spill files; it is kept
  // in memory instead of being refused, so a large search still answers.
  if (!spill || hits.size() > kMaxSpilledTopics) {
    list->memory_ = std::move(hits);
    return list;
  }
  auto topicFile = SpillFile::create("Doc");
  if (!topicFile.ok()) return topicFile.status();
  auto occFile = SpillFile::create("occ");
  if (!occFile.ok()) return occFile.status();
  ByteWriter t, o;
  for (size_t i = 0; i < hits.size(); ++i) {
    const TopicHit& h = hits[i];
    t.u32(h.topic);
    t.u32(h.count);
    t.u32(list->firstOcc_[i]);
    t.u16(h.score);
    t.u16(h.weight);
    t.u32(0);
    for (const Occurrence& x : hits.occurrences(h)) {
      o.u32(x.word);
      o.u32(x.address);
      o.u8(x.length);
      o.u8(x.flags);
      o.u16(x.weight);
      o.zeros(8);
      // Checked per occurrence, not per topic, because a single topic can hold far more than one
      // chunk.
      if (o.size() >= kWriteChunk) {
        if (Status s = occFile->append(o.buffer()); !s) return s;
        o.buffer().clear();
      }
    }
    if (t.size() >= kWriteChunk) {
      if (Status s = topicFile->append(t.buffer()); !s) return s;
      t.buffer().clear();
    }
  }
  if (Status s = topicFile->append(t.buffer()); !s) return s;
  if (Status s = occFile->append(o.buffer()); !s) return s;
  list->topicFile_.emplace(std::move(topicFile).value());
  list->occFile_.emplace(std::move(occFile).value());
  list->spilled_ = true;
  // Each topic record on disk carries its first occurrence number, so the table is needed only in
  // memory.
  list->firstOcc_.clear();
  list->firstOcc_.shrink_to_fit();
  return list;
}

// A miss loads a window starting at the record itself: reading 250 records forward takes three
// reads, the last of 50, while stepping back before the window reads again. The record must be
// below the total, or the subtraction wraps.
Status HitList::load(const SpillFile& file, Window& w, uint32_t record, uint32_t total) {
  if (!w.bytes.empty() && record >= w.start && record < w.start + w.count) return Status::success();
  uint32_t n = std::min(kSpillWindow, total - record);
  w.bytes.assign(size_t(n) * kSpillRecordSize, 0);
  w.count = 0;
  if (Status s = file.readAt(uint64_t(record) * kSpillRecordSize, w.bytes); !s) {
    // Emptied so that the next call reads again instead of using bytes that were never filled.
    w.bytes.clear();
    return s;
  }
  w.start = record;
  w.count = n;
  ++windowReads_;
  return Status::success();
}

Result<HitTopic> HitList::topicAt(uint32_t i) {
  if (i >= count_) return Fail(ERR_BAD_ARGUMENT, "hit topic " + std::to_string(i));
  if (!spilled_) {
    const TopicHit& h = memory_[i];
    return HitTopic{h.topic, h.score, h.weight, h.count, firstOcc_[i]};
  }
  if (Status s = load(*topicFile_, topicWindow_, i, count_); !s) return s;
  ByteCursor c(topicWindow_.bytes.data() + size_t(i - topicWindow_.start) * kSpillRecordSize, kSpillRecordSize);
  HitTopic h;
  h.topic = c.u32();
  h.occurrenceCount = c.u32();
  h.firstOccurrence = c.u32();
  h.score = c.u16();
  h.weight = c.u16();
  return h;
}

bool HitList::spilledTopicNumberAt(uint32_t i, uint32_t* topic, uint32_t* occurrenceCount) {
  auto h = topicAt(i);
  if (!h.ok()) return false;
  if (topic) *topic = h->topic;
  if (occurrenceCount) *occurrenceCount = h->occurrenceCount;
  return true;
}

// Hits are in rank order, not topic order, so the search is linear. A failed read also gives -1.
int64_t HitList::findTopic(uint32_t topic) {
  for (uint32_t i = 0; i < count_; ++i) {
    auto h = topicAt(i);
    if (!h.ok()) return -1;
    if (h->topic == topic) return i;
  }
  return -1;
}

Result<Occurrence> HitList::occurrenceAt(const HitTopic& hit, uint32_t j) {
  if (j >= hit.occurrenceCount) return Fail(ERR_BAD_ARGUMENT, "occurrence " + std::to_string(j));
  uint64_t record = uint64_t(hit.firstOccurrence) + j;
  if (record >= occTotal_) return Fail(ERR_BAD_ARGUMENT, "occurrence outside the list");
  if (!spilled_) {
    // Finds the last topic starting at or before the record, which passes over topics without
    // occurrences: with starts 0, 3, 3, 5, record 3 gives index 2, not the empty topic 1.
    auto it = std::upper_bound(firstOcc_.begin(), firstOcc_.end(), uint32_t(record));
    size_t t = size_t(it - firstOcc_.begin()) - 1;
    return memory_.occurrences(t)[size_t(record - firstOcc_[t])];
  }
  if (Status s = load(*occFile_, occWindow_, uint32_t(record), occTotal_); !s) return s;
  ByteCursor c(occWindow_.bytes.data() + size_t(record - occWindow_.start) * kSpillRecordSize, kSpillRecordSize);
  Occurrence o;
  o.word = c.u32();
  o.address = c.u32();
  o.length = c.u8();
  o.flags = c.u8();
  o.weight = c.u16();
  return o;
}

}  // namespace tb::fts
