// The static web site export: every link of an exported set leads to a file and an anchor that
// exist, title text cannot become markup, and tables, pictures and popups come out as such.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "bookmarks/core/db_disp_list.h"
#include "builder/title_set_builder.h"
#include "builder/title_source.h"
#include "export/html_export.h"
#include "support/run_cli.h"
#include "support/temp_dir.h"

namespace tb::exporter {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

std::set<std::string> Matches(const std::string& text, const std::regex& re, int group = 1) {
  std::set<std::string> out;
  for (std::sregex_iterator it(text.begin(), text.end(), re), end; it != end; ++it) out.insert((*it)[group]);
  return out;
}

// Checks every href, src and usemap of every page in `out` and returns how many it followed.
size_t CheckLinks(const fs::path& out) {
  const std::regex attr("(href|src|usemap)=\"([^\"]*)\""), id("\\bid=\"([^\"]*)\""), name("<map name=\"([^\"]*)\"");
  const std::regex fileName(
      "t[0-9]+\\.html|p[0-9]+\\.png|index\\.html|topics\\.html|search\\.html|search(-data)?\\.js|style\\.css");
  std::map<std::string, std::set<std::string>> ids;  // by page
  std::vector<fs::path> pages;
  for (const auto& e : fs::directory_iterator(out)) {
    const std::string n = e.path().filename().string();
    EXPECT_TRUE(e.is_regular_file()) << n;
    EXPECT_TRUE(std::regex_match(n, fileName)) << "unexpected file " << n;
    if (e.path().extension() == ".html") {
      pages.push_back(e.path());
      ids[n] = Matches(Read(e.path()), id);
    }
  }
  EXPECT_TRUE(ids.count("index.html"));
  EXPECT_TRUE(ids.count("topics.html"));
  size_t followed = 0;
  for (const fs::path& page : pages) {
    const std::string text = Read(page), self = page.filename().string();
    const std::set<std::string> maps = Matches(text, name);
    for (std::sregex_iterator it(text.begin(), text.end(), attr), end; it != end; ++it) {
      const std::string kind = (*it)[1], link = (*it)[2];
      SCOPED_TRACE(self + ": " + kind + "=\"" + link + "\"");
      ++followed;
      const size_t hash = link.find('#');
      const std::string file = link.substr(0, hash), anchor = hash == std::string::npos ? "" : link.substr(hash + 1);
      if (kind == "usemap") {
        EXPECT_TRUE(file.empty() && maps.count(anchor));
        continue;
      }
      if (!file.empty()) {
        // Plain names in the output folder only: no scheme, no folder, nothing from a network.
        if (!std::regex_match(file, fileName) || !fs::is_regular_file(out / file)) {
          ADD_FAILURE() << "no such file in the output folder";
          continue;
        }
      }
      if (!anchor.empty()) {
        const std::string target = file.empty() ? self : file;
        EXPECT_TRUE(ids[target].count(anchor)) << "no id " << anchor << " in " << target;
      }
    }
  }
  return followed;
}

fs::path TitleFileIn(const fs::path& dir) {
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".M14") return e.path();
  return {};
}

TEST(Export, EveryLinkOfTheGoldenSetsLeadsToAFileAndAnchorThatExist) {
  for (const char* set : {"letters1", "letters2"}) {
    SCOPED_TRACE(set);
    const fs::path dir = fs::path(TOMEBOX_GOLDEN_DIR) / set;
    tb::testing::TempDir out;
    ExportSummary summary;
    std::string error;
    ASSERT_TRUE(ExportTitleSet(TitleFileIn(dir), dir, out.path() / "site", &summary, &error)) << error;
    EXPECT_EQ(summary.pages, std::string(set) == "letters1" ? 21u : 51u);
    EXPECT_TRUE(summary.warnings.empty()) << summary.warnings.front();
    // Each topic page has four browse links and its own links; the contents topic a jump per topic.
    EXPECT_GT(CheckLinks(out.path() / "site"), summary.pages * 5);
    const std::string contents = Read(out.path() / "site" / "t0.html");
    for (size_t n = 1; n < summary.pages; ++n)
      EXPECT_NE(contents.find("<a class=\"jump\" href=\"t" + std::to_string(n) + ".html\">"), std::string::npos) << n;
  }
}

