// The tomebox-build source format: a source in, a title set out, and errors that name the line.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "builder/title_source.h"
#include "title/breaker_definition.h"
#include "title/dll_alias.h"
#include "title/font_loader.h"
#include "title/group_loader.h"
#include "title/title_state.h"
#include "title/topic_title.h"
#include "title/topic_walk.h"
#include "title_fixture.h"
#include "tomebox/search.h"

namespace tb {
namespace {

using testing::TempDir;

// Runs source text through ReadTitleSource with a fresh context. The results stay in `b`, so the
// caller still has to call build() to get files; the returned Status covers reading alone. `base`
// is where files named in the source are looked up, and may stay empty for sources that name none.
Status Read(std::string_view text, builder::TitleSetBuilder& b, const std::filesystem::path& base = {}) {
  builder::SourceContext ctx{b, base, {}};
  return builder::ReadTitleSource(text, ctx);
}

TEST(TitleSource, BuildsATitleSet) {
  TempDir dir;
  // The file must exist before Read, since a "file" line whose file cannot be read fails there.
  // Binary mode keeps the bytes exactly as written.
  std::ofstream(dir.path() / "stop.bin", std::ios::binary) << "stop words";
  std::ofstream(dir.path() / "tips.txt", std::ios::binary) << "A tip.\r\n";
  const char* source =
      "# sample\n"
      "title-file HARBOUR.M14\n"
      "text1 Letters of the Harbour Office, caf\xC3\xA9 edition\r\n"
      "  text2 Second line\n"
      "topic-count 0x10\n"
      "contents 32772\n"
      "compressed yes\n"
      "breaker 0 FBreakWords |MVSTOP\n"
      "breaker 2 FBreakDate\n"
      "window main 1\n"
      "dll-alias viewer VIEWER32.DLL\n"
      "record 40 custom text\n"
      "record-hex 41 01 ff\n"
      "group VOL1 1-3,5 \"Volume I. Letters, 1871\"\n"
      "group vol2 6-9 \"Volume II\" kind=1 version=10\n"
      "group VOL3 10,12 \"Volume III\" version=8\n"
      "file |MVSTOP stop.bin aligned\n"
      "companion tips.txt tips.txt\n";
  // The "title-file" line replaces this name, which is why HARBOUR.M14 is opened below.
  builder::TitleSetBuilder b("UNUSED.M14");
  ASSERT_TRUE(Read(source, b, dir.path()).ok());
  // Building into a separate directory means the tips.txt found there is the copy made by the
  // build, not the input written above.
  ASSERT_TRUE(b.build(dir.path() / "out").ok());
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "out" / "tips.txt"));

