// B-tree internal files: key order, lookup and stepping, damage, building and ordinal maps.

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "common/byte_cursor.h"
#include "common/byte_writer.h"
#include "container/btree_keys.h"
#include "fixture.h"

namespace tb::fs {
namespace {

using namespace testing_support;

// Reduces a comparison result to -1, 0 or 1, so the tests depend on its direction and not on its
// size.
int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }
// Turns the four little-endian bytes of an L key back into its number.
int32_t LongOf(const std::string& k) {
  ByteCursor c(reinterpret_cast<const uint8_t*>(k.data()), k.size());
  return c.i32();
}

TEST(BtreeKeys, ComparisonRulesPerKeyType) {
  CharMapTable t1, t2;
  for (int c = 0; c < 256; ++c) t1.sortValue[c] = t2.sortValue[c] = uint16_t(0x1000 | c);  // high bits ignored
  t1.sortValue[uint8_t('-')] = 0x1000;  // sorts as nothing: skipped
  t2.sortValue[uint8_t('x')] = 'b';     // table 2 files x where table 1 files b
  t1.ligatures.push_back({0xC6, 'A', 'E'});
  // The position in this list is the table number, with slot 0 left empty. The key bytes 03 02 in
  // a case below switch to table 2, where x weighs the same as b does in table 1.
  CharMapTableList tables{nullptr, &t1, &t2};
  struct Case {
    char type;
    std::string a, b;
    int sign;
  } cases[] = {
      {'z', "ab", "abc", -1},
      {'z', "\xE9", "z", 1},  // bytes compare unsigned
      {'z', "abc", "abc", 0},
      {'z', "ABC", "abc", -1},
      {'L', BtKeyFromLong(-5), BtKeyFromLong(3), -1},
      {'L', BtKeyFromLong(INT32_MAX), BtKeyFromLong(INT32_MIN), 1},
      {'i', "abc", "ABC", 0},
      {'i', "ab", "abc", -1},
      {'i', "abd", "ABC", 1},
      {'i', "\xC6on", "AEon", 0},  // ligature = its two letters
      {'i', "\xC6on", "aeon", 0},
      {'i', "\xE9t\xE9", "ETE", 0},  // accents take their base letter's weight
      {'i', "1", "a", -1},           // digits before letters
      {'S', "abc", "ABC", 0},
      {'S', "ab", "abc", -1},
      {'S', "\xE4", "a", 1},  // a-umlaut sorts after a here, unlike under i
      {'S', "\xE4", "b", 1},
      {'P', "a-b", "ab", 0},
      {'P', "ab", "ac", -1},
      {'P', "\x03\x02x", "b", 0},  // switched to table 2
      {'P', "ab", "a", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, c.type) + " " + c.a + " vs " + c.b);
    EXPECT_EQ(Sign(CompareKeys(c.type, &tables, c.a, c.b)), c.sign);
    // Swapping the keys must flip the sign. A rule that broke this would give no usable order for
    // searching or for splitting pages.
    EXPECT_EQ(Sign(CompareKeys(c.type, &tables, c.b, c.a)), -c.sign);
  }
  // The last entry of each table is pinned, since an entry lost or added earlier in the table
  // would shift it.
  EXPECT_EQ(kAccentSortTable[0xFF], 0xC3);
  EXPECT_EQ(kSortWeightTable[0xFF], 0xC1);
}

// A tree of L keys 10, 20, ... 200 in pages small enough for several leaves.
class SmallTree : public ::testing::Test {
 protected:
  void SetUp() override {
    builder::TitleFileWriter w;
    std::vector<builder::BtreeEntry> entries;
    // An entry takes 8 bytes, 4 of key and 4 of record, and a 64-byte leaf has 56 left after its
    // header. So at most 7 entries fit, and 20 keys need at least three leaves. The record is the
    // key divided by 10.
    for (int i = 1; i <= 20; ++i) entries.push_back({BtKeyFromLong(i * 10), Le32(i)});
    w.addBtree("T", {"L4", 64, false, {}}, entries);
    ASSERT_TRUE(w.write(dir_ / "t.m14").ok());
    c_.reset(ContainerOpen((dir_ / "t.m14").string(), CONTAINER_READ_ONLY));
    ASSERT_TRUE(c_);
    t_.reset(BtOpen(c_.get(), "T", SF_READ_ONLY));
    ASSERT_TRUE(t_);
  }
  // The positions of all keys in order.
  std::vector<std::pair<int32_t, BtPosition>> walk() {
    std::vector<std::pair<int32_t, BtPosition>> out;
    std::string key;
    BtPosition pos;
    uint16_t err = BtFirst(t_.get(), &key, nullptr, &pos);
    // The walk ends on whatever code is not FS_OK, so damage would look like the end of the tree.
    // Tests that use the list therefore check that it has 20 keys before relying on it.
    while (err == FS_OK) {
      out.push_back({LongOf(key), pos});
      int32_t moved;
      err = BtMove(t_.get(), pos, 1, &moved, &pos);
      if (err == FS_OK) BtReadAt(t_.get(), pos, &key, 4, nullptr);
    }
    return out;
  }
  // Members are destroyed in reverse order: the tree handle goes before its container, and the
  // container before the directory that holds the file. Keep this order when adding members.
  TempDir dir_;
  ContainerPtr c_;
  BtreePtr t_;
};

