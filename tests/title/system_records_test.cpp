// "|SYSTEM" parsing and record lookup, through the builder's writer and hand-made bytes.

#include <gtest/gtest.h>

#include <cstring>

#include "builder/system_writer.h"
#include "common/byte_writer.h"
#include "title/system_records.h"
#include "tomebox/title.h"

namespace tb {
namespace {

// A refused write fails the test and gives an empty vector, so the missing value isn't read.
std::vector<uint8_t> Written(const builder::SystemWriter& w) {
  auto bytes = w.write();
  EXPECT_TRUE(bytes.ok()) << bytes.status().where;
  return bytes.ok() ? *bytes : std::vector<uint8_t>{};
}

TEST(SystemRecords, RoundTripKeepsOrderFlagsAndNumbering) {
  builder::SystemWriter w;
  w.setCompressed(true);
  w.addString(SYSREC_TEXT_1, "First");
  w.addString(SYSREC_APP_STRING, "VOL1.GRP \"One\"");
  w.addU32(SYSREC_TOPIC_COUNT, 51);
  w.addString(SYSREC_APP_STRING, "VOL2.GRP \"Two\"");
  w.addU32(SYSREC_CONTENTS, 0x8000);

  auto parsed = SystemRecords::parse(Written(w));
  ASSERT_TRUE(parsed.ok()) << parsed.status().where;
  EXPECT_TRUE(parsed->compressed());
  EXPECT_FALSE(parsed->truncated());
  ASSERT_EQ(parsed->records().size(), 5u);
  EXPECT_EQ(parsed->topicCount(), 51u);
  EXPECT_EQ(parsed->contentsAddress(), 0x8000u);
  EXPECT_EQ(parsed->count(SYSREC_APP_STRING), 2u);
  // The index counts from 0 within the type, not over the list: 1 is the second app string, though
  // it is the fourth record. Index 2 is past the last and gives null.
  ASSERT_NE(parsed->find(SYSREC_APP_STRING, 1), nullptr);
  EXPECT_EQ(parsed->find(SYSREC_APP_STRING, 1)->text(), "VOL2.GRP \"Two\"");
  EXPECT_EQ(parsed->find(SYSREC_APP_STRING, 2), nullptr);
  EXPECT_EQ(parsed->find(SYSREC_TEXT_2), nullptr);
}

TEST(SystemRecords, RefusesBadHeaders) {
  struct Case {
    const char* what;
    uint16_t magic, version;
    size_t cut;  // bytes kept; 0 = all
  };
  // Each case departs from magic 0x036C, version 27 and full length in one point, so the refusal
  // can be traced to it.
  for (const Case& c : {Case{"version 26", 0x036C, 26, 0}, Case{"wrong magic", 0x036D, 27, 0},
                        Case{"short header", 0x036C, 27, 11}}) {
    builder::SystemWriter w;
    w.setMagic(c.magic);
    w.setVersion(c.version);
    auto bytes = Written(w);
    if (c.cut) bytes.resize(c.cut);
    auto parsed = SystemRecords::parse(bytes);
    EXPECT_FALSE(parsed.ok()) << c.what;
    EXPECT_EQ(parsed.code(), TITLE_ERR_BAD_TITLE) << c.what;
  }
}

TEST(SystemRecords, RecordAreaLimit) {
  builder::SystemWriter w;
  w.addRecord(20, std::vector<uint8_t>(65529, 'x'));  // 4 + 65529 = 65533: the largest area
  auto bytes = Written(w);
  EXPECT_TRUE(SystemRecords::parse(bytes).ok());
  // One byte more makes the area 65534 bytes, which the parser refuses though the record in it is
  // unchanged.
  bytes.push_back(0);
  EXPECT_EQ(SystemRecords::parse(bytes).code(), TITLE_ERR_BAD_TITLE);
  // This record adds 4 + 1 bytes, 65538 in all, and here the writer itself refuses.
  w.addRecord(21, std::vector<uint8_t>(1, 'y'));
  EXPECT_FALSE(w.write().ok());
}

TEST(SystemRecords, DamagedListKeepsWhatWasRead) {
  builder::SystemWriter w;
  w.addString(SYSREC_TEXT_1, "Kept");
  auto bytes = Written(w);
  ByteWriter tail;
  tail.u16(SYSREC_TEXT_2);
  // The type and length can be read, but five bytes of data follow instead of 100. Parsing still
  // succeeds: the damaged record is dropped, the one before it is kept, and truncated() tells.
  tail.u16(100);  // runs past the end
  tail.bytes("short");
  bytes.insert(bytes.end(), tail.buffer().begin(), tail.buffer().end());
  auto parsed = SystemRecords::parse(bytes);
  ASSERT_TRUE(parsed.ok());
  EXPECT_TRUE(parsed->truncated());
  ASSERT_EQ(parsed->records().size(), 1u);
  EXPECT_EQ(parsed->records()[0].text(), "Kept");

  // A type of 0 ends the list even with bytes after it.
  bytes = Written(w);
  // Behind the type 0 stand bytes that would read as a record of type 1 and length 2, so a parser
  // that went on would count two.
  bytes.insert(bytes.end(), {0, 0, 1, 0, 2, 0, 'a', 0});
  parsed = SystemRecords::parse(bytes);
  ASSERT_TRUE(parsed.ok());
  EXPECT_FALSE(parsed->truncated());
  EXPECT_EQ(parsed->records().size(), 1u);
}

TEST(SystemRecords, CopyIntoCallerBuffer) {
  SystemRecord r{SYSREC_TEXT_1, {'a', 'b', 'c', 'd', 0}};
  char buf[8];
  std::memset(buf, 'z', sizeof buf);
  // The result is the full length, 5, whatever fits. Size 3 leaves two characters and a
  // terminator; a null buffer or size 0 copies nothing.
  EXPECT_EQ(CopyRecordData(r, buf, 3), 5);
  EXPECT_STREQ(buf, "ab");
  EXPECT_EQ(buf[3], 'z');
  EXPECT_EQ(CopyRecordData(r, buf, 8), 5);
  EXPECT_STREQ(buf, "abcd");
  EXPECT_EQ(CopyRecordData(r, nullptr, 8), 5);
  buf[0] = 'q';
  EXPECT_EQ(CopyRecordData(r, buf, 0), 5);
  EXPECT_EQ(buf[0], 'q');
}

}  // namespace
}  // namespace tb