  Title* t = TitleOpen((dir.path() / "out" / "HARBOUR.M14").string());
  ASSERT_NE(t, nullptr);
  char buf[256];
  TitleGetInfo(t, SYSREC_TEXT_1, sizeof buf, buf);
  // The source is UTF-8, where the accented letter takes two bytes, C3 A9; the title holds the
  // single byte E9. The line's "\r\n" ending has not become part of the text.
  EXPECT_STREQ(buf, "Letters of the Harbour Office, caf\xE9 edition");  // Windows-1252 inside
  TitleGetInfo(t, SYSREC_TEXT_2, sizeof buf, buf);
  EXPECT_STREQ(buf, "Second line");
  // Numbers may be hexadecimal: 0x10 is 16.
  EXPECT_EQ(t->topicCount, 16u);
  EXPECT_TRUE(t->compressed);
  EXPECT_EQ(ContentsTopicAddress(t), 32772u);
  // Records of one type are counted from 0, so index 1 is the second "breaker" line, the date
  // breaker for data type 2.
  auto breaker = ParseBreakerDefinition(t->system.find(SYSREC_BREAKER, 1)->text());
  ASSERT_TRUE(breaker.ok());
  EXPECT_EQ(breaker->kind, BreakerKind::Date);
  EXPECT_EQ(breaker->dataType, 2);
  EXPECT_EQ(ParseDllAlias(t->system.find(SYSREC_DLL_ALIAS)->data)->fileName, "VIEWER32.DLL");
  EXPECT_EQ(t->system.find(40)->text(), "custom text");
  // The record number is decimal, as in the "record" line, but the values after it are hexadecimal
  // bytes.
  EXPECT_EQ(t->system.find(41)->data, (std::vector<uint8_t>{0x01, 0xFF}));
  TitleGetInfo(t, SYSREC_APP_STRING, 0x00010100, buf);
  // The group name is stored in upper case with ".GRP" added, although the source says "vol2".
  EXPECT_STREQ(buf, "VOL2.GRP \"Volume II\"");
  // The list "1-3,5" expands to 1, 2, 3 and 5: ranges include both ends. The kind and version
  // options of the other two groups leave their topic lists as written.
  EXPECT_EQ(LoadTitleGroup(t, "VOL1")->topics(), (std::vector<uint32_t>{1, 2, 3, 5}));
  EXPECT_EQ(LoadTitleGroup(t, "VOL2")->topics(), (std::vector<uint32_t>{6, 7, 8, 9}));
  EXPECT_EQ(LoadTitleGroup(t, "VOL3")->topics(), (std::vector<uint32_t>{10, 12}));
  std::string stop;
  ASSERT_TRUE(fs::SubfileReadAll(t->container.get(), "|MVSTOP", stop));
  EXPECT_EQ(stop, "stop words");
  TitleClose(t);
}

TEST(TitleSource, ErrorsNameTheLine) {
  struct Case {
    const char* source;
    const char* message;
  };
  const Case cases[] = {
      {"text1 x\ntxt2 y\n", "line 2: unknown directive 'txt2'"},
      {"topic-count many\n", "line 1: 'many' is not a number"},
      {"breaker 17 FBreakWords\n", "line 1: breaker: data type must be 0 to 16"},
      {"group VOL1 3-1 \"x\"\n", "line 1: bad topic list item '3-1'"},
      {"group VOL1 1-3 \"x\n", "line 1: unclosed quotation mark"},
      {"group VOL1 1-3 \"x\" kind=3\n", "line 1: group: bad option 'kind=3'"},
      {"\n\nbegin gallery\ntext\n", "line 3: unknown block 'gallery'"},
      {"begin topic T \"t\"\npara a {bold}b\nend\n", "line 2: unknown or misplaced mark '{bold}'"},
      {"begin topic T \"t\"\npara {jump X}a\nend\n", "line 2: {jump} without {/jump}"},
      {"begin topic T \"t\"\ntext a\nend\n",
       "line 2: a topic holds heading, para, aside, table, row, cell, picture and '+' lines, not 'text'"},
      {"begin topic T \"t\"\nheading a\nend\n", "line 1: topic T has no 'para' line"},
      {"index now\n", "line 1: index takes no arguments"},
      {"end\n", "line 1: 'end' without 'begin'"},
      {"compressed maybe\n", "line 1: compressed: say yes or no"},
      {"companion ../evil.txt tips.txt\n", "line 1: companion: the name must be a plain file name"},
      {"file |X missing.bin\n", "line 1: cannot read 'missing.bin'"},
      {"begin topic T \"t\"\npara a {picture 9}\nend\n", "line 2: there is no picture 9 in the source"},
      {"begin topic T \"t\"\npara a {picture up 1}\nend\n",
       "line 2: {picture [left|right] [embedded] N}: N is 0 to 32767"},
      {"begin topic T \"t\"\npara a\npicture 1 wide\nend\n",
       "line 3: picture N [heading] [embedded]: unknown option 'wide'"},
      {"begin topic T \"t\"\npara a\ntable 30% 2%+70%\nend\n",
       "line 3: table: the columns add up to more than the table's width"},
      {"font 1 Arial 10\n", "line 1: font: number the fonts 0, 1, 2 ... in order (this one is 0)"},
      {"font 0 Arial 10 heavy\n", "line 1: font: bad option 'heavy'"},
      {"font 0 Arial 10 colour=red\n", "line 1: font: bad option 'colour=red'"},
      {"font 0 Arial\n", "line 1: font N FACE SIZE [OPTION...]"},
  };
  for (const Case& c : cases) {
    // A fresh builder for each case keeps what one source set up from affecting the next.
    builder::TitleSetBuilder b("X.M14");
    Status s = Read(c.source, b, std::filesystem::temp_directory_path());
    EXPECT_FALSE(s.ok()) << c.source;
    EXPECT_EQ(s.where, c.message) << c.source;
  }
}