TEST_F(SmallTree, LookupMissesLandWhereTheKeyWouldBe) {
  auto keys = walk();
  ASSERT_EQ(keys.size(), 20u);
  BtPosition pos;
  std::vector<uint8_t> rec;
  EXPECT_EQ(BtLookup(t_.get(), BtKeyFromLong(70), &pos, &rec), FS_OK);
  EXPECT_EQ(rec, Le32(7));

  // The key is smaller than all stored ones, so the position is where it would be inserted: slot 0
  // of the first leaf.
  EXPECT_EQ(BtLookup(t_.get(), BtKeyFromLong(-5), &pos, nullptr), FS_NOT_FOUND);
  EXPECT_EQ(pos.page, keys.front().second.page);
  EXPECT_EQ(pos.index, 0);

  // Past the last key there is no next leaf to go on to, so flags 0 gives page -1. Flags 1 stays
  // in the last leaf and gives the slot one past its last key.
  EXPECT_EQ(BtLookup(t_.get(), BtKeyFromLong(1000), &pos, nullptr, 0), FS_NOT_FOUND);
  EXPECT_EQ(pos.page, -1);
  EXPECT_EQ(BtLookup(t_.get(), BtKeyFromLong(1000), &pos, nullptr, 1), FS_NOT_FOUND);
  EXPECT_EQ(pos.page, keys.back().second.page);
  EXPECT_EQ(pos.index, keys.back().second.index + 1);

  // A miss after the last key of an inner leaf: flags 0 goes on to the next leaf, 1 stays.
  size_t i = 0;
  while (keys[i].second.page == keys[i + 1].second.page) ++i;
  // Here i is the last key of the first leaf. Keys are 10 apart, so this key plus 1 is not stored
  // and falls between two leaves. With 7 keys in the first leaf, for example, it would be 71,
  // between 70 and 80.
  EXPECT_EQ(BtLookup(t_.get(), BtKeyFromLong(keys[i].first + 1), &pos, nullptr, 0), FS_NOT_FOUND);
  EXPECT_EQ(pos.page, keys[i + 1].second.page);
  EXPECT_EQ(pos.index, 0);
  EXPECT_EQ(BtLookup(t_.get(), BtKeyFromLong(keys[i].first + 1), &pos, nullptr, 1), FS_NOT_FOUND);
  EXPECT_EQ(pos.page, keys[i].second.page);
  EXPECT_EQ(pos.index, keys[i].second.index + 1);

  // Stepping over the leaf boundary.
  int32_t moved = 0;
  ASSERT_EQ(BtMove(t_.get(), keys[i].second, 1, &moved, &pos), FS_OK);
  EXPECT_EQ(pos.page, keys[i + 1].second.page);
  EXPECT_EQ(pos.index, 0);
  // The same variable serves as start and result, which the loops in these tests also rely on.
  ASSERT_EQ(BtMove(t_.get(), pos, -1, &moved, &pos), FS_OK);
  EXPECT_EQ(pos.page, keys[i].second.page);
  EXPECT_EQ(pos.index, keys[i].second.index);
}

TEST_F(SmallTree, MovesStopAtTheEnds) {
  auto keys = walk();
  BtPosition pos;
  int32_t moved = 99;
  std::string key;
  // A move that cannot be made in full returns FS_NOT_FOUND, but still reports the steps it took
  // and a readable position. Here that is no step, and the first key again.
  EXPECT_EQ(BtMove(t_.get(), keys.front().second, -1, &moved, &pos), FS_NOT_FOUND);
  EXPECT_EQ(moved, 0);
  EXPECT_EQ(pos.page, keys.front().second.page);
  EXPECT_EQ(pos.index, 0);

  // From the first of 20 keys 19 steps are possible, so the move stops on the last key, 200.
  EXPECT_EQ(BtMove(t_.get(), keys.front().second, 1000, &moved, &pos), FS_NOT_FOUND);
  EXPECT_EQ(moved, 19);
  ASSERT_EQ(BtReadAt(t_.get(), pos, &key, 4, nullptr), FS_OK);
  EXPECT_EQ(LongOf(key), 200);

  // The last key is the 20th, and 13 back from it is the 7th, whose value is 70.
  EXPECT_EQ(BtMove(t_.get(), keys.back().second, -13, &moved, &pos), FS_OK);
  EXPECT_EQ(moved, -13);
  BtReadAt(t_.get(), pos, &key, 4, nullptr);
  EXPECT_EQ(LongOf(key), 70);

  std::vector<uint8_t> rec;
  ASSERT_EQ(BtLast(t_.get(), &key, &rec, &pos), FS_OK);
  EXPECT_EQ(LongOf(key), 200);
  EXPECT_EQ(rec, Le32(20));
  EXPECT_EQ(BtReadAt(t_.get(), BtPosition{}, &key, 4, nullptr), FS_BAD_POSITION);
  // The page is real but slot 50 is not, since a leaf of this tree holds at most 7 entries.
  EXPECT_EQ(BtReadAt(t_.get(), BtPosition{pos.page, 50, 0}, &key, 4, nullptr), FS_BAD_POSITION);
  EXPECT_EQ(BtMove(t_.get(), BtPosition{}, 1, &moved, &pos), FS_BAD_POSITION);
}

