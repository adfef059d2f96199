// Whole titles from the builder's writers ("|SYSTEM", "|TOPIC", "|Phrases", "|CONTEXT",
// "|TTLBTREE") read back through an open Title.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "builder/context_writer.h"
#include "builder/system_writer.h"
#include "builder/title_file_writer.h"
#include "builder/title_set_builder.h"
#include "builder/topic_set_step.h"
#include "container/btree.h"
#include "title/context_hash.h"
#include "title/title_state.h"
#include "title/topic_errors.h"
#include "title/topic_title.h"
#include "title/topic_walk.h"
#include "topic_fixture.h"

namespace tb {
namespace {

namespace fsys = std::filesystem;

// Builds topics in memory, writes them to a real title file, opens that file and compares what the
// reader returns with the in-memory layout. The fixture gives a test its own directory and owns
// the open title: a test stores the opened handle in title_, so TearDown closes it even when an
// ASSERT leaves the test early. One test goes through TitleSetBuilder instead of Write, and the
// collision test at the end needs no file at all.
class TitleRoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests that run at the same time out of each other's
    // directories.
    dir_ = fsys::temp_directory_path() /
           ("tomebox_topics_" + std::to_string(::getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fsys::create_directories(dir_);
  }
  void TearDown() override {
    if (title_) TitleClose(title_);
    fsys::remove_all(dir_);
  }

  // Writes a title from built topics; `phrases` replaces the "|Phrases" bytes when given.
  fsys::path Write(const testing::BuiltTopics& b, bool compressed, const std::vector<builder::ContextAnchor>& anchors,
                   const std::vector<uint8_t>* phrases = nullptr) {
    // Sets only the flag in "|SYSTEM"; the topic bytes were laid out earlier by BuildTopics, so
    // `compressed` must match the value given there or the reader would treat the blocks wrongly.
    builder::SystemWriter sys;
    sys.setCompressed(compressed);
    sys.addU32(3, b.file.topics[0].topicAddress);
    sys.addU32(11, uint32_t(b.file.topics.size()));
    builder::TitleFileWriter w;
    w.addSubfile("|SYSTEM", *sys.write());
    w.addSubfile("|TOPIC", b.file.bytes);
    // The caller's bytes win even when the build has no phrases. With neither, no "|Phrases" is
    // added, which is a case of its own for the reader.
    if (phrases) w.addSubfile("|Phrases", *phrases);
    else if (!b.phraseBytes.empty()) w.addSubfile("|Phrases", b.phraseBytes);
    auto contexts = builder::ContextBtreeEntries(b.file, anchors);
    EXPECT_TRUE(contexts.ok()) << contexts.status().where;
    w.addBtree("|CONTEXT", builder::ContextBtreeSpec(128), *contexts);
    w.addBtree("|TTLBTREE", builder::TitleBtreeSpec(256), builder::TitleBtreeEntries(b.file));
    // The name is the same on each call, so a test that writes twice closes the first title before
    // the second write.
    const fsys::path path = dir_ / "ROUND.M14";
    Status s = w.write(path);
    EXPECT_TRUE(s.ok()) << s.where;
    return path;
  }

  fsys::path dir_;
  Title* title_ = nullptr;
};

TEST_F(TitleRoundTrip, EveryWriterReadsBack) {
  auto b = testing::BuildTopics(testing::LetterTopics(30), true, true);
  // A count above 3 makes offset 3 a position inside the record, so the anchor below lands past
  // the record's start but not in the next one.
  const builder::BuiltRecord& anchorRecord =
      *std::find_if(b->file.records.begin() + 17, b->file.records.end(), [](auto& r) { return r.count > 3; });
  const fsys::path path = Write(*b, true, {{"VOL1_pn_12", anchorRecord.topicAddress + 3}});
  auto opened = OpenTitle(path.string());
  ASSERT_TRUE(opened.ok()) << opened.status().where;
  title_ = *opened;

  auto topics = ListTopics(*TitleTopicStore(title_));
  ASSERT_TRUE(topics.ok());
  ASSERT_EQ(topics->size(), b->file.topics.size());
  for (size_t i = 0; i < topics->size(); ++i) {
    const auto& got = (*topics)[i];
    const auto& want = b->file.topics[i];
    EXPECT_EQ(got.number, i);
    EXPECT_EQ(got.topicAddress, want.topicAddress);
    EXPECT_EQ(got.title, want.title);
    EXPECT_EQ(got.context, want.context);
    // A topic is reported at its non-scrolling record when it has one, otherwise at its scrolling
    // record.
    EXPECT_EQ(got.recordAddress, want.nonScrolling != kNoAddress ? want.nonScrolling : want.scrolling);
    if (!want.context.empty()) {
      EXPECT_EQ(LookupContext(title_, ContextHash(want.context)), want.topicAddress);
    }
  }
  // The anchor resolves into the record it names.
  const TopicAddress anchor = LookupContext(title_, ContextHash("vol1_PN_12"));
  // The hash ignores case, so the differently written name finds the anchor; the pair is the
  // record's address and the offset 3 added above.
  EXPECT_EQ(AddressToRecord(title_, anchor), std::make_pair(anchorRecord.address, 3u));
  EXPECT_EQ(LookupContext(title_, ContextHash("VOL9_tp_1")), kNoAddress);

  // "|TTLBTREE": the title of each topic under its TopicAddress.
  fs::BtreePtr titles(fs::BtOpen(title_->container.get(), "|TTLBTREE", fs::SF_READ_ONLY));
  ASSERT_TRUE(titles);
  for (const auto& t : b->file.topics) {
    std::vector<uint8_t> record;
    fs::BtPosition pos;
    ASSERT_EQ(fs::BtLookup(titles.get(), fs::BtKeyFromLong(int32_t(t.topicAddress)), &pos, &record), fs::FS_OK);
    // The stored title includes its terminating zero, so the record is one byte longer than the
    // title.
    EXPECT_EQ(std::string(record.begin(), record.end()), t.title + '\0');
  }
  // The contents topic by its system record.
  auto contents = ContentsTopicAddress(title_);
  ASSERT_TRUE(contents);
  EXPECT_EQ(AddressToRecord(title_, *contents).first, b->file.topics[0].nonScrolling);
}

TEST_F(TitleRoundTrip, PhraseTableDecidesWhetherTheTitleOpens) {
  auto b = testing::BuildTopics(testing::LetterTopics(4), false, false);
  // Without "|Phrases" the title opens and text is as stored.
  auto opened = OpenTitle(Write(*b, false, {}).string());
  ASSERT_TRUE(opened.ok()) << opened.status().where;
  title_ = *opened;
  auto fc = LoadFcObject(title_, b->file.records[1].address);
  ASSERT_TRUE(fc.ok());
  EXPECT_EQ(std::string(fc->text().begin(), fc->text().end()), b->file.records[1].text);
  // TearDown closes whatever title_ still holds, so the pointer is cleared right after this close
  // to prevent a second one.
  TitleClose(title_);
  title_ = nullptr;
  // A damaged one makes the open fail.
  const std::vector<uint8_t> damaged = {0x00, 0x09, 0x01, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                        0,    0,    0,    0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  auto refused = OpenTitle(Write(*b, false, {}, &damaged).string());
  EXPECT_EQ(refused.code(), TITLE_ERR_BAD_TITLE);
}

TEST_F(TitleRoundTrip, TitleSetBuilderTakesTheTopicFiles) {
  auto set = builder::PhraseSet::make(testing::FixturePhrases());
  ASSERT_TRUE(set.ok());
  builder::TitleSetBuilder title("SET.M14");
  builder::TopicSetOptions options;
  options.file.compressed = true;
  // The options keep a plain pointer, so `set` has to outlive the calls that use them.
  options.file.phrases = &*set;
  builder::TopicFile built;
  ASSERT_TRUE(builder::AddTopicFiles(title, testing::LetterTopics(8), options, &built).ok());
  ASSERT_TRUE(title.build(dir_).ok());

  auto opened = OpenTitle((dir_ / "SET.M14").string());
  ASSERT_TRUE(opened.ok()) << opened.status().where;
  title_ = *opened;
  EXPECT_TRUE(title_->compressed);
  // The test sets no count itself; the 8 comes from the topics handed to AddTopicFiles.
  EXPECT_EQ(title_->topicCount, 8u);
  for (const auto& t : built.topics) {
    TopicInfo info;
    // FindTopic takes the address of the topic's header record, while LookupContext below answers
    // with a TopicAddress; the two are not interchangeable.
    ASSERT_TRUE(FindTopic(title_, t.header, &info).ok());
    EXPECT_EQ(info.title, t.title);
    if (!t.context.empty()) {
      EXPECT_EQ(LookupContext(title_, ContextHash(t.context)), t.topicAddress);
    }
  }
}

TEST(ContextWriter, CollidingHashesAreRefused) {
  builder::TopicFile f;
  f.topics.resize(2);
  f.topics[0].context = "A";
  f.topics[0].topicAddress = 0;
  f.topics[1].context = "a";  // same hash, another place
  f.topics[1].topicAddress = 100;
  EXPECT_EQ(builder::ContextBtreeEntries(f).code(), TITLE_ERR_BAD_ARGUMENT);
  // Equal hashes are refused only when they lead to different places; with both topics at 0 the
  // same pair is accepted.
  f.topics[1].topicAddress = 0;
  EXPECT_TRUE(builder::ContextBtreeEntries(f).ok());
}

}  // namespace
}  // namespace tb