// Topic blocks with inline marks become topics, and "index" indexes them as the title's
// breakers break them.
TEST(TitleSource, TopicBlocksAndTheirIndex) {
  TempDir dir;
  const char* source =
      "index\n"  // before the topics: the index is made when the set is built
      "breaker 0 FBreakWords |MVSTOP\n"
      "breaker 2 FBreakDate\n"
      "stop-list |MVSTOP the\n"
      "begin topic CONTENTS \"Contents\"\n"
      "para {jump LETTER}The letter{/jump}\n"
      "end\n"
      "begin topic LETTER \"A letter\"\n"
      "heading Letter of {dtype 2}5/3/1863{dtype 0}, a \"quote\n"
      "para An extra{-}ordinary {{report}, signed {field 11}Grant{field 0}.{br}Caf\xC3\xA9\n"
      "end\n";
  builder::TitleSetBuilder b("SRC.M14");
  Status read = Read(source, b);
  ASSERT_TRUE(read.ok()) << read.where;
  // The count follows from the two topic blocks, as the source has no "topic-count" line.
  EXPECT_EQ(b.topicCount(), 2u);
  Status built = b.build(dir.path());
  ASSERT_TRUE(built.ok()) << built.where;
  Title* t = TitleOpen((dir.path() / "SRC.M14").string());
  ASSERT_NE(t, nullptr);
  struct Case {
    const char* query;
    std::vector<int32_t> topics;
  };
  // "{-}" divides the word for the index, so "ordinary" is found and "extraordinary" is not. "{{"
  // gives a literal brace and leaves "report" searchable. "grant" was marked with field 11 and is
  // found only by a query naming that field; the date likewise is asked for under data type 2. The
  // phrase "of a" finds nothing, as the date stands between the two words. A lone quotation mark
  // in a heading is plain text.
  const Case cases[] = {
      {"letter", {0, 1}},  {"ordinary", {1}},          {"extraordinary", {}},
      {"report", {1}},     {"( vfld 11 grant vfld 0 )", {1}}, {"grant", {}},
      {"( dtype 2 5/3/1863 dtype 0 )", {1}}, {"\"of a\"", {}},  {"quote", {1}},
      {"caf\xE9", {1}},
  };
  for (const Case& c : cases) {
    fts::HitListHandle* hits = nullptr;
    QueryError error;
    TopicList* list = QueryRun(t, QUERY_IN_MEMORY, c.query, nullptr, 8, &hits, &error);
    // A query without matches still has to return a list, with a count of 0; a null pointer means
    // the query itself failed.
    ASSERT_NE(list, nullptr) << c.query << " " << error.code;
    std::vector<int32_t> got;
    for (int32_t i = 0; i < TopicListCount(list); ++i) got.push_back(TopicListItem(list, i));
    // The expected lists are in ascending order, and the order of the hits is not what is tested
    // here.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, c.topics) << c.query;
    TopicListFree(list);
  }
  TitleClose(t);
}