TEST_F(SmallTree, KeysEqualAndReadOnlyRules) {
  // Equality is refused for L keys even when the two are the same. The false result alone looks
  // like "different", so a caller has to look at GetFsError as well.
  EXPECT_FALSE(BtKeysEqual(t_.get(), BtKeyFromLong(1), BtKeyFromLong(1)));
  EXPECT_EQ(GetFsError(), FS_INVALID);
  // Key 5 is absent and key 10 is present, so neither call has a reason to fail other than the
  // read-only handle.
  EXPECT_EQ(BtInsert(t_.get(), BtKeyFromLong(5), Le32(0)), FS_NO_PERMISSION);
  EXPECT_EQ(BtDelete(t_.get(), BtKeyFromLong(10)), FS_NO_PERMISSION);
  EXPECT_EQ(BtLookup(nullptr, "x", nullptr, nullptr), FS_BAD_ARGUMENT);
  EXPECT_EQ(BtLookup(t_.get(), "abc", nullptr, nullptr), FS_BAD_ARGUMENT);  // not a 4-byte key
}

// Builds a title with one tree "T" and returns its bytes and the tree's data offset.
std::vector<uint8_t> TreeTitle(const TempDir& dir, const std::string& format, int n, size_t* tree_at) {
  builder::TitleFileWriter w;
  std::vector<builder::BtreeEntry> entries;
  for (int i = 0; i < n; ++i) entries.push_back({BtKeyFromLong(i), Le32(i)});
  w.addBtree("T", {format, 64, false, {}}, entries);
  auto path = dir / "d.m14";
  // Empty bytes stand for a failed write, and the callers assert against them before using the
  // offset.
  if (!w.write(path).ok()) return {};
  ContainerPtr c(ContainerOpen(path.string(), CONTAINER_READ_ONLY));
  SubfilePtr s(SubfileOpen(c.get(), "T", SF_READ_ONLY));
  *tree_at = size_t(SubfileHeaderOffset(s.get())) + 9;
  // The offset handed back has skipped the 9-byte header in front of the subfile's data, so adding
  // N to it gives byte N of the tree's own header.
  return ReadBytes(path);
}

TEST(BtreeDamage, HeadersAndPagesAreCheckedOnLoad) {
  TempDir dir;
  size_t at = 0;
  const auto bytes = TreeTitle(dir, "L4", 30, &at);
  ASSERT_FALSE(bytes.empty());
  const uint16_t page_size = 64;
  auto u16 = [](std::vector<uint8_t>& b, size_t i, uint16_t v) {
    b[i] = uint8_t(v);
    b[i + 1] = uint8_t(v >> 8);
  };
  const uint16_t root = uint16_t(bytes[at + 26] | bytes[at + 27] << 8);
  const uint16_t first = uint16_t(bytes[at + 22] | bytes[at + 23] << 8);
  // Pages follow the 38-byte tree header, so page n starts at 38 + n * 64. A page begins with its
  // free bytes and then its key count. In the root the first child follows at offset 4; a leaf has
  // its previous link at 4 and its next link at 6.
  const size_t root_page = at + 38 + size_t(root) * page_size;
  const size_t first_page = at + 38 + size_t(first) * page_size;
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    // Header damage has to be caught by BtOpen, while page damage shows up once a lookup loads the
    // page. Where opening fails, the lookup code is not looked at.
    uint16_t open_code, lookup_code;
  } cases[] = {
      {"intact", [](auto&) {}, FS_OK, FS_OK},
      {"version 1", [&](auto& b) { b[at + 2] = 1; }, FS_BAD_VERSION, 0},
      {"magic", [&](auto& b) { b[at] = 0; }, FS_INVALID, 0},
      {"key type K", [&](auto& b) { b[at + 6] = 'K'; }, FS_INVALID, 0},
      {"unknown record field", [&](auto& b) { b[at + 7] = '!'; }, FS_INVALID, 0},
      {"format without terminator", [&](auto& b) { std::fill(b.begin() + long(at + 6), b.begin() + long(at + 22), 'z'); },
       FS_INVALID, 0},
      {"page size 0", [&](auto& b) { u16(b, at + 4, 0); }, FS_INVALID, 0},
      {"more pages than the file holds", [&](auto& b) { u16(b, at + 30, 500); }, FS_INVALID, 0},
      {"more levels than pages", [&](auto& b) { u16(b, at + 32, 40); }, FS_INVALID, 0},
      {"root out of range", [&](auto& b) { u16(b, at + 26, 300); }, FS_INVALID, 0},
      {"root free bytes too large", [&](auto& b) { u16(b, root_page, page_size); }, FS_OK, FS_INVALID},
      {"root key count too large", [&](auto& b) { u16(b, root_page + 2, 200); }, FS_OK, FS_INVALID},
      {"child out of range", [&](auto& b) { u16(b, root_page + 4, 999); }, FS_OK, FS_INVALID},
      {"leaf free bytes off by one", [&](auto& b) { u16(b, first_page, uint16_t(b[first_page] + 1)); }, FS_OK,
       FS_INVALID},
      {"leaf link out of range", [&](auto& b) { u16(b, first_page + 6, 999); }, FS_OK, FS_INVALID},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    // Each case damages a fresh copy, so the kinds of damage do not add up.
    auto b = bytes;
    tc.damage(b);
    ContainerPtr c(OpenBytes(b));
    ASSERT_TRUE(c);
    BtreePtr t(BtOpen(c.get(), "T", SF_READ_ONLY));
    ASSERT_EQ(t != nullptr, tc.open_code == FS_OK);
    if (!t) {
      EXPECT_EQ(GetFsError(), tc.open_code);
      continue;
    }
    BtPosition pos;
    // Key 0 is the smallest, so the search goes from the root through its first child to the first
    // leaf. Those are the pages that the cases damage; another key could miss the damage and pass.
    EXPECT_EQ(BtLookup(t.get(), BtKeyFromLong(0), &pos, nullptr), tc.lookup_code);
  }
}

