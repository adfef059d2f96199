// The reader against the independent title sets: blocks, records, topics, contexts and
// address probes as expected.json gives them.

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "common/cp1252.h"
#include "container/container_file.h"
#include "support/mini_json.h"
#include "title/context_hash.h"
#include "title/title_state.h"
#include "title/topic_title.h"
#include "title/topic_walk.h"

namespace tb {
namespace {

using test::JsonValue;

// Table-driven CRC-32 in its reflected form, low bit first, with the register starting at all ones
// and inverted at the end. An empty span gives 0. The table is built on the first call and kept.
uint32_t Crc32(std::span<const uint8_t> bytes) {
  static const auto table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      // Eight steps push one byte value through the polynomial a bit at a time; the result is what
      // that byte contributes in the loop below.
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  uint32_t c = 0xFFFFFFFFu;
  for (uint8_t b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// -1 in the expectations is "none".
uint32_t Addr(const JsonValue& v) { return uint32_t(v.integer()); }

// Parsed once and kept for the whole run, so the pointers the fixture takes into it stay valid
// from test to test.
const JsonValue& Expected() {
  static const JsonValue e = test::LoadJsonFile(std::string(TOMEBOX_GOLDEN_DIR) + "/expected.json")["title_sets"];
  return e;
}

// Opens the title named by the parameter for each test and closes it afterwards. The store is
// obtained from the title and is not released here, so it must not be used once the title is
// closed.
class GoldenTopics : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    exp_ = &Expected()[GetParam()];
    const std::string path = std::string(TOMEBOX_GOLDEN_DIR) + "/" + GetParam() + "/" + (*exp_)["title_file"].str;
    auto opened = OpenTitle(path);
    ASSERT_TRUE(opened.ok()) << opened.status().where;
    title_ = *opened;
    store_ = TitleTopicStore(title_);
    ASSERT_NE(store_, nullptr);
  }
  void TearDown() override {
    // TearDown runs even when an assertion in SetUp failed, and then title_ may still be null.
    if (title_) TitleClose(title_);
  }
  const JsonValue* exp_ = nullptr;
  Title* title_ = nullptr;
  TopicStore* store_ = nullptr;
};

TEST_P(GoldenTopics, Blocks) {
  std::string raw;
  ASSERT_TRUE(fs::SubfileReadAll(title_->container.get(), "|TOPIC", raw));
  // Reads a little-endian 32-bit value. Each char goes through uint8_t first; where char is
  // signed, a byte such as 0x80 would otherwise spread ones over the higher bits.
  auto u32 = [&](size_t at) {
    return uint32_t(uint8_t(raw[at])) | uint32_t(uint8_t(raw[at + 1])) << 8 | uint32_t(uint8_t(raw[at + 2])) << 16 |
           uint32_t(uint8_t(raw[at + 3])) << 24;
  };
  for (const JsonValue& b : (*exp_)["topic_blocks"].items) {
    const uint32_t n = uint32_t(b["block"].integer());
    SCOPED_TRACE("block " + std::to_string(n));
    // Stored blocks lie 4096 bytes apart and open with three 32-bit fields, so block 2 has them at
    // 8192, 8196 and 8200. These are the raw values from the file; the normalised ones are checked
    // separately below.
    EXPECT_EQ(u32(n * 4096), Addr(b["stored_previous"]));
    EXPECT_EQ(u32(n * 4096 + 4), Addr(b["stored_first"]));
    EXPECT_EQ(u32(n * 4096 + 8), Addr(b["stored_topic_header"]));
    auto v = store_->loadNormalisedBlock(n);
    ASSERT_TRUE(v.ok()) << v.status().where;
    EXPECT_EQ(v->header.previous, Addr(b["normalised_previous"]));
    EXPECT_EQ(v->header.first, Addr(b["normalised_first"]));
    EXPECT_EQ(v->bytes.size(), size_t(b["decompressed_size"].integer()));
    const size_t blockSize = v->bytes.size();
    // Records beginning in the block, their characters, and how close to its end the last starts.
    auto chain = RecordChain(*store_, v->header.first, kNoAddress);
    ASSERT_TRUE(chain.ok());
    int beginning = 0;
    // If no record begins in the block, last stays 0 and the distance checked at the end is the
    // whole block size.
    uint32_t chars = 0, last = 0;
    for (RecordAddress r : *chain) {
      // Addresses carry their block number, and the first record from another block ends the
      // count. A record is counted where it begins, even if its bytes run on into the next block.
      if (RecordBlock(r) != n) break;
      auto head = store_->readRecordHead(r);
      ASSERT_TRUE(head.ok());
      ++beginning;
      chars += head->object.count;
      last = RecordOffset(r);
    }
    EXPECT_EQ(beginning, b["records_beginning"].integer());
    EXPECT_EQ(chars, uint32_t(b["characters"].integer()));
    EXPECT_EQ(blockSize - last, size_t(b["last_record_starts_bytes_before_end"].integer()));
  }
}

// Goes from each topic's header record to its topic address, then back to a record, then to the
// topic's content, and finally checks the topic's records one by one.
TEST_P(GoldenTopics, TopicsAndRecords) {
  for (const JsonValue& t : (*exp_)["topics"].items) {
    SCOPED_TRACE("topic " + std::to_string(t["number"].integer()));
    const RecordAddress header = Addr(t["header_record_address"]);
    auto ta = store_->topicAddressOfRecord(header);
    ASSERT_TRUE(ta.ok());
    EXPECT_EQ(*ta, Addr(t["topic_address"]));
    // A topic address falls on the first character of a record, so the offset part of the pair
    // must be 0. The expected record has its own field and need not be the header record.
    EXPECT_EQ(AddressToRecord(title_, *ta), std::make_pair(Addr(t["record_of_topic_address"]), 0u));

    TopicInfo info;
    // One call gives two results: the returned object is the first content record, and info
    // receives what was read from the topic header.
    auto fc = FindTopic(title_, header, &info);
    ASSERT_TRUE(fc.ok()) << fc.status().where;
    EXPECT_EQ(fc->address, Addr(t["first_content_record_address"]));
    EXPECT_EQ(info.title, Utf8ToCp1252(t["title"].str));
    EXPECT_EQ(info.context, t["context"].str);
    EXPECT_EQ(info.header.browsePrevious(), Addr(t["browse_prev"]));
    EXPECT_EQ(info.header.browseNext(), Addr(t["browse_next"]));
    EXPECT_EQ(info.header.topicNumber(), uint32_t(t["number"].integer()));
    EXPECT_EQ(info.header.nonScrollingStart(), Addr(t["nsr_start"]));
    EXPECT_EQ(info.header.scrollingStart(), Addr(t["sr_start"]));
    EXPECT_EQ(info.header.topicEnd(), Addr(t["topic_end"]));
    EXPECT_EQ(info.topicLength, t["topic_length"].integer());

    for (const JsonValue& r : t["records"].items) {
      const RecordAddress a = Addr(r["record_address"]);
      SCOPED_TRACE("record " + std::to_string(a));
      auto rec = LoadFcObject(title_, a);
      ASSERT_TRUE(rec.ok()) << rec.status().where;
      EXPECT_EQ(rec->firstCharAddress(), Addr(r["topic_address"]));
      EXPECT_EQ(rec->object.type, r["type"].integer());
      EXPECT_EQ(rec->object.count, r["count"].integer());
      EXPECT_EQ(rec->recordSize, r["record_size"].integer());
      EXPECT_EQ(rec->textSize, r["text_size"].integer());
      // part2Offset is counted from the end of the fixed header, while the expectation counts from
      // the start of the record.
      EXPECT_EQ(rec->part2Offset + kFcHeaderSize, r["part2_start"].integer());
      if (rec->object.type == TOPIC_TYPE_HEADER) {
        EXPECT_EQ(rec->object.size, t["header_object_size"].integer());
      }
      auto head = store_->readRecordHead(a);
      ASSERT_TRUE(head.ok());
      EXPECT_EQ(head->fc.phraseCompressed(), r["phrase_compressed"].b);
      auto stored = store_->readStoredRecord(a);
      ASSERT_TRUE(stored.ok());
      // Two checksums separate two stages: this one covers the record as stored, the next one the
      // text of the loaded object. If only the second differs, the fault lies between reading the
      // record and producing its text.
      EXPECT_EQ(Crc32(*stored), uint32_t(r["crc32_record"].integer()));
      EXPECT_EQ(Crc32(rec->text()), uint32_t(r["crc32_text"].integer()));
    }
  }
}

TEST_P(GoldenTopics, ContextsAndAddressProbes) {
  for (const JsonValue& c : (*exp_)["contexts"].items) {
    SCOPED_TRACE(c["context"].str);
    // The hash is taken over cp1252 bytes, so the UTF-8 name from the JSON is converted first.
    const uint32_t hash = ContextHash(Utf8ToCp1252(c["context"].str));
    EXPECT_EQ(hash, uint32_t(c["hash"].integer()));
    EXPECT_EQ(LookupContext(title_, hash), Addr(c["topic_address"]));
    EXPECT_EQ(AddressToRecord(title_, Addr(c["topic_address"])).first, Addr(c["record_address"]));
  }
  // A name that is not in the title must give kNoAddress rather than some neighbouring entry.
  EXPECT_EQ(LookupContext(title_, ContextHash("NO_SUCH_CONTEXT")), kNoAddress);
  // Probes also check the offset, that is, how far into the record found an address lies.
  for (const JsonValue& p : (*exp_)["address_probes"].items) {
    auto [rec, off] = AddressToRecord(title_, Addr(p["topic_address"]));
    EXPECT_EQ(rec, Addr(p["record_address"])) << p["topic_address"].integer();
    EXPECT_EQ(off, uint32_t(p["offset"].integer()));
  }
}

INSTANTIATE_TEST_SUITE_P(Sets, GoldenTopics, ::testing::Values("letters1", "letters2"));

}  // namespace
}  // namespace tb
