// Record headers at block ends, the block cache, and damaged "|TOPIC" bytes: every damage gives
// an error code, never a hang or a crash.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "title/topic_errors.h"
#include "title/topic_store.h"
#include "topic_fixture.h"

namespace tb {
namespace {

using testing::BuildTopics;
using testing::LetterTopics;

// Bytes of the decompressed block left at a record's address.
size_t LeftInBlock(const builder::TopicFile& f, const builder::BuiltRecord& r) {
  return kBlockHeaderSize + f.blocks[RecordBlock(r.address)].dataSize - RecordOffset(r.address);
}

// Grows topic 1 with filler until a topic header starts `lo` to `hi` - 1 bytes before a block
// end. Each step adds about as many characters as the nearest header lies too far from its
// block end (plain blocks move it one byte per character, compressed ones a few).
std::unique_ptr<testing::BuiltTopics> WithHeaderNearBlockEnd(bool compressed, size_t lo, size_t hi, size_t* left) {
  int filler = 1;
  for (int step = 0; step < 400; ++step) {
    auto b = BuildTopics(LetterTopics(10, 0, filler), compressed, false);
    size_t nearest = SIZE_MAX;
    for (const auto& r : b->file.records) {
      if (r.type != TOPIC_TYPE_HEADER || RecordBlock(r.address) + 1 >= b->file.blocks.size()) continue;
      const size_t l = LeftInBlock(b->file, r);
      if (l >= lo && l < hi) {
        *left = l;
        return b;
      }
      if (l >= hi) nearest = std::min(nearest, l - (lo + hi) / 2);
    }
    filler += int(std::max<size_t>(1, nearest == SIZE_MAX ? 1 : nearest / (compressed ? 4 : 1)));
  }
  return nullptr;
}

TEST(TopicRecords, HeadersSplitByABlockEndReadWhole) {
  // Split inside the record header, and inside the object header after it.
  for (bool compressed : {false, true}) {
    for (auto [lo, hi] : {std::pair<size_t, size_t>{1, 20}, {20, 27}}) {
      size_t left = 0;
      auto b = WithHeaderNearBlockEnd(compressed, lo, hi, &left);
      ASSERT_NE(b, nullptr) << "no layout puts a header " << lo << " to " << hi << " bytes before a block end";
      SCOPED_TRACE(std::string(compressed ? "compressed" : "plain") + ", header " + std::to_string(left) +
                   " bytes before the end");
      for (const auto& t : b->file.topics) {
        TopicInfo info;
        auto fc = b->store->FindTopic(t.header, &info);
        ASSERT_TRUE(fc.ok()) << fc.status().where;
        EXPECT_EQ(info.title, t.title);
        EXPECT_EQ(info.context, t.context);
        auto [rec, off] = b->store->AddressToRecord(t.topicAddress);
        EXPECT_EQ(rec, t.nonScrolling != kNoAddress ? t.nonScrolling : t.scrolling);
        EXPECT_EQ(off, 0u);
      }
    }
  }
}

// Part 2 is expanded only when its text size is at least 1 and larger than the stored part,
// and only through a phrase table: without one it comes back as stored, however large the
// size the header claims. The record chosen holds phrase tokens, so expanding it shows.
TEST(TopicRecords, TextIsExpandedOnlyWithASizeAndAPhraseTable) {
  auto b = BuildTopics(LetterTopics(2), false, true);
  auto r = std::find_if(b->file.records.begin(), b->file.records.end(), [](const builder::BuiltRecord& rec) {
    return rec.phraseCompressed && RecordBlock(rec.address) == 0 && RecordOffset(rec.address) + kFcHeaderSize < kTopicBlockSize;
  });
  ASSERT_NE(r, b->file.records.end());
  const std::vector<uint8_t> stored(r->stored.begin() + r->part2Start, r->stored.end());
  const std::vector<uint8_t> expanded(r->text.begin(), r->text.end());
  ASSERT_NE(stored, expanded);
  struct Case {
    const char* what;
    bool zeroTextSize;
    const PhraseTable* phrases;
    const std::vector<uint8_t>& text;
  } cases[] = {
      {"size claimed, phrase table", false, b->phrases.get(), expanded},
      {"text size 0, phrase table", true, b->phrases.get(), stored},
      {"size claimed, no phrase table", false, nullptr, stored},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto bytes = b->file.bytes;
    if (c.zeroTextSize) {
      for (int i = 0; i < 4; ++i) bytes[RecordOffset(r->address) + 4 + size_t(i)] = 0;
    }
    auto store = testing::StoreOver(bytes, false, c.phrases);
    auto fc = store->LoadFcObject(r->address);
    ASSERT_TRUE(fc.ok()) << fc.code() << " " << fc.status().where;
    EXPECT_EQ(std::vector<uint8_t>(fc->text().begin(), fc->text().end()), c.text);
  }
}

// A record size is held against what the remaining blocks can give (4084 bytes each when
// stored plainly) before its blocks are read.
TEST(TopicRecords, ARecordLargerThanItsBlocksIsRefusedUnread) {
  auto b = BuildTopics(LetterTopics(40), false, false);
  const uint32_t blocks = uint32_t(b->file.blocks.size());
  ASSERT_GE(blocks, 8u);
  const auto& victim = b->file.records[1];
  ASSERT_EQ(RecordBlock(victim.address), 0u);
  auto bytes = b->file.bytes;
  const uint32_t claimed = blocks * (kTopicBlockSize - kBlockHeaderSize) + 100;  // well below blocks * 16384
  for (int i = 0; i < 4; ++i) bytes[RecordOffset(victim.address) + size_t(i)] = uint8_t(claimed >> (8 * i));
  std::set<uint32_t> read;
  TopicStore store(
      [&](uint32_t offset, std::span<uint8_t> out) {
        read.insert(offset / kTopicBlockSize);
        return MemoryTopicReader(bytes)(offset, out);
      },
      uint32_t(bytes.size()), false, nullptr);
  EXPECT_EQ(store.LoadFcObject(victim.address).code(), TITLE_ERR_OUT_OF_MEMORY);
  EXPECT_EQ(store.readStoredRecord(victim.address).code(), TITLE_ERR_OUT_OF_MEMORY);
  EXPECT_LE(read.size(), 2u);
}

TEST(TopicBlockCache, KeepsThreeBlocksAndSparesTheLastHit) {
  auto b = BuildTopics(LetterTopics(40), true, false);
  ASSERT_GE(b->file.blocks.size(), 4u);
  std::vector<uint32_t> reads;
  TopicBlockCache cache(
      [&](uint32_t offset, std::span<uint8_t> out) {
        reads.push_back(offset / kTopicBlockSize);
        return MemoryTopicReader(b->file.bytes)(offset, out);
      },
      true);
  for (uint32_t block : {0u, 1u, 2u, 0u, 3u, 0u, 2u, 1u}) ASSERT_TRUE(cache.load(block).ok());
  // 0, 1, 2 fill the slots; the hit on 0 spares it, so 3 replaces 1; 0 and 2 are still there.
  EXPECT_EQ(reads, (std::vector<uint32_t>{0, 1, 2, 3, 1}));
  auto v = cache.load(3);
  ASSERT_TRUE(v.ok());
  EXPECT_EQ(v->bytes.size(), kBlockHeaderSize + b->file.blocks[3].dataSize);
}

class DamagedTopics : public ::testing::Test {
 protected:
  void SetUp() override {
    b_ = BuildTopics(LetterTopics(12), false, false);
    // A record in block 0 whose header lies wholly inside it, with records after it there.
    for (size_t i = 2; i + 1 < b_->file.records.size(); ++i) {
      const auto& r = b_->file.records[i];
      const auto& next = b_->file.records[i + 1];
      if (r.type != TOPIC_TYPE_HEADER && RecordBlock(r.address) == 0 && RecordBlock(next.address) == 0 && next.count > 2 &&
          RecordOffset(next.address) + 100 < kTopicBlockSize) {
        victim_ = i;
        break;
      }
    }
    ASSERT_GT(victim_, 0u);
  }
  // Stores a 32-bit value into the victim's record header.
  std::vector<uint8_t> Patch(size_t field, uint32_t value) const {
    auto bytes = b_->file.bytes;
    const size_t at = RecordOffset(b_->file.records[victim_].address) + field;
    for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = uint8_t(value >> (8 * i));
    return bytes;
  }
  std::unique_ptr<testing::BuiltTopics> b_;
  size_t victim_ = 0;
};

TEST_F(DamagedTopics, BrokenRecordChainsAreErrors) {
  const auto& victim = b_->file.records[victim_];
  const auto& after = b_->file.records[victim_ + 1];
  struct Case {
    const char* name;
    size_t field;
    uint32_t value;
    bool walksBreak;  // whether walks through the victim to later records fail too
  };
  const Case cases[] = {
      {"next record loops to itself", 12, victim.address, true},
      {"next record goes back", 12, b_->file.records[1].address, true},
      {"record size runs past |TOPIC", 0, uint32_t(b_->file.bytes.size()) * 5, false},
      {"record size below its header", 0, 12, true},
      {"part 2 starts past the record", 16, victim.recordSize + 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto bytes = Patch(c.field, c.value);
    auto store = testing::StoreOver(bytes, false);
    EXPECT_EQ(store->LoadFcObject(victim.address).code(), TITLE_ERR_OUT_OF_MEMORY);
    TopicInfo info;
    auto later = store->LoadFcObject(after.address);
    auto found = store->FindTopic(after.address + 1, &info);
    auto [rec, off] = store->AddressToRecord(after.topicAddress + 1);
    if (c.walksBreak) {
      EXPECT_EQ(later.code(), TITLE_ERR_OUT_OF_MEMORY);
      EXPECT_EQ(found.code(), TITLE_ERR_OUT_OF_MEMORY);
      EXPECT_EQ(rec, kNoAddress);
    } else {
      EXPECT_TRUE(later.ok());
      EXPECT_EQ(found.ok() ? found->address : 0, after.address);
      EXPECT_EQ(rec, after.address);
    }
  }
}

TEST(DamagedTopicsLzss, BackReferenceBeforeTheBlockIsAReadError) {
  auto b = BuildTopics(LetterTopics(3), true, false);
  auto bytes = b->file.bytes;
  bytes[12] = 0x01;  // first item a reference, with nothing decoded before it
  auto store = testing::StoreOver(bytes, true);
  EXPECT_EQ(store->LoadTopicBlock(0).code(), TITLE_ERR_READ_FAILED);
  EXPECT_EQ(store->FindTopic(b->file.records[1].address, nullptr).code(), TITLE_ERR_READ_FAILED);
}

TEST(DamagedTopicsLzss, PhraseTextSizeBeyondItsPhrasesIsRefused) {
  auto b = BuildTopics(LetterTopics(3), false, true);
  auto it = std::find_if(b->file.records.begin(), b->file.records.end(), [](auto& r) {
    return r.phraseCompressed && RecordOffset(r.address) + kFcHeaderSize < kTopicBlockSize && RecordBlock(r.address) == 0;
  });
  ASSERT_NE(it, b->file.records.end());
  auto bytes = b->file.bytes;
  bytes[RecordOffset(it->address) + 7] = 0x40;  // text size about a gigabyte
  auto store = testing::StoreOver(bytes, false, b->phrases.get());
  EXPECT_EQ(store->LoadFcObject(it->address).code(), TITLE_ERR_OUT_OF_MEMORY);
}

// Flipped bytes and cut files anywhere: each lookup succeeds or reports one of its codes.
TEST(DamagedTopicsLzss, FlippedAndCutBytesNeverCrash) {
  for (bool compressed : {false, true}) {
    auto b = BuildTopics(LetterTopics(10), compressed, true);
    const std::set<uint16_t> codes = {TITLE_ERR_OUT_OF_MEMORY, TITLE_ERR_NO_LAYOUT, TITLE_ERR_READ_FAILED,
                                      TITLE_ERR_NO_MORE};
    auto probe = [&](const std::vector<uint8_t>& bytes) {
      auto store = testing::StoreOver(bytes, compressed, b->phrases.get());
      for (size_t i = 0; i < b->file.records.size(); i += 3) {
        const auto& r = b->file.records[i];
        TopicInfo info;
        auto fc = store->FindTopic(r.address, &info);
        if (!fc) {
          EXPECT_TRUE(codes.count(fc.code())) << fc.code();
          continue;
        }
        auto next = store->LoadAdjacentFc(*fc, Direction::Forward, info.header.scrollingStart(), info.header.topicEnd());
        EXPECT_TRUE(next.ok() || codes.count(next.code())) << next.code();
        store->AddressToRecord(r.topicAddress + 1);
      }
    };
    for (size_t at = 0; at < b->file.bytes.size(); at += 37) {
      auto bytes = b->file.bytes;
      bytes[at] ^= 0x5A;
      probe(bytes);
    }
    for (size_t cut = 1; cut < b->file.bytes.size(); cut += 501) {
      probe(std::vector<uint8_t>(b->file.bytes.begin(), b->file.bytes.begin() + std::ptrdiff_t(cut)));
    }
  }
}

}  // namespace
}  // namespace tb