TEST(BtreeDamage, ALoopingLeafChainEndsTheWalk) {
  TempDir dir;
  size_t at = 0;
  const auto bytes = TreeTitle(dir, "L4", 30, &at);
  ASSERT_FALSE(bytes.empty());
  const uint16_t first = uint16_t(bytes[at + 22] | bytes[at + 23] << 8);
  const uint16_t last = uint16_t(bytes[at + 24] | bytes[at + 25] << 8);
  // Field is the offset inside a leaf: 4 for the previous link, 6 for the next one.
  auto link = [&](std::vector<uint8_t>& b, uint16_t page, size_t field, uint16_t to) {
    size_t p = at + 38 + size_t(page) * 64 + field;
    b[p] = uint8_t(to);
    b[p + 1] = uint8_t(to >> 8);
  };
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
  } cases[] = {
      {"first leaf points at itself", [&](auto& b) { link(b, first, 6, first); }},
      {"last leaf leads back to the first", [&](auto& b) { link(b, last, 6, first); }},
      {"a consistent ring", [&](auto& b) { link(b, last, 6, first), link(b, first, 4, last); }},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    auto b = bytes;
    tc.damage(b);
    ContainerPtr c(OpenBytes(b));
    BtreePtr t(BtOpen(c.get(), "T", SF_READ_ONLY));
    ASSERT_TRUE(t);
    BtPosition pos, start;
    ASSERT_EQ(BtFirst(t.get(), nullptr, nullptr, &start), FS_OK);
    int32_t moved = 0;
    // The distance is far more than the 30 keys, so the move has to run into the loop. It must
    // report damage, not FS_NOT_FOUND, which would mean a sound tree that simply ended.
    EXPECT_EQ(BtMove(t.get(), start, 1000000, &moved, &pos), FS_INVALID);
    // Key by key, the walk ends too.
    pos = start;
    uint16_t err = FS_OK;
    int steps = 0;
    // The limit of 1000 steps turns an endless walk into a failed test instead of a hang.
    while (err == FS_OK && steps < 1000) {
      err = BtMove(t.get(), pos, 1, &moved, &pos);
      ++steps;
    }
    EXPECT_EQ(err, FS_INVALID);
    // With 30 keys there are 29 good steps, and the one after them has to find the loop, so the
    // walk may not run much longer than that.
    EXPECT_LE(steps, 31);
  }
}

// A container whose directory ("z4") is exactly the leaves given, in page order, on one level
// (root and first leaf page 0, last leaf the last page). Keys are stored in the order given, so
// a page may be unsorted on purpose. Two leaves of 64 bytes make a file of 191 bytes.
struct CraftedLeaf {
  std::vector<std::string> keys;
  // Links are page numbers, that is positions in the list of leaves, and -1 means that there is no
  // neighbour.
  int16_t prev, next;
};
std::vector<uint8_t> CraftedDirectory(const std::vector<CraftedLeaf>& leaves, int32_t entry_count) {
  const uint16_t page_size = 64;
  // For two leaves this is 38 + 2 * 64 = 166. The sizes written below build on it: 166 alone, 175
  // with the 9-byte header in front, and 191 with the 16-byte container header as well.
  const uint32_t tree_size = 38 + uint32_t(leaves.size()) * page_size;
  ByteWriter w;
  w.u16(0x5F3F);
  w.u8(3);
  w.u8(0);
  w.i32(16);  // the directory's header follows the container header
  w.i32(-1);
  w.i32(int32_t(16 + 9 + tree_size));
  w.i32(int32_t(9 + tree_size));
  w.i32(int32_t(tree_size));
  w.u8(0);
  w.u16(0x293B);
  w.u8(2);
  w.u8(0);
  w.u16(page_size);
  w.bytes(std::string_view("z4"));
  // The format field is 16 bytes wide, so two characters need 14 zeros after them. Without them
  // all later header fields would move.
  w.zeros(14);
  // In order: the first leaf, the last leaf and, after them, the root. The root is page 0 as well,
  // which fits a tree of one level whose root is itself a leaf.
  w.i16(0);
  w.i16(int16_t(leaves.size() - 1));
  w.i16(0);
  w.i16(-1);
  w.u16(uint16_t(leaves.size()));
  w.u16(1);
  w.i32(entry_count);
  for (const auto& leaf : leaves) {
    ByteWriter entries;
    for (const auto& k : leaf.keys) {
      // An entry is the name with its zero byte and a 4-byte offset. All names get offset 16, the
      // directory's own header, which is a place that exists in the file.
      entries.cstring(k);
      entries.i32(16);
    }
    // Free bytes are what remains after the 8-byte leaf header and the entries. Two one-letter
    // names take 12 bytes, leaving 64 - 8 - 12 = 44. The entries of one leaf must not exceed 56
    // bytes, or this subtraction wraps.
    w.u16(uint16_t(page_size - 8 - entries.size()));
    w.u16(uint16_t(leaf.keys.size()));
    w.i16(leaf.prev);
    w.i16(leaf.next);
    w.bytes(entries.buffer());
    w.zeros(page_size - 8 - entries.size());
  }
  return w.take();
}

