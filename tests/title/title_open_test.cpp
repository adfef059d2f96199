// Opening, sharing and closing titles, and the information queries.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "container/container_file.h"
#include "title/group_loader.h"
#include "title/title_info_registry.h"
#include "title/title_state.h"
#include "title_fixture.h"
#include "tomebox/title.h"

namespace tb {
namespace {

using testing::Build;
using testing::FullTitle;
using testing::TempDir;

class TitleOpenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto b = FullTitle();
    path = Build(b, dir.path());
  }
  TempDir dir;
  std::filesystem::path path;
};

TEST_F(TitleOpenTest, SameThreadSharesOneHandle) {
  Title* a = TitleOpen(path.string());
  ASSERT_NE(a, nullptr);
  // Without its extension the name still finds the ".M14" file.
  Title* b = TitleOpen((dir.path() / "SAMPLE").string());
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->refCount, 2);

  Title* other = nullptr;
  std::thread([&] {
    other = TitleOpen(path.string());
    EXPECT_TRUE(TitleIsValid(other));
    TitleClose(other);
  }).join();
  EXPECT_NE(other, a);

  TitleClose(a);
  EXPECT_TRUE(TitleIsValid(a));
  TitleClose(b);
  EXPECT_FALSE(TitleIsValid(a));
  TitleClose(a);  // ignored: no longer valid
  EXPECT_EQ(TitleGetInfo(a, TI_TOPIC_COUNT, 0, nullptr), -1);

  // A fresh open after the last close makes a new title.
  Title* again = TitleOpen(path.string());
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->refCount, 1);
  TitleClose(again);
}

TEST_F(TitleOpenTest, InformationQueries) {
  Title* t = TitleOpen(path.string());
  ASSERT_NE(t, nullptr);
  char buf[256];

  EXPECT_EQ(TitleGetInfo(t, TI_TOPIC_COUNT, 0, nullptr), 12);
  EXPECT_EQ(TitleGetInfo(t, TI_TOPIC_COUNT, 1, nullptr), -1);
  EXPECT_TRUE(t->compressed);

  // Title information 1; an empty record 2 counts as absent.
  EXPECT_EQ(TitleGetInfo(t, SYSREC_TEXT_1, sizeof buf, buf), 30);
  EXPECT_STREQ(buf, "Letters of the Harbour Office");
  EXPECT_EQ(TitleGetInfo(t, SYSREC_TEXT_2, sizeof buf, buf), -1);

  // Record enumeration: p = 0x00010100 is the second record of the type into 256 bytes.
  EXPECT_EQ(TitleGetInfo(t, SYSREC_APP_STRING, 0x00010100, buf), 30);  // the full length, terminator included
  EXPECT_STREQ(buf, "VOL2.GRP \"Volume II. Returns\"");
  EXPECT_EQ(TitleGetInfo(t, SYSREC_APP_STRING, 0x00020100, buf), -1);
  EXPECT_EQ(TitleGetInfo(t, SYSREC_APP_STRING, 0x00000005, buf), 29);  // cut to 4 characters
  EXPECT_STREQ(buf, "VOL1");
  EXPECT_EQ(TitleGetInfo(t, SYSREC_BREAKER, 0x00010100, buf), 17);
  EXPECT_STREQ(buf, "2 0 FBreakDate  ");
  EXPECT_EQ(TitleGetInfo(t, SYSREC_CONTENTS, 0, nullptr), 4);
  EXPECT_EQ(TitleGetInfo(t, 7, 0x100, buf), -1);  // no record of that type
  EXPECT_EQ(ContentsTopicAddress(t), 0x8004u);

  // Window record: byte 1, and the name at offset 30 into the buffer.
  std::memset(buf, 'z', sizeof buf);
  EXPECT_EQ(TitleGetInfo(t, TI_WINDOW, 0x00000100, buf), 1);
  EXPECT_STREQ(buf, "main");
  EXPECT_EQ(TitleGetInfo(t, TI_WINDOW, 0x00000003, buf), 1);
  EXPECT_STREQ(buf, "ma");
  EXPECT_EQ(TitleGetInfo(t, TI_WINDOW, 0x00010100, buf), 0);  // no second window record

  // Container and path.
  EXPECT_EQ(TitleGetInfo(t, TI_CONTAINER, 0, nullptr), reinterpret_cast<intptr_t>(t->container.get()));
  EXPECT_NE(t->container, nullptr);
  intptr_t len = TitleGetInfo(t, TI_PATH, 0, nullptr);
  ASSERT_EQ(size_t(len), t->path.path.size() + 1);
  std::memset(buf, 'z', sizeof buf);
  EXPECT_EQ(TitleGetInfo(t, TI_PATH, int32_t(len - 1), buf), len);
  EXPECT_EQ(buf[0], 'z');  // too small: nothing copied
  EXPECT_EQ(TitleGetInfo(t, TI_PATH, int32_t(len), buf), len);
  EXPECT_EQ(std::string(buf), t->path.path);
  EXPECT_TRUE(t->path.path.ends_with("SAMPLE.M14"));

  uint16_t error = 0;
  EXPECT_EQ(TitleLoadLibrary(t, "viewer", &error), nullptr);
  EXPECT_EQ(error, 3);
  TitleClose(t);
  EXPECT_EQ(TitleLoadLibrary(t, "viewer", &error), nullptr);
  EXPECT_EQ(error, TITLE_ERR_BAD_ARGUMENT);
}

