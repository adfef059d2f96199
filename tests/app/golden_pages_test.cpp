// The page tables of the golden title sets, read as start-up reads them, against the pages
// that the independent generator recorded.

#include <gtest/gtest.h>

#include "app/core/app_state.h"
#include "app/core/page_table_loader.h"
#include "common/byte_cursor.h"
#include "common/cp1252.h"
#include "platform/scripted_ui.h"
#include "support/mini_json.h"

namespace tb::app {
namespace {

using tb::test::JsonValue;

// Parsed at the first call and kept until the program ends, so references into it stay valid
// throughout the test.
const JsonValue& Expected() {
  static const JsonValue v = tb::test::LoadJsonFile(std::string(TOMEBOX_GOLDEN_DIR) + "/expected.json");
  return v;
}

TEST(GoldenPages, GroupsPageTablesAndProbesAgree) {
  platform::ScriptedUi ui;
  platform::ScopedUi useUi(ui);
  for (const auto& [name, set] : Expected()["title_sets"].members) {
    SCOPED_TRACE(name);
    // A new application for each title set keeps the groups of one set out of the next. The
    // options file does not exist, so no stored setting plays a part.
    CtomeboxApp app{Options(platform::ProfileFile("/nonexistent/tomebox.ini"))};
    app.TitleSetDir = std::string(TOMEBOX_GOLDEN_DIR) + "/" + name + "/";
    std::vector<std::string> records;
    // The JSON text is UTF-8 while the program works in code page 1252; titles with accented
    // letters would not compare equal otherwise.
    for (const JsonValue& r : set["system"]["record13"].items) records.push_back(Utf8ToCp1252(r.str));
    // Groups come first, because loading the page tables attaches each table to a group that
    // already exists.
    LoadGroups(app.GroupTable, GroupEntriesFrom(records));

    const auto& groups = set["groups_expected"].items;
    ASSERT_EQ(app.GroupTable.size(), groups.size());
    for (const JsonValue& g : groups)
      EXPECT_EQ(app.GroupTable.at(g["key"].str).title, Utf8ToCp1252(g["title"].str));

    ASSERT_TRUE(LoadPageTables(app).ok());
    ASSERT_TRUE(app.PagesAvailable);
    for (const JsonValue& t : set["page_tables"].items) {
      const DatabaseGroup& g = app.GroupTable.at(t["key"].str);
      ASSERT_TRUE(g.pageTable) << t["key"].str;
      // An empty table has no page range or page starts to compare, so the checks below are
      // skipped for it.
      if (t["form"].str == "empty") {
        EXPECT_TRUE(g.pageTable->IsEmptyForm());
        continue;
      }
      // A normal record begins with its first and last page number. The address at which a page
      // starts must then give that very page.
      ByteCursor cur(g.pageTable->record);
      EXPECT_EQ(cur.i32(), t["lo"].integer());
      EXPECT_EQ(cur.i32(), t["hi"].integer());
      for (const JsonValue& p : t["pages"].items)
        EXPECT_EQ(PageOfTopic(uint32_t(p["record_address"].integer()), *g.pageTable), p["page"].integer())
            << t["key"].str << " page " << p["page"].integer();
    }
    // The probes look up recorded addresses independently of the list of page starts, in whichever
    // group they name.
    for (const JsonValue& p : set["page_probes"].items)
      EXPECT_EQ(PageOfTopic(uint32_t(p["record_address"].integer()), *app.GroupTable.at(p["key"].str).pageTable),
                p["page"].integer())
          << p["key"].str << "@" << p["record_address"].integer();
  }
  EXPECT_TRUE(ui.prompts.empty());
}

}  // namespace
}  // namespace tb::app
