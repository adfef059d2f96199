/*
 * Checks that TopicStore reads back what the builder wrote. The fixture builds forty topics in the
 * form its Config asks for, and the tests compare the store's answers with the builder's own lists
 * of blocks, records and topics. The first test checks that the data spans several blocks with
 * records crossing between them, which gives the other tests their harder cases.
 */
#include "title/topic_store.h"

#include <gtest/gtest.h>

#include <set>

#include "title/topic_errors.h"
#include "topic_fixture.h"

namespace tb {
namespace {

using testing::BuildTopics;
using testing::BuiltTopics;
using testing::LetterTopics;

struct Config {
  bool compressed, phrases, crossingFirst;
};

// GoogleTest needs unique names made of letters and digits, so each Config in the list below must
// give a different one; all three switches on gives LzssPhrasesCrossingFirst.
std::string Name(const ::testing::TestParamInfo<Config>& p) {
  return std::string(p.param.compressed ? "Lzss" : "Plain") + (p.param.phrases ? "Phrases" : "") +
         (p.param.crossingFirst ? "CrossingFirst" : "");
}

class TopicStoreTest : public ::testing::TestWithParam<Config> {
 protected:
  // Runs before each test, so no test sees a store whose state another test has changed.
  void SetUp() override { b_ = BuildTopics(LetterTopics(40), GetParam().compressed, GetParam().phrases, GetParam().crossingFirst); }
  std::unique_ptr<BuiltTopics> b_;
};

TEST_P(TopicStoreTest, FixtureCrossesBlocks) {
  const auto& f = b_->file;
  ASSERT_GE(f.blocks.size(), 3u);
  int crossing = 0;
  for (const auto& r : f.records) {
    // Record offsets count from the start of the block, header included, so the header size is
    // added to the data size before comparing.
    const size_t blockEnd = kBlockHeaderSize + f.blocks[RecordBlock(r.address)].dataSize;
    if (RecordOffset(r.address) + r.recordSize > blockEnd) ++crossing;
  }
  // N blocks have N - 1 boundaries, and one of them may fall exactly between two records. With 5
  // blocks, at least 3 records must cross.
  EXPECT_GE(crossing, int(f.blocks.size()) - 2);
  if (GetParam().compressed) {
    // The last block is left out because it may be partly filled.
    for (size_t i = 0; i + 1 < f.blocks.size(); ++i) EXPECT_EQ(f.blocks[i].storedSize, kTopicBlockSize);
  }
}

TEST_P(TopicStoreTest, EveryRecordLoadsWhole) {
  for (const auto& r : b_->file.records) {
    auto fc = b_->store->LoadFcObject(r.address);
    ASSERT_TRUE(fc.ok()) << r.address << ": " << fc.status().where;
    EXPECT_EQ(fc->recordSize, r.recordSize);
    EXPECT_EQ(fc->object.type, r.type);
    EXPECT_EQ(fc->object.count, r.count);
    EXPECT_EQ(fc->firstCharAddress(), r.topicAddress);
    // Part 1 is compared with the stored bytes between the record header and part 2. The text is
    // compared with r.text instead, since a record may be stored phrase compressed.
    const std::vector<uint8_t> part1(r.stored.begin() + kFcHeaderSize, r.stored.begin() + r.part2Start);
    EXPECT_TRUE(std::equal(part1.begin(), part1.end(), fc->part1().begin(), fc->part1().end()));
    EXPECT_EQ(std::string(fc->text().begin(), fc->text().end()), r.text) << r.address;
  }
  if (GetParam().phrases) {
    const auto n = std::count_if(b_->file.records.begin(), b_->file.records.end(), [](auto& r) { return r.phraseCompressed; });
    // Without this check the text comparison could pass while hardly any record needed its phrases
    // expanded.
    EXPECT_GT(n, 40);
  }
}

TEST_P(TopicStoreTest, FindTopicFromAnyRecordOfTheTopic) {
  const auto& f = b_->file;
  for (const auto& r : f.records) {
    TopicInfo info;
    auto fc = b_->store->FindTopic(r.address, &info);
    ASSERT_TRUE(fc.ok()) << r.address << ": " << fc.status().where;
    const auto& t = f.topics[size_t(r.topic)];
    EXPECT_EQ(info.title, t.title);
    EXPECT_EQ(info.context, t.context);
    EXPECT_EQ(info.headerRecord, t.header);
    EXPECT_EQ(info.header.topicNumber(), uint32_t(r.topic));
    EXPECT_EQ(info.header.nonScrollingStart(), t.nonScrolling);
    EXPECT_EQ(info.header.scrollingStart(), t.scrolling);
    EXPECT_EQ(info.header.topicEnd(), t.end);
    // Browse links hold topic addresses, which count characters, not record addresses; the first
    // topic has no predecessor.
    EXPECT_EQ(info.header.browsePrevious(), r.topic > 0 ? f.topics[size_t(r.topic) - 1].topicAddress : kNoAddress);
    // A header address finds the topic's first content record.
    const RecordAddress expected = r.type == TOPIC_TYPE_HEADER ? (t.nonScrolling != kNoAddress ? t.nonScrolling : t.scrolling) : r.address;
    EXPECT_EQ(fc->address, expected);
    EXPECT_EQ(info.contentRecord, expected);
  }
  // An address inside a record finds that record.
  const auto& mid = f.records[5];
  TopicInfo info;
  auto fc = b_->store->FindTopic(mid.address + 7, &info);
  ASSERT_TRUE(fc.ok());
  EXPECT_EQ(fc->address, mid.address);
}

TEST_P(TopicStoreTest, AddressToRecordResolvesEveryCharacter) {
  const auto& f = b_->file;
  for (const auto& r : f.records) {
    // Samples the first, second, middle and last character. For a count of 0 the last value wraps
    // to 0xFFFFFFFF, and the check below skips all four.
    for (uint32_t k : {0u, 1u, uint32_t(r.count) / 2, uint32_t(r.count) - 1}) {
      if (k >= r.count) continue;
      auto [rec, off] = b_->store->AddressToRecord(r.topicAddress + k);
      EXPECT_EQ(rec, r.address) << r.topicAddress + k;
      EXPECT_EQ(off, k);
    }
  }
  for (const auto& t : f.topics) {
    auto [rec, off] = b_->store->AddressToRecord(t.topicAddress);
    EXPECT_EQ(rec, t.nonScrolling != kNoAddress ? t.nonScrolling : t.scrolling);
    EXPECT_EQ(off, 0u);
  }
  // Past the characters of its block an address resolves into the following block.
  const auto& later = *std::find_if(f.records.begin(), f.records.end(), [](auto& r) { return RecordBlock(r.address) == 1 && r.count > 2; });
  // Characters are numbered per block, so this total is the first offset past block 0. If it is
  // 3000 and the later record starts at character 10 of block 1, offset 3012 in block 0 means its
  // character 2. That is why the record needs more than two characters.
  uint32_t block0Chars = 0;
  for (const auto& r : f.records)
    if (RecordBlock(r.address) == 0) block0Chars += r.count;
  auto [rec, off] = b_->store->AddressToRecord(MakeTopicAddress(0, block0Chars + (later.topicAddress & 0x7FFF) + 2));
  EXPECT_EQ(rec, later.address);
  EXPECT_EQ(off, 2u);
  EXPECT_EQ(b_->store->AddressToRecord(MakeTopicAddress(999, 0)).first, kNoAddress);
}

TEST_P(TopicStoreTest, AdjacentRecordsStayInsideTheRegion) {
  const auto& f = b_->file;
  for (size_t ti = 0; ti < f.topics.size(); ti += 7) {
    const auto& t = f.topics[ti];
    const RecordAddress start = t.scrolling, end = t.end;
    std::vector<RecordAddress> expected;
    for (const auto& r : f.records)
      if (r.topic == int(ti) && r.region == 2) expected.push_back(r.address);
    auto fc = b_->store->LoadFcObject(start);
    ASSERT_TRUE(fc.ok());
    // The starting record is added by hand because LoadAdjacentFc returns neighbours only.
    std::vector<RecordAddress> seen = {fc->address};
    for (;;) {
      auto next = b_->store->LoadAdjacentFc(*fc, Direction::Forward, start, end);
      if (!next) {
        EXPECT_EQ(next.code(), TITLE_ERR_NO_MORE);
        break;
      }
      seen.push_back(next->address);
      // The next step starts from the record just loaded. When the loop ends, fc holds the last
      // record of the region, where the backward walk begins.
      fc = std::move(next);
    }
    EXPECT_EQ(seen, expected);
    // Backward from the last record returns to the start and no further.
    std::vector<RecordAddress> back = {fc->address};
    for (;;) {
      auto prev = b_->store->LoadAdjacentFc(*fc, Direction::Backward, start, end);
      if (!prev) {
        EXPECT_EQ(prev.code(), TITLE_ERR_NO_MORE);
        break;
      }
      // Inserting at the front keeps file order, so the same expected list serves both directions.
      back.insert(back.begin(), prev->address);
      fc = std::move(prev);
    }
    EXPECT_EQ(back, expected);
    // From a non-scrolling start, walking backward would meet the topic header.
    if (t.nonScrolling != kNoAddress) {
      auto nsr = b_->store->LoadFcObject(t.nonScrolling);
      ASSERT_TRUE(nsr.ok());
      // The lower bound of 0 does not stop the walk, so the refusal has to come from meeting the
      // topic header.
      EXPECT_EQ(b_->store->LoadAdjacentFc(*nsr, Direction::Backward, 0, t.scrolling).code(), TITLE_ERR_NO_MORE);
    }
  }
}

// A long record can cover a block in which no record begins, and then first must be kNoAddress.
// Block 0 is skipped because it has no block before it.
TEST_P(TopicStoreTest, NormalisedHeadersNameTheFirstRecordBeginningInTheBlock) {
  const auto& f = b_->file;
  for (uint32_t b = 1; b < f.blocks.size(); ++b) {
    auto v = b_->store->loadNormalisedBlock(b);
    ASSERT_TRUE(v.ok());
    auto first = std::find_if(f.records.begin(), f.records.end(), [&](auto& r) { return RecordBlock(r.address) == b; });
    EXPECT_EQ(v->header.first, first == f.records.end() ? kNoAddress : first->address) << b;
    EXPECT_EQ(RecordBlock(v->header.previous), b - 1);
  }
}

// Each switch is on alone in one form and all three are on together in another, which helps to
// trace a failure to one switch or to their combination.
INSTANTIATE_TEST_SUITE_P(Forms, TopicStoreTest,
                         ::testing::Values(Config{false, false, false}, Config{true, false, false},
                                           Config{false, true, false}, Config{true, true, true},
                                           Config{false, false, true}),
                         Name);

}  // namespace
}  // namespace tb