intptr_t FakeOperatorCount(Title& t, int32_t, void*) { return intptr_t(t.topicCount) + 1000; }

TEST_F(TitleOpenTest, LaterCodesGoThroughProviders) {
  Title* t = TitleOpen(path.string());
  ASSERT_NE(t, nullptr);
  // A code without a provider gives its failure value: 0 for handles, -1 otherwise.
  for (int code : {TI_INDEX, TI_INDEX_HANDLE, TI_BREAKERS, TI_OPERATORS, TI_CHARMAPS, TI_CATALOG_LOOKUP,
                   TI_TOPIC_TITLE, TI_OPERATOR_TEXT, TI_TITLE_AT}) {
    TitleInfoProvider saved = FindTitleInfoProvider(code);
    RegisterTitleInfoProvider(code, nullptr);
    EXPECT_EQ(TitleGetInfo(t, code, 0, nullptr), TitleInfoFailureValue(code)) << code;
    RegisterTitleInfoProvider(code, saved);
  }
  EXPECT_EQ(TitleInfoFailureValue(TI_INDEX_HANDLE), 0);
  EXPECT_EQ(TitleInfoFailureValue(TI_TOPIC_TITLE), -1);

  EXPECT_FALSE(RegisterTitleInfoProvider(TI_PATH, &FakeOperatorCount));  // answered by the core
  TitleInfoProvider saved = FindTitleInfoProvider(TI_OPERATOR_COUNT);
  ASSERT_TRUE(RegisterTitleInfoProvider(TI_OPERATOR_COUNT, &FakeOperatorCount));
  EXPECT_EQ(TitleGetInfo(t, TI_OPERATOR_COUNT, 0, nullptr), 1012);
  RegisterTitleInfoProvider(TI_OPERATOR_COUNT, saved);
  TitleClose(t);
  EXPECT_EQ(TitleGetInfo(t, TI_OPERATOR_COUNT, 0, nullptr), -1);
}

bool gFailOpenStep = false;
Status FailingStep(Title&) { return gFailOpenStep ? Fail(TITLE_ERR_BAD_TITLE, "|Phrases damaged") : Status::success(); }

TEST_F(TitleOpenTest, FailedOpenStepLeavesNothingOpen) {
  static std::once_flag once;
  std::call_once(once, [] { RegisterTitleOpenStep(&FailingStep); });
  gFailOpenStep = true;
  auto r = OpenTitle(path.string());
  gFailOpenStep = false;
  EXPECT_EQ(r.code(), TITLE_ERR_BAD_TITLE);
  // Nothing stays listed: the next open starts a fresh title with one reference.
  Title* t = TitleOpen(path.string());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->refCount, 1);
  TitleClose(t);
  EXPECT_FALSE(TitleIsValid(t));
}