// Each leaf is checked inside as well as at its edges, so no ring of leaves passes: before,
// two unsorted leaves pointing at each other kept a listing going up to the stored count.
TEST(BtreeDamage, CraftedLeafRingsEndTheListing) {
  const int32_t claimed = 1000000;  // the stored entry count, far beyond what two pages hold
  using Names = std::vector<std::string>;
  struct Case {
    const char* what;
    std::vector<CraftedLeaf> leaves;
    // Says whether the listing must succeed; the names are compared when it does.
    bool listed;
    Names names;
  } cases[] = {
      {"sound leaves", {{{"a", "b"}, -1, 1}, {{"c", "d"}, 0, -1}}, true, {"a", "b", "c", "d"}},
      {"two unsorted leaves in a ring", {{{"d", "a"}, 1, 1}, {{"b", "c"}, 0, 0}}, false, {}},
      {"one unsorted leaf", {{{"b", "a"}, -1, 1}, {{"c", "d"}, 0, -1}}, false, {}},
      {"a repeated key", {{{"a", "a"}, -1, 1}, {{"c", "d"}, 0, -1}}, false, {}},
      {"sorted leaves in a ring", {{{"a", "b"}, 1, 1}, {{"c", "d"}, 0, 0}}, false, {}},
      {"a ring of emptied leaves", {{{"a"}, -1, 1}, {{}, 0, 2}, {{}, 1, 1}}, false, {}},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    // All cases store the same false count. The sound one must still list just its four names, so
    // the count alone neither lengthens a listing nor makes it fail.
    auto bytes = CraftedDirectory(tc.leaves, claimed);
    // The case with three leaves is 64 bytes longer, so the fixed size applies to the others.
    if (tc.leaves.size() == 2) {
      ASSERT_EQ(bytes.size(), 191u);
    }
    ContainerPtr c(OpenBytes(bytes));
    ASSERT_TRUE(c);
    Names names;
    EXPECT_EQ(ContainerListSubfiles(c.get(), &names), tc.listed);
    EXPECT_EQ(GetFsError(), tc.listed ? FS_OK : FS_INVALID);
    if (tc.listed) {
      EXPECT_EQ(names, tc.names);
    }
  }
}

// Reads the level count straight from bytes 32 and 33 of the stored tree header. It returns 0 when
// the subfile cannot be read or is shorter than a header.
uint16_t Levels(Container* c, const std::string& name) {
  std::string bytes;
  if (!SubfileReadAll(c, name, bytes) || bytes.size() < 38) return 0;
  return uint16_t(uint8_t(bytes[32]) | uint8_t(bytes[33]) << 8);
}

TEST(BtreeBuild, ThreeLevelsWithSplitsAndNewRoots) {
  TempDir dir;
  auto path = (dir / "three.m14").string();
  std::vector<std::string> keys;
  // All numbers have four digits, from 1000 to 1203, so text order and number order agree. An
  // entry takes 12 bytes, 7 letters, a zero and 4 of record, so a leaf holds at most 4 and 30 keys
  // need at least 8 leaves.
  for (int i = 0; i < 30; ++i) keys.push_back("key" + std::to_string(1000 + i * 7));
  {
    // The handles live in this block so that the tree is closed before its container, and both
    // before the file is opened again below.
    ContainerPtr c(ContainerCreate(path));
    BtreePtr t(BtCreate(c.get(), "T", {"z4", 64, 0}));
    ASSERT_TRUE(t);
    // Insert out of order so splits happen in the middle of pages too.
    for (size_t i = 0; i < keys.size(); ++i) {
      // 37 and 30 share no factor, so the steps visit each index once: 0, 7, 14, 21, 28, 5 and so
      // on.
      size_t k = (i * 37) % keys.size();
      ASSERT_EQ(BtInsert(t.get(), keys[k], Le32(int32_t(k))), FS_OK) << keys[k];
    }
    EXPECT_EQ(BtInsert(t.get(), keys[0], Le32(0)), FS_EXISTS);
    // The key takes 41 bytes with its zero and the record 4, together 45, while half a page is 32.
    EXPECT_EQ(BtInsert(t.get(), std::string(40, 'x'), Le32(0)), FS_FAILURE);  // over half a page
    // The format asks for a 4-byte record and this one has 2. It is refused as a bad argument,
    // before its size could matter to a page.
    EXPECT_EQ(BtInsert(t.get(), "short", std::vector<uint8_t>{1, 2}), FS_BAD_ARGUMENT);
    EXPECT_EQ(BtDelete(t.get(), "absent"), FS_NOT_FOUND);
  }
  ContainerPtr c(ContainerOpen(path, CONTAINER_READ_ONLY));
  ASSERT_TRUE(c);
  EXPECT_EQ(Levels(c.get(), "T"), 3);
  BtreePtr t(BtOpen(c.get(), "T", SF_READ_ONLY));
  ASSERT_TRUE(t);
  std::sort(keys.begin(), keys.end());
  std::string key;
  BtPosition pos;
  ASSERT_EQ(BtFirst(t.get(), &key, nullptr, &pos), FS_OK);
  for (size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(key, keys[i]);
    std::vector<uint8_t> rec;
    ASSERT_EQ(BtLookup(t.get(), keys[i], nullptr, &rec), FS_OK);
    int32_t moved;
    if (BtMove(t.get(), pos, 1, &moved, &pos) == FS_OK) BtReadAt(t.get(), pos, &key, 100, nullptr);
  }
  // The last move in the loop failed and left the position on the last key, so it can still be
  // read here.
  ASSERT_EQ(BtReadAt(t.get(), pos, &key, 3, nullptr), FS_OK);  // cut to the buffer
  EXPECT_EQ(key, keys.back().substr(0, 3));
}

