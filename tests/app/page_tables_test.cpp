/*
 * Checks how page tables are read from their two files and how a topic's address is turned into a
 * page number. The image vares.001 holds the records one after another, and vares.000 lists the
 * group keys in the same order, so a record belongs to a group purely by its position. The loader
 * attaches each record to its group, and PageOfTopic then searches the page starts in it. Most
 * images come from the builder's writer; a damaged one is put together by hand.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/core/app_state.h"
#include "app/core/page_table_loader.h"
#include "builder/page_tables_writer.h"
#include "common/byte_writer.h"
#include "platform/scripted_ui.h"
#include "support/temp_dir.h"

namespace tb::app {
namespace {

using builder::GroupPageTable;
using platform::Prompt;
using ::testing::ElementsAre;

class PageTablesTest : public ::testing::Test {
 protected:
  PageTablesTest() {
    app.TitleSetDir = tmp.dir();
    // The groups have to exist before the tables are loaded, since a key without a group is a
    // fatal error.
    LoadGroups(app.GroupTable, GroupEntriesFrom({"VOL1.GRP \"One\"", "VOL2.GRP \"Two\"", "VOL3.GRP \"Three\""}));
  }
  // Both files are made from the same list, which keeps line n of the keys in step with record n
  // of the image.
  void WriteSet(const std::vector<GroupPageTable>& groups, const char* pagesName = "vares.001",
                const char* keysName = "vares.000") {
    auto image = builder::WritePageTables(groups);
    tmp.Write(pagesName, std::string(image.begin(), image.end()));
    tmp.Write(keysName, builder::WritePageKeys(groups));
  }
  std::vector<std::string> Warnings() const { return ui.texts(Prompt::Kind::Warning); }

  tb::testing::TempDir tmp;
  CtomeboxApp app{Options(platform::ProfileFile(tmp.path() / "tomebox.ini"))};
  platform::ScriptedUi ui;
  platform::ScopedUi useUi{ui};
};

// The third field is the number of the first page and the list holds the page starts, so here
// pages 1 to 3 start at 100, 200 and 300.
const GroupPageTable kVol1{"VOL1", false, 1, {100, 200, 300}};
const GroupPageTable kVol2Empty{"VOL2", true, 0, {}};
const GroupPageTable kVol3{"VOL3", false, 5, {1000, 2000}};

TEST_F(PageTablesTest, NoPageFileMeansNoPagesAndNoFailure) {
  EXPECT_TRUE(LoadPageTables(app).ok());
  EXPECT_FALSE(app.PagesAvailable);
  // The key is unknown and would end the load with an error if it were read, so success shows that
  // the list was left alone.
  tmp.Write("vares.000", "NOSUCH\r\n");  // a key list alone is not read
  EXPECT_TRUE(LoadPageTables(app).ok());
  EXPECT_TRUE(Warnings().empty());
}

TEST_F(PageTablesTest, AssignsRecordsInKeyOrderWithEmptyFormTakingEightBytes) {
  WriteSet({kVol1, kVol2Empty, kVol3}, "VARES.001", "Vares.000");  // names as a copied disc may spell them
  ASSERT_TRUE(LoadPageTables(app).ok());
  EXPECT_TRUE(app.PagesAvailable);
  const PageTable& t1 = *app.GroupTable.at("VOL1").pageTable;
  const PageTable& t2 = *app.GroupTable.at("VOL2").pageTable;
  const PageTable& t3 = *app.GroupTable.at("VOL3").pageTable;
  // Two page numbers and three starts of four bytes each make 20 bytes.
  EXPECT_EQ(t1.record.size(), 12u + 4 * 2);
  EXPECT_TRUE(t2.IsEmptyForm());
  EXPECT_EQ(t2.record.size(), 8u);
  // Comparing addresses shows that the records are views into one image. A wrong size for the
  // empty record would shift each one after it.
  EXPECT_EQ(t3.record.data(), t2.record.data() + 8);  // right after the empty record
  // 1500 lies between the starts 1000 and 2000, which are pages 5 and 6.
  EXPECT_EQ(PageOfTopic(1500, t3), 5);
  EXPECT_EQ(PageOfTopic(150, t1), 1);
  EXPECT_EQ(PageOfTopic(150, t2), std::nullopt);
}

TEST_F(PageTablesTest, KeysMatchInAnyCaseAndAnEmptyLineEndsTheList) {
  auto image = builder::WritePageTables({kVol1, kVol3});
  tmp.Write("vares.001", std::string(image.begin(), image.end()));
  // The image has a record for VOL3 too, but its key comes after the empty line; the group stays
  // without a table and the load still succeeds.
  tmp.Write("vares.000", "vol1\r\n\r\nVOL3\r\n");
  ASSERT_TRUE(LoadPageTables(app).ok());
  EXPECT_TRUE(app.GroupTable.at("VOL1").pageTable);
  EXPECT_FALSE(app.GroupTable.at("VOL3").pageTable);
}

TEST_F(PageTablesTest, FatalConditionsAreReturnedWithTheirMessage) {
  // An exit code of 0 with no message marks the one case that must load. In the unknown-key case
  // the message shows VOL9 for vol9, so keys are upper-cased before the lookup.
  struct Case {
    const char* name;
    std::string keys;  // empty: no vares.000
    std::vector<GroupPageTable> records;
    int exitCode;
    const char* message;
  } cases[] = {
      {"keys file missing", "", {kVol1}, 403, "Unable to open required file vares.000"},
      {"unknown key", "VOL1\r\nvol9\r\n", {kVol1, kVol3}, 405,
       "Failed to find database group (VOL9) read from vares.000"},
      {"more keys than records", "VOL1\r\nVOL3\r\n", {kVol1}, 402, "Error reading required file vares.001"},
      {"normal form without pages", "VOL1\r\n", {{"VOL1", false, 1, {}}}, 0, nullptr},  // hi = lo - 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has its own folder and application, so files and tables of an earlier case cannot
    // affect it. The UI is shared, which is why its prompts are cleared.
    tb::testing::TempDir set;
    CtomeboxApp a{Options(platform::ProfileFile(set.path() / "tomebox.ini"))};
    a.TitleSetDir = set.dir();
    LoadGroups(a.GroupTable, GroupEntriesFrom({"VOL1.GRP \"One\"", "VOL3.GRP \"Three\""}));
    auto image = builder::WritePageTables(c.records);
    set.Write("vares.001", std::string(image.begin(), image.end()));
    if (!c.keys.empty()) set.Write("vares.000", c.keys);
    ui.prompts.clear();
    EXPECT_EQ(LoadPageTables(a).exitCode, c.exitCode);
    if (c.message)
      EXPECT_THAT(Warnings(), ElementsAre(c.message));
    else
      EXPECT_TRUE(Warnings().empty());
  }
}

TEST_F(PageTablesTest, RecordsReachingPastTheImageAreRejected) {
  // A normal record claiming more pages than the file holds, and one whose hi lies far below lo.
  for (auto [lo, hi] : {std::pair{1, 1000}, std::pair{10, -2147483647}}) {
    // Written by hand to give a last page that does not fit the starts. For 1 to 1000 the record
    // would need 4000 bytes of starts and has 4. For 10 to -2147483647 the count hi - lo + 1 is
    // below the 32-bit range and would wrap round to a large positive number.
    ByteWriter w;
    w.u32(1);
    w.i32(lo);
    w.i32(hi);
    w.u32(7);
    tmp.Write("vares.001", std::string(w.buffer().begin(), w.buffer().end()));
    tmp.Write("vares.000", "VOL1\r\n");
    // Removes the table of the previous round, so that the check after the load speaks for this
    // round alone.
    app.GroupTable.at("VOL1").pageTable.reset();
    EXPECT_EQ(LoadPageTables(app).exitCode, kExitPageImageRead) << lo << ".." << hi;
    EXPECT_FALSE(app.GroupTable.at("VOL1").pageTable);
  }
}

TEST(PageOfTopic, GreatestPageStartNotAboveTheAddress) {
  auto image = builder::WritePageTables({{"G", false, 3, {100, 200, 300, 400}}});
  // The first record starts after four leading bytes. The table is a view, so image has to outlive
  // it.
  PageTable table{std::span<const uint8_t>(image).subspan(4)};
  // The page is the first page number plus the index of the greatest start not above the address:
  // for 399 that start is 300 at index 2, giving 3 + 2 = 5. An address below the first start gives
  // 3 - 1 = 2.
  struct Case {
    uint32_t address;
    int32_t page;
  } cases[] = {
      {100, 3}, {200, 4}, {400, 6},  // a page's start
      {150, 3}, {399, 5},            // between two starts
      {401, 6}, {1000000, 6},        // at or beyond the last start
      {99, 2}, {0, 2},               // before the first start: lo - 1
      {0x80000000u, 2},              // addresses compare signed: this one is negative
  };
  for (const Case& c : cases) EXPECT_EQ(PageOfTopic(c.address, table), c.page) << c.address;
}

TEST(PageOfTopic, TablesWithoutPagesGiveNoPage) {
  auto image = builder::WritePageTables({{"E", true, 0, {}}, {"N", false, 7, {}}});
  std::span<const uint8_t> all(image);
  // Each of the two records is 8 bytes long, at offsets 4 and 12. The second is in normal form,
  // but its last page, 6, is below its first, 7, so there is no start to find. Cut to 4 bytes, it
  // lacks even the last page number.
  EXPECT_EQ(PageOfTopic(5, PageTable{all.subspan(4, 8)}), std::nullopt);
  EXPECT_EQ(PageOfTopic(5, PageTable{all.subspan(12, 8)}), std::nullopt);
  EXPECT_EQ(PageOfTopic(5, PageTable{all.subspan(12, 4)}), std::nullopt);  // cut record
}

}  // namespace
}  // namespace tb::app