// Font lines make "|FONT": faces shared by name, each font's options in its descriptor.
TEST(TitleSource, FontLinesMakeTheFontTable) {
  TempDir dir;
  const char* source =
      "font 0 \"Times New Roman\" 12 family=roman\n"
      "font 1 Arial 10 bold italic underline family=swiss colour=000080 raise=-6\n"
      "font 2 \"Times New Roman\" 8 smallcaps strikeout pitch=fixed family=modern background=FFFFE0 spacing=20\n"
      "begin topic T \"t\"\npara {font 1}a{font 2}b\nend\n";
  builder::TitleSetBuilder b("FONTS.M14");
  Status read = Read(source, b);
  ASSERT_TRUE(read.ok()) << read.where;
  ASSERT_TRUE(b.build(dir.path()).ok());
  Title* t = TitleOpen((dir.path() / "FONTS.M14").string());
  ASSERT_NE(t, nullptr);
  const FontTable* fonts = TitleFontTable(t);
  ASSERT_NE(fonts, nullptr);
  // Fonts 0 and 2 name the same face, so three fonts share two entries and the third descriptor
  // points back to face 0.
  EXPECT_EQ(fonts->faces, (std::vector<std::string>{"Times New Roman,0", "Arial,0"}));
  ASSERT_EQ(fonts->descriptors.size(), 3u);
  const FontDescriptor& plain = fonts->descriptors[0];
  EXPECT_EQ(plain.faceIndex, 0);
  EXPECT_EQ(plain.height, 12);
  EXPECT_EQ(plain.weight, 400);
  // The upper digit follows the family: 1 for roman, 2 for swiss and 3 for modern in the fonts
  // here. The lower digit is 2 when no pitch is given and 1 for "pitch=fixed", hence 0x12, 0x22
  // and 0x31.
  EXPECT_EQ(plain.pitchAndFamily, 0x12);
  // A font without a "colour" option carries this mark instead of a real colour.
  EXPECT_EQ(plain.textColour, kDefaultColourMark);
  const FontDescriptor& bold = fonts->descriptors[1];
  EXPECT_EQ(bold.faceIndex, 1);
  EXPECT_EQ(bold.weight, 700);
  EXPECT_TRUE(bold.italic && bold.underline && !bold.strikeOut);
  EXPECT_EQ(bold.pitchAndFamily, 0x22);
  // Colours are six hexadecimal digits in the order red, green, blue: 000080 is 0, 0, 128.
  EXPECT_EQ(bold.textColour, (platform::Colour{0, 0, 128}));
  EXPECT_EQ(bold.raise, -6);
  const FontDescriptor& small = fonts->descriptors[2];
  EXPECT_EQ(small.faceIndex, 0);
  // Small capitals show up in `effects`, while strikeout has a flag of its own and adds nothing to
  // this value.
  EXPECT_EQ(small.effects, 0x04);
  EXPECT_TRUE(small.strikeOut);
  EXPECT_EQ(small.pitchAndFamily, 0x31);
  EXPECT_EQ(small.backgroundColour, (platform::Colour{255, 255, 224}));
  EXPECT_EQ(small.letterSpacing, 20);
  TitleClose(t);
}