TEST(BtreeBuild, AStoredTreeTakesMoreKeysInAWritableContainer) {
  TempDir dir;
  auto path = (dir / "grow.m14").string();
  builder::TitleFileWriter w;
  std::vector<builder::BtreeEntry> entries;
  // The stored keys are the even numbers 0 to 18, which leaves the odd ones free for the inserts
  // below.
  for (int i = 0; i < 10; ++i) entries.push_back({BtKeyFromLong(i * 2), Le32(i)});
  w.addBtree("T", {"L4", 64, true, {}}, entries);
  w.addSubfile("after", Pattern(100, 5));
  ASSERT_TRUE(w.write(path).ok());
  {
    ContainerPtr c(ContainerOpen(path, 0));
    BtreePtr t(BtOpen(c.get(), "T", 0));
    ASSERT_TRUE(t);
    // Adds the odd keys 1 to 79. Those below 19 land between stored keys and the others behind
    // them, so leaves split both inside the old range and at its end.
    for (int i = 0; i < 40; ++i) ASSERT_EQ(BtInsert(t.get(), BtKeyFromLong(i * 2 + 1), Le32(-i)), FS_OK);
    ASSERT_EQ(BtDelete(t.get(), BtKeyFromLong(0)), FS_OK);
  }
  ContainerPtr c(ContainerOpen(path, CONTAINER_READ_ONLY));
  ASSERT_TRUE(c);
  BtreePtr t(BtOpen(c.get(), "T", SF_READ_ONLY));
  ASSERT_TRUE(t);
  int32_t count = 0;
  BtGetInfo(t.get(), nullptr, &count, nullptr);
  // 10 stored keys, 40 added and 1 deleted make 49.
  EXPECT_EQ(count, 49);
  std::vector<uint8_t> rec;
  EXPECT_EQ(BtLookup(t.get(), BtKeyFromLong(0), nullptr, &rec), FS_NOT_FOUND);
  // Key 79 came from the last insert, i = 39, so its record is -39. Key 18 was in the tree from
  // the start and must have kept its record 9 through the splits.
  ASSERT_EQ(BtLookup(t.get(), BtKeyFromLong(79), nullptr, &rec), FS_OK);
  EXPECT_EQ(rec, Le32(-39));
  ASSERT_EQ(BtLookup(t.get(), BtKeyFromLong(18), nullptr, &rec), FS_OK);
  EXPECT_EQ(rec, Le32(9));
  // The grown tree moved to a new aligned block; its neighbour is intact.
  SubfilePtr s(SubfileOpen(c.get(), "T", SF_READ_ONLY));
  // The 9-byte subfile header and the 38-byte tree header come first, so it is the first page that
  // lies on a 2048-byte boundary, not the subfile itself.
  EXPECT_EQ((SubfileHeaderOffset(s.get()) + 9 + 38) % 2048, 0);
  std::string after;
  ASSERT_TRUE(SubfileReadAll(c.get(), "after", after));
  auto want = Pattern(100, 5);
  EXPECT_EQ(after, std::string(want.begin(), want.end()));
}

// Deletes leave empty leaves behind (pages are never merged); a move must step over any
// number of them on a sound tree and stop at the one key left.
TEST(BtreeBuild, MovesStepOverLeavesEmptiedByDeletes) {
  TempDir dir;
  ContainerPtr c(ContainerCreate((dir / "e.m14").string()));
  ASSERT_TRUE(c);
  const int n = 200;
  struct Case {
    const char* what;
    int kept;
  } cases[] = {{"only the first key left", 0}, {"only the last key left", n - 1}, {"one key in the middle", n / 2}};
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    // The case's text is part of the name, because all three trees are created in the same
    // container.
    BtreePtr t(BtCreate(c.get(), std::string("T") + tc.what, {"L4", 64, 0}));
    ASSERT_TRUE(t);
    for (int i = 0; i < n; ++i) ASSERT_EQ(BtInsert(t.get(), BtKeyFromLong(i), Le32(i)), FS_OK);
    // At most 7 entries fit a leaf, so 200 keys fill at least 29 leaves. All but the one with the
    // kept key end up empty.
    for (int i = 0; i < n; ++i) {
      if (i != tc.kept) {
        ASSERT_EQ(BtDelete(t.get(), BtKeyFromLong(i)), FS_OK);
      }
    }
    std::string key;
    BtPosition first, last;
    // BtFirst and BtLast have to step over empty leaves too: with the last key kept, the first
    // leaf of the chain holds nothing.
    ASSERT_EQ(BtFirst(t.get(), &key, nullptr, &first), FS_OK);
    EXPECT_EQ(LongOf(key), tc.kept);
    ASSERT_EQ(BtLast(t.get(), &key, nullptr, &last), FS_OK);
    EXPECT_EQ(LongOf(key), tc.kept);
    for (int32_t delta : {1, -1, 1000, -1000}) {
      SCOPED_TRACE(delta);
      int32_t moved = 99;
      BtPosition to;
      // With a single key there is nowhere to go, so moves in both directions fail with no steps
      // taken. The position must still be the kept key and not a slot in an emptied leaf.
      EXPECT_EQ(BtMove(t.get(), first, delta, &moved, &to), FS_NOT_FOUND);
      EXPECT_EQ(moved, 0);
      ASSERT_EQ(BtReadAt(t.get(), to, &key, 100, nullptr), FS_OK);
      EXPECT_EQ(LongOf(key), tc.kept);
    }
  }
}

