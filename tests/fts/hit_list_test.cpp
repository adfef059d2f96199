// Hit lists kept in memory and spilled to temporary files (window rule, nothing left behind),
// the stamped search handles, and the catalog with its record window.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "builder/catalog_writer.h"
#include "fts/catalog.h"
#include "fts/evaluate.h"
#include "fts/hit_list.h"
#include "fts/search_api.h"
#include "fts/search_error.h"
#include "index_test_util.h"

namespace tb {
namespace {

// Hits are generated by formula, so a test can predict any record from its index: record 7 is
// topic 21 with score 7 and four occurrences at 7000 to 7030, of lengths 3 to 6. Such lists are
// read back from memory and from temporary files, with counters showing how often a window was
// loaded. Further tests take a search through the handle functions, cancel a read from a callback,
// and check the catalog's range, window and header rules.
fts::Postings MakeHits(uint32_t topics) {
  fts::Postings p;
  for (uint32_t t = 0; t < topics; ++t) {
    p.startHit(t * 3, 0);
    p.hits.back().score = uint16_t(t);
    for (uint32_t j = 0; j <= t % 4; ++j) p.addOccurrence({.word = j * 2, .address = t * 1000 + j * 10, .length = uint8_t(3 + j)});
  }
  return p;
}

// Points TMPDIR at a fresh folder for the test's lifetime.
class ScopedTempDir {
 public:
  ScopedTempDir() {
    // Asked for before TMPDIR changes, so the folder lies in the usual place. The process number
    // keeps test runs at the same time apart.
    path_ = std::filesystem::temp_directory_path() / ("tomebox-hits-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path_);
    const char* old = getenv("TMPDIR");
    if (old) old_ = old;
    // Has to be in effect before a list is spilled, so tests create this object first.
    setenv("TMPDIR", path_.c_str(), 1);
  }
  ~ScopedTempDir() {
    if (old_.empty()) {
      unsetenv("TMPDIR");
    } else {
      setenv("TMPDIR", old_.c_str(), 1);
    }
    // Removes the folder with whatever is left in it, after TMPDIR no longer points there.
    std::filesystem::remove_all(path_);
  }
  bool empty() const { return std::filesystem::is_empty(path_); }

 private:
  std::filesystem::path path_;
  std::string old_;
};

TEST(HitList, SpilledAndInMemoryListsReadTheSame) {
  ScopedTempDir tmp;
  auto hits = MakeHits(250);
  auto memory = fts::HitList::make(hits, 800, false);
  auto spilled = fts::HitList::make(hits, 800, true);
  ASSERT_TRUE(memory.ok() && spilled.ok());
  EXPECT_FALSE((*memory)->spilled());
  EXPECT_TRUE((*spilled)->spilled());
  EXPECT_TRUE(tmp.empty());  // the files have no names left to find
  for (auto* list : {memory->get(), spilled->get()}) {
    EXPECT_EQ(list->topicCount(), 250u);
    EXPECT_EQ(list->titleTopicCount(), 800u);
    // The indexes cover the start, both sides of the 100-record window and the last record.
    for (uint32_t i : {0u, 7u, 99u, 100u, 249u}) {
      auto t = list->topicAt(i);
      ASSERT_TRUE(t.ok());
      EXPECT_EQ(t->topic, i * 3);
      EXPECT_EQ(t->score, i);
      ASSERT_EQ(t->occurrenceCount, i % 4 + 1);
      auto last = list->occurrenceAt(*t, t->occurrenceCount - 1);
      ASSERT_TRUE(last.ok());
      EXPECT_EQ(last->address, i * 1000 + (i % 4) * 10);
      EXPECT_EQ(last->length, 3 + i % 4);
      // One past the last occurrence is refused with a code and not read.
      EXPECT_EQ(list->occurrenceAt(*t, t->occurrenceCount).code(), fts::ERR_BAD_ARGUMENT);
    }
    // The answer is the record's index, not the topic: topic 360 is record 120. Topic 4 is no
    // multiple of 3, so it is not in the list.
    EXPECT_EQ(list->findTopic(3 * 120), 120);
    EXPECT_EQ(list->findTopic(4), -1);
    EXPECT_EQ(list->topicAt(250).code(), fts::ERR_BAD_ARGUMENT);
  }
}

TEST(HitList, SpilledListReadsThroughWindowsOfOneHundred) {
  ScopedTempDir tmp;
  auto list = fts::HitList::make(MakeHits(300), 1000, true);
  ASSERT_TRUE(list.ok());
  auto& l = **list;
  // A window starts at the record asked for and does not centre on it.
  ASSERT_TRUE(l.topicAt(150).ok());  // records 150-249
  EXPECT_EQ(l.windowReads(), 1u);
  ASSERT_TRUE(l.topicAt(249).ok());
  ASSERT_TRUE(l.topicAt(160).ok());
  EXPECT_EQ(l.windowReads(), 1u);
  ASSERT_TRUE(l.topicAt(120).ok());  // outside: read again
  EXPECT_EQ(l.windowReads(), 2u);
  // The second window started at 120 and ends at 219, so record 250 needs a third read.
  ASSERT_TRUE(l.topicAt(250).ok());
  EXPECT_EQ(l.windowReads(), 3u);
}

// More topics than the spill files number stay in memory instead of failing the search.
TEST(HitList, VeryLongListStaysInMemory) {
  auto list = fts::HitList::make(MakeHits(70000), 300000, true);
  ASSERT_TRUE(list.ok());
  // Spilling was asked for, so this shows that the list itself decided against it.
  EXPECT_FALSE((*list)->spilled());
  auto last = (*list)->topicAt(69999);
  ASSERT_TRUE(last.ok());
  EXPECT_EQ(last->topic, 69999u * 3);
}

TEST(HitList, HandlesCheckTheirStamp) {
  testing::Corpus c = testing::RandomCorpus(4, 30, 40, 60);
  auto bytes = testing::WriteIndex(c);
  std::string path = (std::filesystem::temp_directory_path() / ("tomebox-index-" + std::to_string(::getpid()))).string();
  {
    // The inner block closes the stream, so all bytes are on disk before the index is opened by
    // path.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  Status err;
  fts::Index* index = fts::OpenIndex(nullptr, path, nullptr, 0, &err);
  ASSERT_NE(index, nullptr) << err.code;
  auto root = fts::SearchNode::makeTerm("a*");
  fts::SearchQuery q;
  q.root = root.get();
  // Passed in empty: the search sizes it and sets the bits of the topics it finds.
  std::vector<uint8_t> group;
  fts::HitListHandle* hits = fts::SearchIndex(index, q, fts::SEARCH_SET_GROUP, &group, &err);
  ASSERT_NE(hits, nullptr);
  int32_t n = fts::HitListTopicCount(hits);
  EXPECT_GT(n, 0);
  uint32_t topic = 0, count = 0;
  ASSERT_TRUE(fts::HitListTopicAt(hits, 0, &topic, &count));
  EXPECT_TRUE(group[topic >> 3] >> (topic & 7) & 1);  // flag 0x800 set the group bit
  // 11 and 22 are marker values that show afterwards whether the call touched these two members.
  fts::HitRecord r{0, 11, 22, 0};
  ASSERT_TRUE(fts::HitListOccurrenceAt(hits, 0, 0, &r));
  EXPECT_EQ(r.value1, 11u);  // only address and length are written
  EXPECT_EQ(r.value2, 22u);
  EXPECT_GT(r.length, 0);
  // This is the number of topics in the whole index, not the number of hits.
  EXPECT_EQ(fts::HitListTitleTopicCount(hits), 30);
  fts::FreeHitList(hits);
  // A handle on the stack with a wrong stamp takes the place of a freed one, so the check is
  // tested without touching released memory.
  fts::HitListHandle stale;
  stale.stamp = 0;
  EXPECT_EQ(fts::HitListTopicCount(&stale), -1);
  EXPECT_FALSE(fts::HitListTopicAt(&stale, 0, &topic, &count));
  fts::CloseIndex(index);
  std::filesystem::remove(path);

  // The file is gone by now, so opening must give null and the code for a failed open.
  EXPECT_EQ(fts::OpenIndex(nullptr, path, nullptr, 0, &err), nullptr);
  EXPECT_EQ(err.code, fts::ERR_OPEN);
}

TEST(HitList, CallbackCancelsReads) {
  testing::Corpus c = testing::RandomCorpus(4, 30, 40, 60);
  auto file = fts::MemorySearchFile(testing::WriteIndex(c));
  int calls = 0;
  // The header read passes; the first page read is refused with the callback's value.
  file->setCallback([&](uintptr_t v) -> uint16_t { return ++calls > 1 ? uint16_t(v) : 0; }, 4242);
  auto index = fts::IndexFile::open(std::move(file));
  ASSERT_TRUE(index.ok());
  // The callback's value comes back unchanged as the error code, so a caller can recognize its own
  // cancellation.
  Status s = (*index)->forEachEntry([](auto, auto, auto&&) { return Status::success(); });
  EXPECT_EQ(s.code, 4242);
}

TEST(Catalog, RecordsRangeAndWindow) {
  std::vector<uint32_t> addresses;
  for (uint32_t i = 0; i < 260; ++i) addresses.push_back(i * 32768 + 7);
  auto cat = fts::Catalog::open(fts::MemorySearchFile(builder::WriteAddressCatalog(addresses)));
  ASSERT_TRUE(cat.ok());
  auto& c = **cat;
  EXPECT_EQ(c.recordCount(), 260u);
  EXPECT_EQ(c.firstRecord(), 0u);
  EXPECT_EQ(c.recordSize(), 4);
  uint8_t rec[4];
  ASSERT_TRUE(c.record(150, rec).ok());
  // Records are little-endian. The top byte is cast before its shift, since 24 places could
  // overflow a signed int.
  EXPECT_EQ(rec[0] | rec[1] << 8 | rec[2] << 16 | uint32_t(rec[3]) << 24, 150u * 32768 + 7);
  ASSERT_TRUE(c.record(249, rec).ok());
  EXPECT_EQ(c.windowLoads(), 1u);
  ASSERT_TRUE(c.record(120, rec).ok());
  // Record 120 lies before the window loaded at 150, so going backwards loads again.
  EXPECT_EQ(c.windowLoads(), 2u);
  ASSERT_TRUE(c.record(259, rec).ok());
  EXPECT_EQ(c.record(260, rec).code, fts::ERR_CATALOG_RANGE);

  // One record of 4 bytes, numbered from 10. Number 9 lies below the range although the catalog is
  // not empty, and 10 is its first record.
  auto shifted = fts::Catalog::open(fts::MemorySearchFile(builder::WriteCatalog(4, 10, {{1, 0, 0, 0}})));
  ASSERT_TRUE(shifted.ok());
  EXPECT_EQ((*shifted)->record(9, rec).code, fts::ERR_CATALOG_RANGE);
  EXPECT_TRUE((*shifted)->record(10, rec).ok());
}

TEST(Catalog, HeaderChecks) {
  auto good = builder::WriteAddressCatalog({1, 2, 3});
  struct Case {
    const char* name;
    size_t offset;
    uint8_t value;
    uint16_t code;
  };
  for (const Case& k : {Case{"magic", 0, 0x22, fts::ERR_BAD_OPERATOR}, Case{"version", 2, 9, fts::ERR_BAD_FORMAT},
                        Case{"record size 0", 4, 0, fts::ERR_BAD_OPERATOR},
                        Case{"more records than bytes", 6, 4, fts::ERR_BAD_OPERATOR}}) {
    auto bytes = good;
    // Each case changes one byte of a fresh copy, so the code can only come from that byte.
    // Raising the record count from 3 to 4 claims 16 bytes of records where 12 are present.
    bytes[k.offset] = k.value;
    EXPECT_EQ(fts::Catalog::open(fts::MemorySearchFile(bytes)).code(), k.code) << k.name;
  }
}

}  // namespace
}  // namespace tb