// The files beside the title (contents list, tips), browse sequences, and compressed topic
// blocks when the source asks for them.
TEST(TitleSource, ContentsListTipsBrowseAndCompression) {
  TempDir dir;
  const char* source =
      "title-file SET.M14\n"
      "compressed yes\n"
      "group vol1 1-2 \"Volume I\"\n"
      "begin contents-list\n"
      "topic-number 0 \"Contents\"\n"
      "folder \"Volume I\"\n"
      "topic second \"The second letter\" \"A note\"\n"
      "folder \"Empty\"\n"
      "endfolder\n"
      "group VOL1 \"All of it\"\n"
      "endfolder\n"
      "end\n"
      "begin tips\n"
      "tip One tip.\n"
      "tip   Caf\xC3\xA9 tips lose their leading blanks.\n"
      "end\n"
      "browse 2,0,1\n"
      "begin topic CONTENTS \"Contents\"\npara c\nend\n"
      "begin topic FIRST \"First\"\npara f\nend\n"
      "begin topic SECOND \"Second\"\npara s\nend\n";
  builder::TitleSetBuilder b("X.M14");
  Status read = Read(source, b);
  ASSERT_TRUE(read.ok()) << read.where;
  ASSERT_TRUE(b.build(dir.path()).ok());

  // A file that was not made reads as an empty string, so the comparison fails with a readable
  // difference.
  auto file = [&](const char* name) {
    std::ifstream in(dir.path() / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  // Spells out one contents-list record line by line. The note comes before the label, the reverse
  // of the source's order, and the topic number is the last line.
  auto record = [](const char* id, const char* kind, const char* ref, const char* context, const char* note,
                   const char* label, int topic) {
    return std::string("@\r\n") + id + "\r\n" + kind + "\r\n" + ref + "\r\n" + context + "\r\n\r\n" + note + "\r\n" +
           label + "\r\n0\r\n0\r\n0\r\n" + std::to_string(topic) + "\r\n";
  };
  // An id extends its folder's id by one level: the second top entry is 0002 and its children run
  // from 0002.0001. "Empty" takes a number but has no children, and the entry after its
  // "endfolder" continues at 0002.0003. The topic entry keeps the context as written, "second",
  // yet gets number 2, although the topic is declared later and in upper case.
  EXPECT_EQ(file("contents.lkt"), "SET.M14\r\n" + record("0001", "T", "", "", "", "Contents", 0) +
                                      record("0002", "+", "", "", "", "Volume I", 0) +
                                      record("0002.0001", "B", "", "second", "A note", "The second letter", 2) +
                                      record("0002.0002", "+", "", "", "", "Empty", 0) +
                                      record("0002.0003", "G", "VOL1", "", "", "All of it", 0) + "!\r\n");
  EXPECT_EQ(file("tips.txt"), "One tip.\r\nCaf\xE9 tips lose their leading blanks.\r\n");

  Title* t = TitleOpen((dir.path() / "SET.M14").string());
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(t->compressed);
  auto topics = ListTopics(*TitleTopicStore(t));
  ASSERT_TRUE(topics.ok());
  ASSERT_EQ(topics->size(), 3u);
  auto address = [&](size_t i) { return (*topics)[i].topicAddress; };
  // "browse 2,0,1" chains topic 2 to 0 to 1. The rows go by topic number: topic 0 lies between 2
  // and 1, topic 1 ends the chain and topic 2 starts it, with kNoAddress at the open ends.
  const std::pair<TopicAddress, TopicAddress> links[] = {
      {address(2), address(1)}, {address(0), kNoAddress}, {kNoAddress, address(0)}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ((*topics)[i].header.browsePrevious(), links[i].first) << i;
    EXPECT_EQ((*topics)[i].header.browseNext(), links[i].second) << i;
  }
  TitleClose(t);
}

// Packs both sizes the handler sees into the topic count, the one value the test can read back:
// block lines times 100 plus the number of arguments.
Status CountLines(builder::SourceContext& ctx, const builder::SourceLine& line) {
  ctx.builder.setTopicCount(uint32_t(ctx.block.size()) * 100 + uint32_t(line.args.size()));
  return Status::success();
}

TEST(TitleSource, BlocksReachTheirHandler) {
  // Registration has to come before Read, which otherwise rejects "lines" as an unknown block. It
  // takes no builder, so it is not tied to `b`.
  builder::RegisterSourceDirective("lines", &CountLines, true);
  builder::TitleSetBuilder b("X.M14");
  // The "text1" line after "end" checks that ordinary reading resumes once the block has gone to
  // its handler.
  ASSERT_TRUE(Read("begin lines a b\none\ntwo\nend\ntext1 after\n", b).ok());
  // Two lines and the arguments a and b give 2 * 100 + 2 = 202, so neither the "begin" and "end"
  // lines nor the directive's name are counted.
  EXPECT_EQ(b.topicCount(), 202u);
  EXPECT_FALSE(Read("begin lines\none\n", b).ok());  // no end
}

}  // namespace
}  // namespace tb
