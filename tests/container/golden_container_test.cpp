// The golden title sets, made by an independent generator: every internal file is found at
// the offset the generator wrote it, and the title's B-trees answer as expected.json says.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "common/cp1252.h"
#include "container/btree.h"
#include "container/container_file.h"
#include "support/mini_json.h"

namespace tb::fs {
namespace {

const test::JsonValue& Expected() {
  // Parsed on the first call and kept until the program ends, so the references handed out stay
  // valid in the tests.
  static const test::JsonValue v = test::LoadJsonFile(std::string(TOMEBOX_GOLDEN_DIR) + "/expected.json");
  return v["title_sets"];
}

std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads a key as a little-endian signed number; bytes beyond a short key count as zero. The bytes
// 0A 01 give 10 + 256 = 266. The cast through uint8_t keeps bytes from 0x80 up from being
// sign-extended over the higher ones.
int32_t LongOf(const std::string& key) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4 && i < key.size(); ++i) v |= uint32_t(uint8_t(key[i])) << (8 * i);
  return int32_t(v);
}

class GoldenContainer : public testing::TestWithParam<std::string> {
 protected:
  const test::JsonValue& set() const { return Expected()[GetParam()]; }
  std::string titlePath() const {
    return std::string(TOMEBOX_GOLDEN_DIR) + "/" + GetParam() + "/" + set()["title_file"].str;
  }
};

TEST_P(GoldenContainer, EverySubfileReadsTheBytesAtItsOffset) {
  const auto raw = FileBytes(titlePath());
  ContainerPtr c(ContainerOpen(titlePath(), CONTAINER_READ_ONLY));
  ASSERT_TRUE(c) << GetFsError();

  std::vector<std::string> names;
  ASSERT_TRUE(ContainerListSubfiles(c.get(), &names));
  std::vector<std::string> want;
  for (const auto& n : set()["subfile_names"].items) want.push_back(Utf8ToCp1252(n.str));
  std::sort(want.begin(), want.end());  // directory order is byte order
  EXPECT_EQ(names, want);

  for (const auto& [name, info] : set()["subfiles"].members) {
    SCOPED_TRACE(name);
    SubfilePtr s(SubfileOpen(c.get(), Utf8ToCp1252(name), SF_READ_ONLY));
    ASSERT_TRUE(s) << GetFsError();
    const int32_t size = int32_t(info["used_size"].integer());
    ASSERT_EQ(SubfileSize(s.get()), size);
    // Ten bytes more than the subfile holds, so the read must stop at the subfile's own end and
    // not run on into whatever follows it in the container.
    std::vector<uint8_t> got(size_t(size) + 10);
    ASSERT_EQ(SubfileRead(s.get(), got.data(), int32_t(got.size())), size);
    got.resize(size_t(size));
    // The contents start nine bytes after the header offset: a header at 100 puts the first byte
    // at raw[109].
    const size_t data = size_t(info["header_offset"].integer()) + 9;
    // Keeps the range compared below inside raw; std::equal does not check it.
    ASSERT_LE(data + size_t(size), raw.size());
    EXPECT_TRUE(std::equal(got.begin(), got.end(), raw.begin() + std::ptrdiff_t(data)));
    EXPECT_TRUE(SubfileAtEnd(s.get()));
    // A read at the end gives 0 bytes, not an error value.
    EXPECT_EQ(SubfileRead(s.get(), got.data(), 1), 0);
  }
}