TEST(BtreeBuild, CreateRefusesUnknownKeyTypes) {
  TempDir dir;
  ContainerPtr c(ContainerCreate((dir / "k.m14").string()));
  // In turn: an unknown key type, no key type at all, an unknown record field, and 18 characters
  // where the header has 16 bytes for the format.
  for (const char* format : {"K4", "", "z!", "z12345678901234567"}) {
    EXPECT_EQ(BtCreate(c.get(), "T", {format, 0, 0}), nullptr) << format;
    EXPECT_EQ(GetFsError(), FS_BAD_ARGUMENT);
  }
}

// Random inserts, deletes, lookups and moves against a std::map, then again after reopening.
class BtreeModel : public ::testing::TestWithParam<std::tuple<char, uint32_t>> {};

// Runs the same operations on the tree and on a map and compares each answer. The generator's
// sequence depends on nothing but the seed, so the seed and key type in the trace are enough to
// repeat a failing run.
TEST_P(BtreeModel, AgreesWithAMap) {
  const char type = std::get<0>(GetParam());
  const uint32_t seed = std::get<1>(GetParam());
  SCOPED_TRACE("seed " + std::to_string(seed) + " key type " + type);
  std::mt19937 rng(seed);
  auto random_key = [&] {
    // The choice of keys is kept small, 600 numbers or words of 1 to 12 letters from a to d, so
    // that inserts often meet a stored key and deletes and lookups often hit one.
    if (type == 'L') return BtKeyFromLong(int32_t(rng() % 600) - 300);
    std::string k(1 + rng() % 12, 'a');
    for (char& ch : k) ch = char('a' + rng() % 4);
    return k;
  };
  // The map sorts with the tree's own comparison. With plain string order, L keys would be sorted
  // by their little-endian bytes and the two walks would disagree.
  auto ordered = [&](const std::string& a, const std::string& b) { return CompareKeys(type, nullptr, a, b) < 0; };
  std::map<std::string, std::vector<uint8_t>, decltype(ordered)> model(ordered);
  TempDir dir;
  auto path = (dir / "m.m14").string();
  const std::string format = type == 'L' ? "L4z" : "z4z";
  // A failed ASSERT inside this lambda leaves the lambda and not the test, so the test goes on
  // after the call.
  auto check_all = [&](Btree* t) {
    std::string key;
    std::vector<uint8_t> rec;
    BtPosition pos;
    uint16_t err = BtFirst(t, &key, &rec, &pos);
    auto it = model.begin();
    for (; it != model.end(); ++it) {
      ASSERT_EQ(err, FS_OK);
      ASSERT_EQ(key, it->first);
      ASSERT_EQ(rec, it->second);
      int32_t moved = 0;
      err = BtMove(t, pos, 1, &moved, &pos);
      if (err == FS_OK) BtReadAt(t, pos, &key, 100, &rec);
    }
    // After the last key the move must report the end. For an empty model the loop does not run,
    // and this checks the result of BtFirst instead.
    EXPECT_EQ(err, FS_NOT_FOUND);
    int32_t count = -1;
    BtGetInfo(t, nullptr, &count, nullptr);
    EXPECT_EQ(count, int32_t(model.size()));
  };
  {
    ContainerPtr c(ContainerCreate(path));
    BtreePtr t(BtCreate(c.get(), "T", {format, 128, SF_ALIGNED}));
    ASSERT_TRUE(t);
    for (int op = 0; op < 3000; ++op) {
      std::string key = random_key();
      // Half of the operations insert, a quarter delete and a quarter look up, so the tree tends
      // to grow while still losing keys.
      switch (rng() % 4) {
        case 0:
        case 1: {
          // The record is a 4-byte number and a zero-terminated text, as the format asks, and is 5
          // to 24 bytes long. The operation number in front shows which insert a record came from.
          std::vector<uint8_t> rec = Le32(op);
          rec.insert(rec.end(), rng() % 20, uint8_t('r'));
          rec.push_back(0);
          uint16_t err = BtInsert(t.get(), key, rec);
          // emplace leaves an existing entry as it is, just as the tree must keep its old record
          // when it answers FS_EXISTS.
          bool fresh = model.emplace(key, rec).second;
          ASSERT_EQ(err, fresh ? FS_OK : FS_EXISTS) << "insert at op " << op;
          break;
        }
        case 2:
          ASSERT_EQ(BtDelete(t.get(), key), model.erase(key) ? FS_OK : FS_NOT_FOUND) << "delete at op " << op;
          break;
        default: {
          std::vector<uint8_t> rec;
          BtPosition pos;
          // Flags 1 keeps a miss in the leaf where the key would go, and the moves below start
          // from there.
          uint16_t err = BtLookup(t.get(), key, &pos, &rec, 1);
          auto it = model.find(key);
          ASSERT_EQ(err, it != model.end() ? FS_OK : FS_NOT_FOUND) << "lookup at op " << op;
          if (it != model.end()) {
            ASSERT_EQ(rec, it->second);
          }
          if (model.empty() || pos.page == -1) break;
          // Moving from the lookup position lands on the model's key at that distance.
          auto lower = model.lower_bound(key);
          // Counts the keys before the looked-up one. After a miss, lower_bound gives the next
          // larger key, which is where the tree's position has to count from as well.
          int64_t from = std::distance(model.begin(), lower);
          if (from == int64_t(model.size())) break;  // miss past the last key
          int32_t delta = int32_t(rng() % 11) - 5, moved = 0;
          // The target is held inside the model, as a move is by the ends of the tree. With 10
          // keys, from 8 and delta 4, it is 9: the move must return FS_NOT_FOUND with moved equal
          // to 1.
          int64_t target = std::clamp<int64_t>(from + delta, 0, int64_t(model.size()) - 1);
          BtPosition to;
          uint16_t merr = BtMove(t.get(), pos, delta, &moved, &to);
          ASSERT_EQ(merr, from + delta == target ? FS_OK : FS_NOT_FOUND) << "move at op " << op;
          ASSERT_EQ(moved, target - from);
          std::string got;
          ASSERT_EQ(BtReadAt(t.get(), to, &got, 100, nullptr), FS_OK);
          ASSERT_EQ(got, std::next(model.begin(), target)->first);
        }
      }
      // The full walk is done at every 500th operation, since it visits the whole tree. It also
      // narrows down when a fault that no single answer showed came in.
      if (op % 500 == 0) check_all(t.get());
    }
    check_all(t.get());
  }
  // The same comparison on the reopened file shows that the pages and the header were written
  // back, not just kept in memory.
  ContainerPtr c(ContainerOpen(path, CONTAINER_READ_ONLY));
  ASSERT_TRUE(c);
  BtreePtr t(BtOpen(c.get(), "T", SF_READ_ONLY));
  ASSERT_TRUE(t);
  check_all(t.get());
  SubfilePtr s(SubfileOpen(c.get(), "T", SF_READ_ONLY));
  EXPECT_EQ((SubfileHeaderOffset(s.get()) + 9 + 38) % 2048, 0);
}