// Contents items lead to the place they name: a context string of a place inside a topic (a
// page anchor) and a stored address give the anchor of that record on the topic's page.
TEST(Export, ContentsItemsLeadToTheirPlaceInsideATopic) {
  tb::testing::TempDir dir;
  const fs::path golden = fs::path(TOMEBOX_GOLDEN_DIR) / "letters1";
  fs::copy_file(golden / "LETTERS1.M14", dir.path() / "LETTERS1.M14");
  {
    app::CDBDispList db("contents.lkt", dir.path());
    ASSERT_TRUE(db.CreateDB("LETTERS1.M14"));
    const struct {
      const char *id, *kind, *context;
      uint32_t address, topic;
    } items[] = {{"0001", "B", "VOL1_pn_2", 0, 0},      // record 3540 of topic 1
                 {"0002", "B", "VOL1_tp_2", 0, 0},      // the start of topic 2
                 {"0003", "B", "VOL1_tp_1", 3540, 0},   // topic 1, a stored position
                 {"0004", "T", "", 0, 3},
                 {"0005", "B", "NO_SUCH_PLACE", 0, 0}};
    for (const auto& it : items) {
      db.ClearRecord();
      db.record().id = it.id;
      db.record().kind = it.kind;
      db.record().context = it.context;
      db.record().address = it.address;
      db.record().topicNo = it.topic;
      db.record().label = std::string("item ") + it.id;
      db.WriteRecord();
    }
    ASSERT_TRUE(db.CloseDB(true));
  }
  ExportSummary summary;
  std::string error;
  ASSERT_TRUE(ExportTitleSet(dir.path() / "LETTERS1.M14", dir.path(), dir.path() / "site", &summary, &error)) << error;
  CheckLinks(dir.path() / "site");
  const std::string index = Read(dir.path() / "site" / "index.html");
  EXPECT_NE(index.find("<a href=\"t1.html#r3540\">item 0001</a>"), std::string::npos) << index;
  EXPECT_NE(index.find("<a href=\"t2.html\">item 0002</a>"), std::string::npos);
  EXPECT_NE(index.find("<a href=\"t1.html#r3540\">item 0003</a>"), std::string::npos);
  EXPECT_NE(index.find("<a href=\"t3.html\">item 0004</a>"), std::string::npos);
  EXPECT_NE(index.find("<span class=\"broken\">item 0005</span>"), std::string::npos);
}

TEST(Export, CommandExportsTheSampleWithWorkingLinks) {
  const fs::path sample = fs::path(TOMEBOX_BINARY_DIR) / "samples" / "letters";
  ASSERT_TRUE(fs::exists(sample / "LETTERS.M14"));
  tb::testing::TempDir out;
  const auto run = tb::test::RunCli("export '" + sample.string() + "' '" + (out.path() / "site").string() + "' --json");
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("\"pages\": 21"), std::string::npos) << run.out;
  EXPECT_GT(CheckLinks(out.path() / "site"), 200u);
  // The sample's tables and popups: the note of a popup is on the page that uses it.
  const std::string t3 = Read(out.path() / "site" / "t3.html");
  EXPECT_NE(t3.find("<table class=\"tb\">"), std::string::npos);
  EXPECT_NE(t3.find("Flour, in casks"), std::string::npos);

  const auto missing = tb::test::RunCli("export '" + out.path().string() + "' '" + (out.path() / "x").string() + "'");
  EXPECT_NE(missing.status, 0);
  EXPECT_NE(missing.out.find("no title file"), std::string::npos) << missing.out;
}

