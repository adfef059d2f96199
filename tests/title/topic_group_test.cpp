// Group files (kinds 1 and 2, old versions) and the set operations over groups.

#include <gtest/gtest.h>

#include "builder/group_writer.h"
#include "common/byte_writer.h"
#include "title/topic_group.h"
#include "tomebox/title.h"

namespace tb {
namespace {

using Topics = std::vector<uint32_t>;

struct Header {
  uint16_t magic = GROUP_MAGIC, version = 10;
  uint32_t size = 0, last = 0, first = 0, count = 0, capacity = 0;
  uint16_t kind = 2;
};

std::vector<uint8_t> GroupBytes(const Header& h, std::vector<uint8_t> bits = {}) {
  ByteWriter w;
  w.u16(h.magic);
  w.u16(h.version);
  w.u32(h.size);
  w.u32(h.last);
  w.u32(h.first);
  w.u32(h.count);
  w.u32(h.capacity);
  w.u16(h.kind);
  w.zeros(14);
  w.bytes(bits);
  return w.take();
}

TopicGroup Group(const Topics& topics, uint32_t capacity) {
  auto bytes = builder::WriteGroupFile({topics, 2, 10, capacity});
  EXPECT_TRUE(bytes.ok());
  auto g = ParseGroupFile(*bytes);
  EXPECT_TRUE(g.ok()) << g.status().where;
  return g.ok() ? *g : TopicGroup{};
}

TEST(GroupFile, RangeKindSetsFirstToLast) {
  auto g = ParseGroupFile(GroupBytes({.last = 10, .first = 3, .count = 8, .capacity = 21, .kind = 1}));
  ASSERT_TRUE(g.ok()) << g.status().where;
  EXPECT_EQ(g->topics(), (Topics{3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(g->count, 8u);
  EXPECT_EQ(g->kind, GROUP_KIND_BITS);
  EXPECT_EQ(g->size(), 2u);  // computed from the last item

  // Whole bytes in the middle of a long range.
  g = ParseGroupFile(GroupBytes({.last = 40, .first = 5, .count = 36, .capacity = 51, .kind = 1}));
  ASSERT_TRUE(g.ok());
  EXPECT_EQ(g->topics().size(), 36u);
  EXPECT_EQ(g->topics().front(), 5u);
  EXPECT_EQ(g->topics().back(), 40u);
}

// Every `step`-th topic below `below`, starting at `from`.
Topics Every(uint32_t from, uint32_t step, uint32_t below) {
  Topics t;
  for (uint32_t i = from; i < below; i += step) t.push_back(i);
  return t;
}

TEST(GroupFile, WriterRoundTrips) {
  struct Case {
    Topics topics;
    uint16_t kind, version;
    uint32_t capacity;
  };
  const Case cases[] = {
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 1, 10, 21},
      {{11, 12, 13, 14, 15, 16, 17, 18, 19, 20}, 2, 10, 21},
      {{0, 7, 8, 63, 64}, 2, 9, 100},
      {Every(1, 3, 300), 2, 10, 300},  // several words of mixed bytes: the count takes them whole
      {Every(0, 1, 200), 2, 10, 200},
      {{3, 17, 18}, 2, 8, 0},
      {{5}, 2, 7, 0},
      {{}, 2, 10, 21},
      {{}, 2, 8, 0},
  };
  for (const Case& c : cases) {
    auto bytes = builder::WriteGroupFile({c.topics, c.kind, c.version, c.capacity});
    ASSERT_TRUE(bytes.ok()) << bytes.status().where;
    if (c.kind == 1) {
      EXPECT_EQ(bytes->size(), 40u);
    }
    auto g = ParseGroupFile(*bytes);
    ASSERT_TRUE(g.ok()) << g.status().where << " version " << c.version;
    EXPECT_EQ(g->topics(), c.topics);
    EXPECT_EQ(g->count, c.topics.size());
    if (c.version >= 9) {
      EXPECT_EQ(g->capacity, c.capacity);
    }
  }
  EXPECT_FALSE(builder::WriteGroupFile({{1, 3}, 1, 10, 0}).ok());  // a range with a gap
  EXPECT_FALSE(builder::WriteGroupFile({{}, 1, 10, 0}).ok());
  EXPECT_FALSE(builder::WriteGroupFile({{30}, 2, 10, 30}).ok());   // capacity too small
  EXPECT_FALSE(builder::WriteGroupFile({{1}, 2, 11, 0}).ok());
}

// Whatever the writer accepts the reader reads back; it refuses only what the reader cannot
// read: a range group below version 9, where readers take every group as bit data.
TEST(GroupFile, WriterRefusesWhatReadersCannotRead) {
  const Topics run = {4, 5, 6, 7, 8, 9, 10, 11};
  int refused = 0;
  for (uint16_t kind : {uint16_t(1), uint16_t(2)}) {
    for (uint16_t version = 7; version <= 10; ++version) {
      SCOPED_TRACE("kind " + std::to_string(kind) + " version " + std::to_string(version));
      auto bytes = builder::WriteGroupFile({run, kind, version, 30});
      if (!bytes.ok()) {
        ++refused;
        EXPECT_TRUE(kind == 1 && version < 9) << bytes.status().where;
        continue;
      }
      auto g = ParseGroupFile(*bytes);
      ASSERT_TRUE(g.ok()) << g.status().where;
      EXPECT_EQ(g->topics(), run);
    }
  }
  EXPECT_EQ(refused, 2);
}

TEST(GroupFile, OldVersionsAreNormalised) {
  // Version 8: header first/last are stale and the bit data has trailing zero bytes.
  auto g = ParseGroupFile(GroupBytes({.version = 8, .size = 4, .last = 0, .first = 0, .count = 3, .kind = 2},
                                     {0x00, 0x84, 0x00, 0x00}));
  ASSERT_TRUE(g.ok()) << g.status().where;
  EXPECT_EQ(g->topics(), (Topics{10, 15}));
  EXPECT_EQ(g->first, 10u);
  EXPECT_EQ(g->last, 15u);
  EXPECT_EQ(g->size(), 2u);
  // The stale header count (3) is recomputed by the normalisation before the count check.
  EXPECT_EQ(g->count, 2u);
}

TEST(GroupFile, RefusesDamage) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    uint16_t code;
  };
  auto shortFile = GroupBytes({.size = 1, .last = 1, .first = 1, .count = 1, .capacity = 8}, {0x02});
  shortFile.resize(25);
  const Case cases[] = {
      {"count does not match bits", GroupBytes({.size = 1, .last = 1, .first = 1, .count = 2, .capacity = 8}, {0x02}), 1007},
      {"range count mismatch", GroupBytes({.last = 10, .first = 3, .count = 7, .kind = 1}), 1007},
      {"shorter than 26 bytes", shortFile, 1007},
      {"wrong magic", GroupBytes({.magic = 0x3334, .last = 1, .first = 1, .count = 1, .kind = 1}), 1007},
      {"version 6", GroupBytes({.version = 6, .last = 1, .first = 1, .count = 1, .kind = 1}), 1007},
      {"version 11", GroupBytes({.version = 11, .last = 1, .first = 1, .count = 1, .kind = 1}), 1007},
      {"bit data cut short", GroupBytes({.size = 4, .last = 1, .first = 1, .count = 1, .capacity = 32}, {0x02}), 1007},
      {"range past the stored size", GroupBytes({.size = 1, .last = 20, .first = 0, .count = 21, .kind = 1}), 1007},
      {"huge range", GroupBytes({.last = 0xFFFFFFF0, .first = 0, .count = 5, .kind = 1}), 2004},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseGroupFile(c.bytes).code(), c.code) << c.what;
}

TEST(GroupSets, Operations) {
  TopicGroup a = Group({1, 2, 9, 20}, 24);
  TopicGroup b = Group({2, 9, 10}, 30);

  auto both = GroupIntersection(a, b);
  ASSERT_TRUE(both.ok());
  EXPECT_EQ(both->topics(), (Topics{2, 9}));
  EXPECT_EQ(both->first, 2u);
  EXPECT_EQ(both->last, 9u);
  EXPECT_EQ(both->count, 2u);
  EXPECT_EQ(both->size(), 2u);  // trailing zero bytes dropped
  EXPECT_EQ(both->capacity, 30u);

  auto either = GroupUnion(a, b);
  ASSERT_TRUE(either.ok());
  EXPECT_EQ(either->topics(), (Topics{1, 2, 9, 10, 20}));
  EXPECT_EQ(either->count, 5u);

  auto notA = GroupComplement(a);
  ASSERT_TRUE(notA.ok());
  Topics expected;
  for (uint32_t t = 0; t < 24; ++t)
    if (t != 1 && t != 2 && t != 9 && t != 20) expected.push_back(t);
  EXPECT_EQ(notA->topics(), expected);
  EXPECT_EQ(notA->last, 23u);
}

TEST(GroupSets, EdgeCases) {
  // Disjoint ranges and an empty operand give an empty, normalised result.
  auto none = GroupIntersection(Group({1, 2}, 40), Group({30, 31}, 40));
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(none->size(), 0u);
  EXPECT_EQ(none->count, 0u);
  none = GroupIntersection(Group({}, 40), Group({3}, 40));
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(none->count, 0u);

  // Complement clears the bits at and above a capacity that is not a multiple of 8, and
  // fills bytes beyond the source's (normalised, shorter) bit data.
  auto c = GroupComplement(Group({0}, 11));
  ASSERT_TRUE(c.ok());
  EXPECT_EQ(c->topics(), (Topics{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));

  // Capacity 0 (an old-version group in memory) is copied unchanged.
  TopicGroup zero = Group({4, 5}, 8);
  zero.capacity = 0;
  c = GroupComplement(zero);
  ASSERT_TRUE(c.ok());
  EXPECT_EQ(c->topics(), (Topics{4, 5}));

  // Operands must look like groups.
  TopicGroup bad = Group({1}, 8);
  bad.magic = 0;
  EXPECT_EQ(GroupUnion(bad, zero).code(), GROUP_ERR_BAD_FORMAT);
  EXPECT_EQ(GroupIntersection(zero, bad).code(), GROUP_ERR_BAD_FORMAT);
  bad.magic = GROUP_MAGIC;
  bad.version = 11;
  EXPECT_EQ(GroupComplement(bad).code(), GROUP_ERR_BAD_FORMAT);

  // A capacity no title has is refused rather than allocated.
  TopicGroup huge = Group({1}, 8);
  huge.capacity = 0xFFFFFFFF;
  EXPECT_EQ(GroupComplement(huge).code(), GROUP_ERR_OUT_OF_MEMORY);
}

TEST(GroupSets, ItemLookupInAnyOrder) {
  TopicGroup g = Group({3, 4, 17, 18, 40, 63}, 64);
  const Topics all = g.topics();
  for (uint32_t n = 0; n < all.size(); ++n) EXPECT_EQ(TopicGroupItem(g, n), int32_t(all[n])) << n;
  for (uint32_t n = uint32_t(all.size()); n-- > 0;) EXPECT_EQ(TopicGroupItem(g, n), int32_t(all[n])) << n;
  EXPECT_EQ(TopicGroupItem(g, 2), 17);
  EXPECT_EQ(TopicGroupItem(g, 6), -1);
}

}  // namespace
}  // namespace tb
