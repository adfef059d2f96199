// Compiled with the engine's public headers alone on its include path: if the interface needs
// an internal header, or the program needs the internals to link, this stops building.

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "tomebox/handles.h"
#include "tomebox/search.h"
#include "tomebox/title.h"

namespace tb {
namespace {

const std::string kLetters1 = std::string(TOMEBOX_GOLDEN_DIR) + "/letters1/LETTERS1.M14";

TEST(PublicDoor, OpensAQueriesAndHighlightsThroughOwningHandles) {
  TitleOpenFailure why{99, "stale"};
  TitlePtr title(TitleOpenWithReason(kLetters1, &why));
  ASSERT_TRUE(title) << why.reason;
  EXPECT_EQ(why.code, 0);
  EXPECT_TRUE(why.reason.empty());

  // The golden set's own reading: "harbour" is in topics 2, 8, 11, 14, 18 and 20, and topic 2
  // holds it once, seven characters at TopicAddress 33362.
  fts::HitListHandle* hits = nullptr;
  QueryError error;
  TopicListPtr found(QueryRun(title.get(), QUERY_TOPIC_ORDER, "harbour", nullptr, 8, &hits, &error));
  ASSERT_TRUE(found) << error.code;
  EXPECT_EQ(error.code, 0);
  ASSERT_EQ(TopicListCount(found.get()), 6);
  EXPECT_EQ(TopicListItem(found.get(), 0), 2);
  EXPECT_EQ(TopicListItem(found.get(), 5), 20);

  HighlightListPtr marks(HitsOfTopic(hits, 2));
  ASSERT_TRUE(marks);
  ASSERT_EQ(HighlightCount(marks.get()), 1u);
  EXPECT_EQ(marks->entries[0].address, 33362u);
  EXPECT_EQ(marks->entries[0].length, 7);

  // A second reference is the same title; each handle drops its own.
  TitlePtr again(TitleOpen(kLetters1));
  EXPECT_EQ(again.get(), title.get());
  again.reset();
  EXPECT_TRUE(TitleIsValid(title.get()));
  Title* raw = title.get();
  found.reset();
  title.reset();
  EXPECT_FALSE(TitleIsValid(raw));
}

TEST(PublicDoor, AFailedOpenSaysWhy) {
  TitleOpenFailure why;
  TitlePtr title(TitleOpenWithReason(std::string(TOMEBOX_GOLDEN_DIR) + "/NO_SUCH_TITLE", &why));
  EXPECT_FALSE(title);
  EXPECT_EQ(why.code, 3);  // the container's "not found"
  EXPECT_FALSE(why.reason.empty());
}

}  // namespace
}  // namespace tb
