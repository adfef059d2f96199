// Printing laid-out items on a recording printer: breaks between lines, selections, the
// horizontal remainder and page failures.

#include <gtest/gtest.h>

#include "layout/print.h"
#include "layout_fixture.h"

namespace tb::layout {
namespace {

using builder::TextObject;
using testing::AsRaw;
using testing::MakeFc;

// Lines of font 0 are 18 px apart on the reference device.
class PrintTest : public ::testing::Test {
 protected:
  PrintTest() : device_({400, 100}, true), fonts_(testing::TestFonts()), ctx_(device_, &fonts_, {.width = 400}),
                view_(ctx_) {}

  // One FC per line text, stacked.
  void LayOut(const std::vector<std::string>& lines) {
    int y = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
      const int index = LayOutFC(ctx_, MakeFc(AsRaw(TextObject().font(0).addText(lines[i]).paraEnd().end()),
                                              RecordAddress(100 * (i + 1))),
                                 false, false);
      ASSERT_GE(index, 0);
      ctx_.item(index)->y = y;
      y += ctx_.item(index)->height;
    }
  }
  // Text calls per page: the log between page starts.
  std::vector<std::vector<std::string>> Pages() const {
    std::vector<std::vector<std::string>> pages;
    for (const std::string& line : device_.log()) {
      if (line == "startpage") pages.emplace_back();
      else if (line.starts_with("text") && !pages.empty()) pages.back().push_back(line);
    }
    return pages;
  }

  platform::RecordingDevice device_;
  FontTable fonts_;
  LayoutContext ctx_;
  TopicView view_;
};

TEST_F(PrintTest, PagesBreakBetweenLinesNeverThroughOne) {
  // Eight lines of 18 px on pages of 100 px: a line straddles 100, so each page holds 5 lines,
  // the second page the last 3; its page is left open below them.
  LayOut({"l1", "l2", "l3", "l4", "l5", "l6", "l7", "l8"});
  ASSERT_TRUE(device_.startDocument("t"));
  PrintJob job{.page = {0, 0, 400, 100}, .output = {0, 0, 400, 100}};
  ASSERT_EQ(PrintItems(ctx_, view_, job), 0);
  const auto pages = Pages();
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].size(), 5u);
  EXPECT_EQ(pages[1].size(), 3u);
  EXPECT_NE(pages[1][0].find("l6"), std::string::npos);
  EXPECT_NE(pages[1][0].find(",0"), std::string::npos) << pages[1][0] << ": the sixth line starts the page";
  EXPECT_EQ(device_.logLines("endpage").size(), 1u);
  EXPECT_EQ(job.output.top, 3 * 18);
  EXPECT_EQ(job.hpos, 0);
}

TEST_F(PrintTest, ASelectionPrintsOnlyItsCharactersAtTheirPlaces) {
  LayOut({"abcdef", "ghijkl", "mnopqr"});
  ASSERT_TRUE(device_.startDocument("t"));
  PrintJob job{.page = {0, 0, 400, 100}, .output = {0, 0, 400, 100}};
  job.selection = CopySelection{{200, 4}, {100, 3}};  // from "cdef" to "ghi", given backwards
  ASSERT_EQ(PrintItems(ctx_, view_, job), 0);
  const auto pages = Pages();
  ASSERT_EQ(pages.size(), 1u);
  ASSERT_EQ(pages[0].size(), 2u);
  EXPECT_NE(pages[0][0].find("cdef"), std::string::npos) << pages[0][0];
  EXPECT_EQ(pages[0][0].find("ab"), std::string::npos) << pages[0][0];
  EXPECT_NE(pages[0][0].find("16,0"), std::string::npos) << pages[0][0] << ": moved past \"ab\"";
  EXPECT_NE(pages[0][1].find("\"ghi\""), std::string::npos) << pages[0][1];
  EXPECT_EQ(job.output.top, 2 * 18);
}

TEST_F(PrintTest, TextPastTheRightEdgeLeavesTheNextPositionAndFailedPagesFail) {
  // "aaaaaaa" (56 px), a tab to 96, then "bbbbbbbbbb" (80 px) reaching past a 100-px page.
  const int index = LayOutFC(ctx_, MakeFc(AsRaw(TextObject().font(0).addText("aaaaaaa").tab().addText("bbbbbbbbbb")
                                                     .paraEnd().end())),
                             false, false);
  ASSERT_GE(index, 0);
  ASSERT_TRUE(device_.startDocument("t"));
  PrintJob job{.page = {0, 0, 100, 100}, .output = {0, 0, 100, 100}};
  ASSERT_EQ(PrintItems(ctx_, view_, job), 0);
  EXPECT_EQ(job.hpos, 96);
  // The caller ends the open page; the second pass prints the remainder at the left edge.
  ASSERT_TRUE(device_.endPage());
  device_.clearLog();
  job.output = job.page;
  ASSERT_EQ(PrintItems(ctx_, view_, job), 0);
  const auto texts = device_.logLines("text");
  ASSERT_EQ(texts.size(), 1u) << "the first frame now lies left of the page";
  EXPECT_NE(texts[0].find("0,0"), std::string::npos) << texts[0];
  EXPECT_NE(texts[0].find("bbbbbbbbbb"), std::string::npos) << texts[0];
  EXPECT_EQ(job.hpos, 0);
  // A page that cannot begin fails the print.
  device_.failPages(true);
  PrintJob failing{.page = {0, 0, 400, 100}, .output = {0, 0, 400, 100}};
  EXPECT_EQ(PrintItems(ctx_, view_, failing), PRINT_ERR_PAGE);
}

}  // namespace
}  // namespace tb::layout