// The showcase fixture: a table, a picture with a jump and a popup region, popups in text, a
// jump to a context that does not exist, and titles and texts that look like markup.
class Showcase : public ::testing::Test {
 protected:
  void SetUp() override {
    builder::TitleSetBuilder b("SHOWCASE.M14");
    const Status read = builder::ReadTitleSourceFile(fs::path(TOMEBOX_SOURCE_DIR) / "tests" / "fixtures" / "export" / "showcase.tbs", b);
    ASSERT_TRUE(read.ok()) << read.where;
    ASSERT_TRUE(b.build(dir_.path() / "set").ok());
    std::string error;
    ASSERT_TRUE(ExportTitleSet(dir_.path() / "set" / b.titleFileName(), dir_.path() / "set", site(), &summary_,
                               &error))
        << error;
  }
  fs::path site() const { return dir_.path() / "site"; }
  std::string Page(const std::string& name) const { return Read(site() / name); }

  tb::testing::TempDir dir_;
  ExportSummary summary_;
};

TEST_F(Showcase, LinksResolveAndNoTitleTextBecomesMarkup) {
  EXPECT_EQ(summary_.pages, 5u);
  EXPECT_GT(CheckLinks(site()), 30u);
  for (const auto& e : fs::directory_iterator(site())) {
    // The search page and its script are fixed texts with no title data in them.
    const std::string n = e.path().filename().string();
    if (e.path().extension() == ".png" || n == "search.js" || n == "search.html") continue;
    const std::string text = Read(e.path());
    SCOPED_TRACE(e.path().filename().string());
    for (const char* raw : {"<script", "<img src=x", "onerror=\"", "<i>", "<b>", "<maps>", "<chart>"})
      EXPECT_EQ(text.find(raw), std::string::npos) << raw;
  }
  const std::string ferry = Page("t4.html");
  EXPECT_NE(ferry.find("<title>Note: &lt;script&gt;alert(&#39;ferry&#39;)&lt;/script&gt;</title>"), std::string::npos);
  EXPECT_NE(ferry.find("&lt;img src=x onerror=&quot;alert(1)&quot;&gt; &amp; &lt;/details&gt;&lt;/main&gt; and an "
                       "ampersand &amp;amp; as written"),
            std::string::npos);
  const std::string index = Page("index.html");
  EXPECT_NE(index.find("<title>Export showcase &lt;b&gt;bold?&lt;/b&gt; &amp; &quot;quoted&quot;</title>"),
            std::string::npos);
  EXPECT_NE(index.find("<span class=\"folder\">Places &lt;i&gt;and&lt;/i&gt; maps</span>"), std::string::npos);
  EXPECT_NE(index.find("<a href=\"t4.html\">The ferry &lt;script&gt;x()&lt;/script&gt;</a>"), std::string::npos);
  EXPECT_NE(Page("topics.html").find("<h2>Places &amp; &lt;maps&gt;</h2>"), std::string::npos);
  // The search data holds title text only as escaped JavaScript strings.
  const std::string data = Read(site() / "search-data.js");
  EXPECT_NE(data.find("{\"n\":4,\"title\":\"Note: \\u003cscript\\u003ealert('ferry')\\u003c/script\\u003e\",\"text\":\"A "
                      "ferry note with markup in it: \\u003cimg src=x onerror=\\\"alert(1)\\\"\\u003e \\u0026 "),
            std::string::npos)
      << data;
  // Windows-1252 text arrives as UTF-8.
  EXPECT_NE(Page("t3.html").find("caf\xC3\xA9 and all"), std::string::npos);
}

