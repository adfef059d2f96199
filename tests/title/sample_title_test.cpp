// The bundled sample title set, as the build makes it from samples/letters/letters.tbs: what
// the viewer's start-up needs beside the title, its three volumes, and words found in its
// tables and fields.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "title/group_loader.h"
#include "title/title_state.h"
#include "tomebox/search.h"

namespace tb {
namespace {

const std::filesystem::path kSample = std::filesystem::path(TOMEBOX_BINARY_DIR) / "samples" / "letters";

std::vector<int32_t> Topics(Title* t, const std::string& query) {
  fts::HitListHandle* hits = nullptr;
  QueryError error;
  TopicList* list = QueryRun(t, QUERY_IN_MEMORY, query, nullptr, 8, &hits, &error);
  std::vector<int32_t> out;
  if (!list) return {-int32_t(error.code)};
  for (int32_t i = 0; i < TopicListCount(list); ++i) out.push_back(TopicListItem(list, i));
  std::sort(out.begin(), out.end());
  TopicListFree(list);
  return out;
}

TEST(SampleTitle, ThreeVolumesWithContentsTipsAndIndex) {
  if (!std::filesystem::exists(kSample / "LETTERS.M14"))
    GTEST_SKIP() << "the sample is built by the sample_letters target";
  EXPECT_TRUE(std::filesystem::exists(kSample / "contents.lkt"));
  EXPECT_TRUE(std::filesystem::exists(kSample / "tips.txt"));
  Title* t = TitleOpen((kSample / "LETTERS.M14").string());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->topicCount, 21u);
  EXPECT_TRUE(t->compressed);
  EXPECT_EQ(LoadTitleGroup(t, "VOL1")->topics(), (std::vector<uint32_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(LoadTitleGroup(t, "VOL2")->topics(), (std::vector<uint32_t>{6, 7, 8, 9, 10}));
  EXPECT_EQ(LoadTitleGroup(t, "VOL3")->topics().size(), 10u);
  struct Case {
    const char* query;
    std::vector<int32_t> topics;
  };
  const Case cases[] = {
      {"muskrat", {11}},                                  // a table cell
      {"moth", {3}},                                      // a cell's second paragraph
      {"( vfld 11 \"danvers\" vfld 0 )", {6, 9, 10}},     // signer
      {"(dtype 2 6/1/1825 thru 8/31/1825 dtype 0)", {7, 8, 9}},
      {"\"short weight\"", {3}},
  };
  for (const Case& c : cases) EXPECT_EQ(Topics(t, c.query), c.topics) << c.query;
  TitleClose(t);
}

}  // namespace
}  // namespace tb