// While one thread reads and decodes a title, other threads keep using theirs: the
// engine-wide list is locked only to find or list a handle. A step armed with another title
// asks it from a second thread and waits at most ten seconds for the answer.
std::atomic<Title*> gProbeTitle{nullptr};
std::future<intptr_t> gProbeAnswer;
std::atomic<bool> gProbeAnswered{false};
Status ProbingStep(Title&) {
  Title* other = gProbeTitle.exchange(nullptr);
  if (!other) return Status::success();
  gProbeAnswer = std::async(std::launch::async, [other] { return TitleGetInfo(other, TI_TOPIC_COUNT, 0, nullptr); });
  gProbeAnswered = gProbeAnswer.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  return Status::success();
}

TEST_F(TitleOpenTest, OpeningATitleLeavesOtherTitlesFree) {
  static std::once_flag once;
  std::call_once(once, [] { RegisterTitleOpenStep(&ProbingStep); });
  TempDir otherDir;
  auto b = FullTitle();
  const auto otherPath = Build(b, otherDir.path());
  Title* first = TitleOpen(path.string());
  ASSERT_NE(first, nullptr);
  gProbeTitle = first;
  Title* second = TitleOpen(otherPath.string());
  ASSERT_NE(second, nullptr);
  ASSERT_TRUE(gProbeAnswer.valid());
  EXPECT_EQ(gProbeAnswer.get(), 12);  // once the open is done the answer comes either way
  EXPECT_TRUE(gProbeAnswered) << "the other title waited for the open";
  TitleClose(second);
  TitleClose(first);
}

// Stands in for a module's part: notes when it closes and whether what it needs was still open.
struct RecordingPart : TitlePart {
  Title* title;
  TitleSlot slot;
  uint32_t needs;
  std::vector<TitleSlot>* order;
  std::vector<std::string>* faults;
  RecordingPart(Title* t, const TitlePartEntry& e, std::vector<TitleSlot>* o, std::vector<std::string>* f)
      : title(t), slot(e.slot), needs(e.uses), order(o), faults(f) {}
  ~RecordingPart() override {
    order->push_back(slot);
    for (size_t s = 0; s < kTitleSlotCount; ++s)
      if ((needs & SlotBit(TitleSlot(s))) && title->closed(TitleSlot(s)))
        faults->push_back("slot " + std::to_string(size_t(slot)) + " closed after slot " + std::to_string(s));
    // A subfile is closed through its container: it must still answer.
    if ((needs & SlotBit(TitleSlot::Container)) && !fs::SubfileExists(title->container.get(), "|SYSTEM"))
      faults->push_back("slot " + std::to_string(size_t(slot)) + " closed without its container");
  }
};

TEST_F(TitleOpenTest, PartsCloseInTheModuleListsReverseOrderBeforeWhatTheyNeed) {
  const auto list = TitlePartList();
  const int misplaced = FirstMisplacedPart(list);
  ASSERT_EQ(misplaced, -1) << "module list entry " << misplaced << " closes after a slot it needs, or the list "
                           << "does not name every slot once";
  Title* t = TitleOpen(path.string());
  ASSERT_NE(t, nullptr);
  std::vector<TitleSlot> order, expected;
  std::vector<std::string> faults;
  for (auto e = list.rbegin(); e != list.rend(); ++e) {
    if (e->slot >= TitleSlot::TopicFile) continue;  // the core's own members
    t->setPart(e->slot, std::make_unique<RecordingPart>(t, *e, &order, &faults));
    expected.push_back(e->slot);
  }
  TitleClose(t);
  EXPECT_EQ(order, expected);
  EXPECT_TRUE(faults.empty()) << faults.front();
  // The order the title format is read back in: the full-text index first, the block cache last.
  EXPECT_EQ(list.back().slot, TitleSlot::FullTextIndex);
  EXPECT_EQ(list.front().slot, TitleSlot::BlockCache);
}