TEST_P(GoldenContainer, TreesHoldTheirShapeAndEveryKeyIsFound) {
  ContainerPtr c(ContainerOpen(titlePath(), CONTAINER_READ_ONLY));
  ASSERT_TRUE(c);
  for (const auto& [name, info] : set()["btrees"].members) {
    SCOPED_TRACE(name);
    BtreePtr t(BtOpen(c.get(), name, SF_READ_ONLY));
    ASSERT_TRUE(t) << GetFsError();
    std::string format;
    int32_t entries = 0;
    uint16_t page_size = 0;
    ASSERT_EQ(BtGetInfo(t.get(), &format, &entries, &page_size), FS_OK);
    EXPECT_EQ(format, info["format"].str);
    EXPECT_EQ(entries, info["entries"].integer());
    EXPECT_EQ(page_size, info["page_size"].integer());

    // Walk every key in order; each must be ascending and found again by lookup.
    std::string key, prev;
    std::vector<uint8_t> record, looked_up;
    BtPosition pos, found;
    ASSERT_EQ(BtFirst(t.get(), &key, &record, &pos), FS_OK);
    int32_t walked = 1;
    // One entry a round: look the current key up, compare record and position with the walk's own,
    // then step on by one. The move that fails with FS_NOT_FOUND after the last entry is the way
    // out.
    for (;;) {
      ASSERT_EQ(BtLookup(t.get(), key, &found, &looked_up), FS_OK);
      EXPECT_EQ(looked_up, record);
      EXPECT_EQ(found.page, pos.page);
      EXPECT_EQ(found.index, pos.index);
      // Saved before BtReadAt overwrites key with the next one.
      prev = key;
      int32_t moved = 0;
      uint16_t err = BtMove(t.get(), pos, 1, &moved, &pos);
      if (err == FS_NOT_FOUND) {
        EXPECT_EQ(moved, 0);
        break;
      }
      ASSERT_EQ(err, FS_OK);
      ASSERT_EQ(BtReadAt(t.get(), pos, &key, 64, &record), FS_OK);
      // Compared as numbers because the stored bytes sort differently: 256 is 00 01 00 00 and
      // would come before 1, which is 01 00 00 00.
      ASSERT_LT(LongOf(prev), LongOf(key));  // both golden trees have L keys
      ++walked;
    }
    EXPECT_EQ(walked, entries);
  }
}

TEST_P(GoldenContainer, ContextsAndTitlesAreFoundByKey) {
  ContainerPtr c(ContainerOpen(titlePath(), CONTAINER_READ_ONLY));
  ASSERT_TRUE(c);
  BtreePtr contexts(BtOpen(c.get(), "|CONTEXT", SF_READ_ONLY));
  ASSERT_TRUE(contexts);
  for (const auto& ctx : set()["contexts"].items) {
    SCOPED_TRACE(ctx["context"].str);
    std::vector<uint8_t> record;
    BtPosition pos;
    ASSERT_EQ(BtLookup(contexts.get(), BtKeyFromLong(int32_t(ctx["hash_signed"].integer())), &pos, &record), FS_OK);
    ASSERT_EQ(record.size(), 4u);
    // The top byte is widened to uint32_t before the shift, as 128 or more shifted by 24 does not
    // fit an int. The record 10 27 00 00 gives 0x2710 = 10000.
    uint32_t address = uint32_t(record[0] | record[1] << 8 | record[2] << 16) | uint32_t(record[3]) << 24;
    EXPECT_EQ(address, uint32_t(ctx["topic_address"].integer()));
  }
  BtreePtr titles(BtOpen(c.get(), "|TTLBTREE", SF_READ_ONLY));
  ASSERT_TRUE(titles);
  for (const auto& topic : set()["topics"].items) {
    std::vector<uint8_t> record;
    BtPosition pos;
    ASSERT_EQ(BtLookup(titles.get(), BtKeyFromLong(int32_t(topic["topic_address"].integer())), &pos, &record), FS_OK);
    ASSERT_FALSE(record.empty());
    // The record's last byte is not part of the title and is left out; the check for an empty
    // record above keeps end() - 1 valid.
    EXPECT_EQ(std::string(record.begin(), record.end() - 1), Utf8ToCp1252(topic["title"].str));
  }
}

// Each name serves twice, as the key in expected.json and as the folder below the golden
// directory.
INSTANTIATE_TEST_SUITE_P(Sets, GoldenContainer, testing::Values("letters1", "letters2"));

}  // namespace
}  // namespace tb::fs
