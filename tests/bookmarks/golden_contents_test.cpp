// The contents lists of the golden title sets, read as start-up reads them (prefix length 0),
// against the items that the independent generator wrote.

#include <gtest/gtest.h>

#include "bookmarks/core/db_disp_list.h"
#include "bookmarks/core/disp_list.h"
#include "common/cp1252.h"
#include "platform/scripted_ui.h"
#include "support/mini_json.h"

namespace tb::app {
namespace {

using tb::test::JsonValue;

// Lists a tree in pre-order: an item goes out before its children, and a child's whole subtree
// before its next sibling. That is the order in which the written items are compared. The pointers
// stay owned by the tree, so it must outlive the list.
void Flatten(const CDispList& item, int depth, std::vector<std::pair<int, const CDispList*>>& out) {
  for (const auto& c : item.Children) {
    out.emplace_back(depth, c.get());
    Flatten(*c, depth + 1, out);
  }
}

// The expected file holds UTF-8 while the items hold cp1252 bytes, so the wanted text is converted
// first. A key missing from the file means the item's field must be empty.
std::string Text(const JsonValue& o, const char* key) { return o.has(key) ? Utf8ToCp1252(o[key].str) : ""; }

TEST(GoldenContents, TreesMatchTheWrittenItems) {
  platform::ScriptedUi ui;
  platform::ScopedUi useUi(ui);
  auto expected = tb::test::LoadJsonFile(std::string(TOMEBOX_GOLDEN_DIR) + "/expected.json");
  for (const auto& [name, set] : expected["title_sets"].members) {
    SCOPED_TRACE(name);
    // Through an upper-case name, as on a copied disc.
    CDBDispList db("CONTENTS.LKT", std::string(TOMEBOX_GOLDEN_DIR) + "/" + name);
    ASSERT_TRUE(db.OpenDB());
    EXPECT_EQ(db.header(), set["contents_header"].str);
    CDispList root;
    ASSERT_EQ(root.InputRelDB(db, 0), 0);
    std::vector<std::pair<int, const CDispList*>> items;
    Flatten(root, 1, items);
    const auto& want = set["contents_lkt"].items;
    // The loop below indexes both lists with one counter, so a difference in length has to stop
    // the test here.
    ASSERT_EQ(items.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
      const JsonValue& w = want[i];
      const CDispList& got = *items[i].second;
      const std::string id = w["id"].str;
      EXPECT_EQ(got.Id, id);
      // Depth is one more than the dots in the id: an id such as "2.1.3" has two dots and must sit
      // at depth 3.
      EXPECT_EQ(items[i].first, 1 + std::count(id.begin(), id.end(), '.')) << id;
      EXPECT_EQ(got.Kind, Text(w, "kind")) << id;
      EXPECT_EQ(got.Label, Text(w, "label")) << id;
      EXPECT_EQ(got.Context, Text(w, "context")) << id;
      EXPECT_EQ(got.Ref, Text(w, "ref")) << id;
      EXPECT_EQ(got.GetAnnotation(), Text(w, "annotation")) << id;
      EXPECT_EQ(got.TopicNo, w.has("topic") ? w["topic"].integer() : 0) << id;
      EXPECT_EQ(got.Address, 0u) << id;  // resolved from the context when opened
      EXPECT_EQ(got.Page, 0) << id;
    }
  }
  EXPECT_TRUE(ui.prompts.empty());
}

}  // namespace
}  // namespace tb::app