TEST(TitlePartList, MisplacedSlotsAreFound) {
  using enum TitleSlot;
  const TitlePartEntry all[] = {
      {BlockCache, ""}, {SystemRecords, ""}, {PathName, ""}, {Container, ""}, {Operators, ""},
      {WordBreakers, ""}, {TitleBtree, "", Uses(Container)}, {Catalog, "", Uses(Container)},
      {TopicFile, "", Uses(Container)}, {ContextBtree, "", Uses(Container, TopicFile)}, {PhraseTable, ""},
      {FontTables, ""}, {FullTextIndex, "", Uses(Container)},
  };
  EXPECT_EQ(FirstMisplacedPart(all), -1);
  struct Case {
    const char* what;
    std::vector<TitlePartEntry> list;
    int misplaced;
  };
  std::vector<Case> cases;
  auto with = [&](const char* what, auto change, int misplaced) {
    std::vector<TitlePartEntry> l(std::begin(all), std::end(all));
    change(l);
    cases.push_back({what, l, misplaced});
  };
  with("the index needs a slot closed before it", [](auto& l) { l[12].uses |= Uses(FontTables, PathName); }, -1);
  with("the container closes before the catalog", [](auto& l) { std::swap(l[3], l[7]); }, 3);
  with("the B-tree needs a later slot", [](auto& l) { l[6].uses = Uses(TopicFile); }, 6);
  with("a slot named twice", [](auto& l) { l[11].slot = PhraseTable; }, 11);
  with("a slot left out", [](auto& l) { l.pop_back(); }, 12);
  for (const Case& c : cases) EXPECT_EQ(FirstMisplacedPart(c.list), c.misplaced) << c.what;
}

TEST_F(TitleOpenTest, GroupsFromTheTitle) {
  Title* t = TitleOpen(path.string());
  ASSERT_NE(t, nullptr);
  auto g1 = LoadTitleGroup(t, "vol1");  // name upper-cased, ".GRP" appended
  ASSERT_TRUE(g1.ok()) << g1.status().where;
  EXPECT_EQ(g1->topics(), (std::vector<uint32_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(g1->capacity, 12u);  // the title's topic count
  auto g2 = LoadTitleGroup(t, "VOL2");
  ASSERT_TRUE(g2.ok());
  EXPECT_EQ(g2->topics(), (std::vector<uint32_t>{6, 8, 11}));
  EXPECT_EQ(LoadTitleGroup(t, "VOL9").code(), TITLE_ERR_BAGGAGE_NOT_FOUND);
  TitleClose(t);
  EXPECT_EQ(LoadTitleGroup(t, "VOL1").code(), TITLE_ERR_BAD_ARGUMENT);
}

TEST(TitleOpenFailures, RefusedTitles) {
  TempDir dir;
  struct Case {
    const char* what;
    std::function<void(const std::filesystem::path&)> make;
    uint16_t code;
  };
  auto withSystem = [](uint16_t version) {
    return [version](const std::filesystem::path& p) {
      builder::SystemWriter w;
      w.setVersion(version);
      w.addU32(SYSREC_TOPIC_COUNT, 1);
      builder::TitleSetBuilder b(p.filename().string());
      b.addInternalFile("|SYSTEM", *w.write());
      Build(b, p.parent_path());
    };
  };
  auto withoutFile = [](const char* missing) {
    return [missing](const std::filesystem::path& p) {
      builder::SystemWriter w;
      fs::ContainerPtr c(fs::ContainerCreate(p.string()));
      ASSERT_NE(c, nullptr);
      for (const char* name : {"|SYSTEM", "|TOPIC"}) {
        if (!std::strcmp(name, missing)) continue;
        auto bytes = *w.write();
        fs::SubfilePtr sf(fs::SubfileCreate(c.get(), name, 0));
        ASSERT_NE(sf, nullptr);
        ASSERT_EQ(fs::SubfileWrite(sf.get(), bytes.data(), int32_t(bytes.size())), int32_t(bytes.size()));
      }
    };
  };
  const Case cases[] = {
      {"|SYSTEM version 26", withSystem(26), TITLE_ERR_BAD_TITLE},
      {"no |TOPIC", withoutFile("|TOPIC"), TITLE_ERR_BAD_TITLE},
      {"no |SYSTEM", withoutFile("|SYSTEM"), TITLE_ERR_BAD_TITLE},
      {"not a container", [](const std::filesystem::path& p) { std::ofstream(p) << "plain text, not a title"; },
       fs::FS_INVALID},
      {"no file at all", [](const std::filesystem::path&) {}, fs::FS_NOT_FOUND},
  };
  int n = 0;
  for (const Case& c : cases) {
    auto p = dir.path() / ("T" + std::to_string(n++) + ".M14");
    c.make(p);
    EXPECT_EQ(OpenTitle(p.string()).code(), c.code) << c.what;
    EXPECT_EQ(TitleOpen(p.string()), nullptr) << c.what;
  }
}

}  // namespace
}  // namespace tb
