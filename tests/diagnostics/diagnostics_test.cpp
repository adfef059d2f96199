// The diagnostic views refuse what they cannot read with the engine's codes and never crash on
// a missing or closed title; what they read is held against the golden sets by the CLI checks.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "platform/recording_device.h"
#include "tomebox/diagnostics.h"
#include "tomebox/handles.h"

namespace tb::diag {
namespace {

const std::string kLetters1 = std::string(TOMEBOX_GOLDEN_DIR) + "/letters1/LETTERS1.M14";

TEST(Diagnostics, EveryTitleViewRefusesAMissingOrClosedTitle) {
  Title* closed = TitleOpen(kLetters1);
  ASSERT_NE(closed, nullptr);
  // The pointer is kept after the close on purpose: the views below must recognise a closed title
  // by its handle and refuse it just as they refuse null.
  TitleClose(closed);
  platform::RecordingDevice device;
  for (Title* title : {static_cast<Title*>(nullptr), closed}) {
    DiagFailure failure;
    // Starts at 0 in each round, so the code checked after TitleFonts was set by that call and not
    // left over from the null title.
    uint16_t code = 0;
    std::string message;
    EXPECT_FALSE(TitleSystem(title));
    EXPECT_FALSE(ListTitleTopics(title, &failure));
    EXPECT_FALSE(TopicRecords(title, 0, &failure));
    EXPECT_FALSE(TitleFonts(title, &code));
    EXPECT_EQ(code, TITLE_ERR_BAD_ARGUMENT);
    EXPECT_FALSE(ResolveTitleFont(title, 0));
    EXPECT_FALSE(LayOutRecordsAlone(title, device, {}, {}, [](const TopicLayoutView&) {}, &failure));
    EXPECT_FALSE(TopicRtfDocument(title, TopicSummary{}, &failure));
    EXPECT_FALSE(FtsTablesOfTitle(title, &message));
    EXPECT_FALSE(DecodeTitlePicture(title, 1, device, nullptr, &message));
  }
}

TEST(Diagnostics, InternalFilesReadWholeAndMissingOnesAreNotFound) {
  uint16_t code = 0;
  EXPECT_FALSE(TitleContainerOpen(std::string(TOMEBOX_GOLDEN_DIR) + "/README.md", &code));
  // The code was 0 before the call, so a nonzero value shows that the refused open reported a
  // reason as well as returning nothing.
  EXPECT_NE(code, 0);

  TitleContainerPtr c = TitleContainerOpen(kLetters1, &code);
  ASSERT_TRUE(c) << code;
  std::vector<std::string> names;
  ASSERT_TRUE(TitleContainerList(c.get(), &names, &code));
  EXPECT_NE(std::find(names.begin(), names.end(), "|SYSTEM"), names.end());

  InternalFilePtr f = InternalFileOpen(c.get(), "|SYSTEM", &code);
  ASSERT_TRUE(f);
  // Ten bytes of slack show that the read is limited by the file and not by the buffer. The first
  // read returns the whole size, the second starts at the end and returns 0, and the tell after
  // both still equals the size.
  std::vector<char> bytes(size_t(InternalFileSize(f.get())) + 10);
  EXPECT_EQ(InternalFileRead(f.get(), bytes.data(), int32_t(bytes.size()), &code), InternalFileSize(f.get()));
  EXPECT_EQ(InternalFileRead(f.get(), bytes.data(), int32_t(bytes.size()), &code), 0);
  EXPECT_EQ(InternalFileTell(f.get()), InternalFileSize(f.get()));

  EXPECT_FALSE(InternalFileOpen(c.get(), "|NO SUCH FILE", &code));
  EXPECT_EQ(code, CONTAINER_ERR_NOT_FOUND);
}

TEST(Diagnostics, TopicRecordsTellAMissingTopicFromADamagedOne) {
  TitlePtr title(TitleOpen(kLetters1));
  ASSERT_TRUE(title);
  DiagFailure failure;
  auto topics = ListTitleTopics(title.get(), &failure);
  ASSERT_TRUE(topics) << failure.where;
  ASSERT_FALSE(topics->empty());
  // Regions of every topic join up: the non-scrolling one ends where the scrolling one starts.
  for (const TopicSummary& t : *topics) {
    // A topic without a scrolling region has no second address to compare.
    if (t.scrolling != kNoAddress) {
      EXPECT_EQ(t.nonScrollingEnd, t.scrolling) << t.number;
    }
  }

  // A reference into topics, which has to outlive the uses of first below.
  const TopicSummary& first = topics->front();
  bool noTopic = true;
  auto records = TopicRecords(title.get(), first.recordAddress, &failure, &noTopic);
  ASSERT_TRUE(records) << failure.where;
  EXPECT_FALSE(noTopic);
  EXPECT_EQ(records->number, first.number);
  ASSERT_FALSE(records->records.empty());
  EXPECT_EQ(records->records.front().recordAddress, first.headerAddress);

  // noTopic was just checked to be false, so finding it true afterwards proves that this call set
  // it.
  EXPECT_FALSE(TopicRecords(title.get(), 0x7FFFFFF0u, &failure, &noTopic));
  EXPECT_TRUE(noTopic);
  EXPECT_NE(failure.code, 0);
}

TEST(Diagnostics, BreakingAndParsingWithTheBuiltInTables) {
  std::string message;
  FtsTablesPtr tables = FtsTablesBuiltIn(&message);
  ASSERT_TRUE(tables) << message;
  std::vector<BrokenWord> words;
  // Data types 6 and up have no built-in breaker; out-of-range types are refused alike.
  for (int dataType : {6, FTS_DATA_TYPES, -1}) {
    EXPECT_FALSE(FtsHasBreaker(tables.get(), dataType));
    EXPECT_EQ(FtsBreak(tables.get(), dataType, "word", &words), -1);
  }
  EXPECT_EQ(FtsBreak(tables.get(), 0, "Harbour fleet", &words), 0);
  // Two words, with the second starting behind the seven letters of the first and the space:
  // offset 7 + 1 = 8.
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[1].offset, 8u);

  uint16_t code = 0;
  uint32_t position = 0;
  auto q = FtsParse(tables.get(), "harbour OR fleet", {}, &code, &position);
  ASSERT_TRUE(q) << code;
  // root is an index into nodes; a negative one would turn into a huge subscript in the cast
  // below.
  ASSERT_GE(q->root, 0);
  EXPECT_EQ(q->nodes[size_t(q->root)].kind, QueryTreeNode::Kind::Operator);
  EXPECT_EQ(q->words.size(), 2u);
  // An operator with nothing on its right is a parse error, told by an empty result and a nonzero
  // code.
  EXPECT_FALSE(FtsParse(tables.get(), "harbour AND", {}, &code, &position));
  EXPECT_NE(code, 0);
}

}  // namespace
}  // namespace tb::diag