// Two key types with four seeds give eight runs.
INSTANTIATE_TEST_SUITE_P(Seeds, BtreeModel,
                         ::testing::Combine(::testing::Values('z', 'L'), ::testing::Values(1u, 2u, 3u, 20261215u)));

TEST(BtMap, OrdinalsAndKeysGoBothWays) {
  TempDir dir;
  builder::TitleFileWriter w;
  std::vector<builder::BtreeEntry> entries;
  // The words w100 to w139 have equal length, so their sorted order is their number order and word
  // n must have ordinal n.
  for (int i = 0; i < 40; ++i) entries.push_back({"w" + std::to_string(100 + i), Le32(i)});
  w.addBtree("|KWBTREE", {"z4", 64, false, "|KWMAP"}, entries);
  w.addSubfile("short map", {5, 0, 1, 0, 0, 0, 0, 0});
  ASSERT_TRUE(w.write(dir / "m.m14").ok());
  ContainerPtr c(ContainerOpen((dir / "m.m14").string(), CONTAINER_READ_ONLY));
  BtreePtr t(BtOpen(c.get(), "|KWBTREE", SF_READ_ONLY));
  BtMap* map = BtMapLoad(c.get(), "|KWMAP");
  ASSERT_TRUE(t && map);
  for (int32_t n = 0; n < 40; ++n) {
    std::string key;
    ASSERT_EQ(BtMapKeyAtIndex(t.get(), map, &key, 100, n), FS_OK) << n;
    EXPECT_EQ(key, "w" + std::to_string(100 + n));
    int32_t ordinal = -1;
    ASSERT_EQ(BtMapIndexOfKey(t.get(), map, &ordinal, key), FS_OK);
    EXPECT_EQ(ordinal, n);
  }
  std::string key;
  // Ordinals start at 0, so 39 is the last one and 40 is the first that must miss.
  EXPECT_EQ(BtMapKeyAtIndex(t.get(), map, &key, 100, 40), FS_NOT_FOUND);
  // A missing map gives an error code of its own, which keeps it apart from an ordinal that is out
  // of range.
  EXPECT_EQ(BtMapKeyAtIndex(t.get(), nullptr, &key, 100, 0), FS_BAD_HANDLE);
  // The map is a plain pointer, unlike the handles above, so it has to be released by hand.
  BtMapFree(map);
  EXPECT_EQ(BtMapLoad(c.get(), "short map"), nullptr);
  EXPECT_EQ(GetFsError(), FS_INVALID);
}

}  // namespace
}  // namespace tb::fs