TEST_F(Showcase, TablePicturePopupsAndBrowseLinks) {
  const std::string chart = Page("t1.html");
  // The table: each source row is a table record of its own, exported as a table of one row
  // with the same columns; the row format's alignment on its cells.
  const size_t table = chart.find("<table class=\"tb\">"), tableEnd = chart.rfind("</table>");
  ASSERT_NE(table, std::string::npos);
  const std::string rows = chart.substr(table, tableEnd - table);
  size_t count = 0;
  for (size_t at = rows.find("<tr>"); at != std::string::npos; at = rows.find("<tr>", at + 1)) ++count;
  EXPECT_EQ(count, 3u);
  EXPECT_NE(rows.find("<col style=\"width:40.00%\"><col style=\"width:30.00%\">"), std::string::npos);
  EXPECT_NE(rows.find("<div class=\"p\" style=\"text-align:right;\"><span class=\"f0\">Upper falls</span>"),
            std::string::npos);

  // The picture, its regions as an image map: a jump to the fort's page, a popup to a note.
#ifdef TOMEBOX_EXPORT_NO_PNG
  GTEST_SKIP() << "this build writes no PNG files";
#endif
  EXPECT_EQ(summary_.pictures, 1u);
  const std::string png = Read(site() / "p7.png");
  EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1A\n");
  EXPECT_NE(chart.find("<img src=\"p7.png\" width=\"160\" height=\"100\" alt=\"\" usemap=\"#m1\">"), std::string::npos);
  EXPECT_NE(chart.find("<area shape=\"rect\" coords=\"30,20,50,40\" href=\"t2.html\""), std::string::npos);
  EXPECT_NE(chart.find("<area shape=\"rect\" coords=\"110,62,130,82\" href=\"#n1\""), std::string::npos);
  EXPECT_NE(chart.find("<details><summary>Note: &lt;script&gt;"), std::string::npos);
  EXPECT_LT(chart.find("<details><summary>Note: &lt;script&gt;"), chart.find("<div class=\"note\" id=\"n1\">"));
  // A popup in the text: a note that holds the target topic's text.
  EXPECT_NE(chart.find("<a class=\"popup\" href=\"#n2\"><span class=\"f0\">fort</span></a>"), std::string::npos);
  const size_t note = chart.find("<div class=\"note\" id=\"n2\">");
  ASSERT_NE(note, std::string::npos);
  EXPECT_NE(chart.find("The fort stands on the north bank", note), std::string::npos);
  // A jump whose context is not in the title is no link.
  EXPECT_NE(chart.find("<span class=\"broken\"><span class=\"f0\">a page that is not there</span></span>"),
            std::string::npos);

  // Browse links follow the title's browse sequence; its ends have none.
  const std::string first = Page("t0.html"), last = Page("t4.html");
  EXPECT_NE(first.find("<span class=\"off\">&lt;&lt; Previous</span><a rel=\"next\" href=\"t1.html\">"),
            std::string::npos);
  EXPECT_NE(last.find("<a rel=\"prev\" href=\"t3.html\">&lt;&lt; Previous</a><span class=\"off\">Next"),
            std::string::npos);
  // Contents: folders nest, a group item lists its topics.
  const std::string index = Page("index.html");
  const size_t folder = index.find("Places &lt;i&gt;and&lt;/i&gt; maps"), group = index.find("All places");
  ASSERT_LT(folder, group);
  EXPECT_LT(index.find("<a href=\"t1.html\">The river chart</a>"), group);
  EXPECT_NE(index.find("<li><a href=\"t2.html\">The fort</a></li>", group), std::string::npos);
}

TEST(Export, HtmlTextConvertsAndEscapes) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"<a href=\"x\">'&'</a>", "&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;"},
      {"caf\xE9 \x80 \x93", "caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\x9C"},
      {"a\tb\x01\x1F\x7F\x81\x9D" "c", "a\tbc"},  // controls and undefined bytes dropped
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(HtmlText(c.in), c.out) << c.in;
}

TEST(Export, UnwritableOutputFolderFails) {
  tb::testing::TempDir dir;
  std::ofstream(dir.path() / "file") << "x";
  const fs::path set = fs::path(TOMEBOX_GOLDEN_DIR) / "letters1";
  ExportSummary summary;
  std::string error;
  EXPECT_FALSE(ExportTitleSet(TitleFileIn(set), set, dir.path() / "file", &summary, &error));
  EXPECT_NE(error.find("cannot make the folder"), std::string::npos) << error;
  EXPECT_FALSE(ExportTitleSet(dir.path() / "NONE.M14", set, dir.path() / "out", &summary, &error));
  EXPECT_NE(error.find("cannot open title"), std::string::npos) << error;
}

}  // namespace
}  // namespace tb::exporter
