// Paragraph formats, tables, side and inline objects written in a title source, built, and
// read back through the engine: the records hold what the source says. The object bytes are
// decoded here from their layout tables, apart from the builder's encoders.

#include <gtest/gtest.h>

#include <algorithm>

#include "builder/title_source.h"
#include "common/byte_cursor.h"
#include "title/title_state.h"
#include "title/topic_title.h"
#include "title/topic_walk.h"
#include "title_fixture.h"
#include "tomebox/search.h"

namespace tb {
namespace {

using builder::ParagraphInfo;
using builder::TabStop;

constexpr uint32_t kPresenceBits = 0x03FF0000u;  // bits 16-25 say which fields follow

// Fields stand in the order of their presence bits, and a missing one takes no bytes and keeps its
// default. The cursor is left just behind the last field, where a text object's commands begin, so
// a misread here shifts whatever Text reads next.
ParagraphInfo ReadParagraphInfo(ByteCursor& c) {
  ParagraphInfo p;
  p.id = c.compressedSignedLong();
  const uint32_t flags = c.u32();
  // The presence bits are dropped so that a result compares equal to a ParagraphInfo filled by
  // hand, which sets just bits such as 1 << 26 for align=right.
  p.flags = flags & ~kPresenceBits;
  if (flags & (1u << 16)) p.unitSelector = c.compressedSignedLong();
  // The array follows bits 17 to 23: spaceBefore is bit 17, tabInterval bit 23. Reordering it
  // would put values into the wrong fields without any read failing.
  std::optional<int16_t>* shorts[] = {&p.spaceBefore, &p.spaceAfter,      &p.lineSpacing, &p.leftIndent,
                                      &p.rightIndent, &p.firstLineIndent, &p.tabInterval};
  for (int bit = 17; bit <= 23; ++bit)
    if (flags & (1u << bit)) *shorts[bit - 17] = c.compressedSignedShort();
  // A braced list is evaluated from left to right, so the three bytes land in the order they are
  // stored.
  if (flags & (1u << 24)) p.border = std::array<uint8_t, 3>{c.u8(), c.u8(), c.u8()};
  if (flags & (1u << 25)) {
    const int16_t n = c.compressedSignedShort();
    // A count of zero or less reads no tabs, and the check of the cursor ends the loop early on a
    // cut record with a large count.
    for (int16_t i = 0; i < n && c.ok(); ++i) {
      TabStop t;
      t.position = c.compressedUnsignedShort();
      // Bit 0x4000 says that a type follows, so 144r arrives as 16528 (144 + 16384) and then 1.
      // Without the bit the type keeps its default.
      if (t.position & 0x4000) {
        t.position &= 0x3FFF;
        t.type = c.compressedUnsignedShort();
      }
      p.tabs.push_back(t);
    }
  }
  return p;
}

// What an object shows, as a string: its text, with ¶ for a paragraph end, [ ] around a
// hotspot, | for a tab, <left:...> <right:...> <inline:...> around nested objects and
// table[N:... M:...] for a table with its cells' columns. Also checks that the object's count
// is the positions it spans. `offset` walks the record's text block.
struct Reader {
  // The whole record has one text block. Nested objects take their characters from it in turn,
  // through the shared offset.
  std::span<const uint8_t> text;
  size_t offset = 0;
  uint32_t positions = 0;

  std::string Object(ByteCursor& c) {
    ObjectHeader h;
    // The sign is tested before the cast, as a negative size would turn into a huge size_t.
    if (!ReadObjectHeader(c, &h) || h.size < 0 || !c.has(size_t(h.size))) return "<cut>";
    // The object gets a cursor over exactly its own bytes. A decoding slip inside it can't run on
    // into its neighbour, and the outer cursor already stands behind it.
    ByteCursor data(c.bytes(size_t(h.size)));
    // Nested objects add to the same counter, so an outer object's count takes in the positions of
    // the objects inside it.
    const uint32_t before = positions;
    std::string out = h.type == 0x20   ? Text(data)
                      : h.type == 0x23 ? Table(data)
                                       : "<type " + std::to_string(h.type) + ">";
    EXPECT_EQ(h.count, positions - before) << out;
    return out;
  }

  // Text and commands are two parallel streams: characters come from the text block, and a NUL
  // there calls for the next command byte from the cursor. Command 0xFF is the regular end;
  // running out of either stream first gives "<no end>".
  std::string Text(ByteCursor& c) {
    ReadParagraphInfo(c);
    std::string out;
    while (c.ok() && !c.atEnd() && offset < text.size()) {
      if (text[offset] != 0) {
        out += char(text[offset++]);
        ++positions;
        continue;
      }
      ++offset;
      const uint8_t cmd = c.u8();
      if (cmd == 0x86 || cmd == 0x87 || cmd == 0x88) {  // the NUL has no position
        out += cmd == 0x86 ? "<inline:" : cmd == 0x87 ? "<left:" : "<right:";
        // The nested object's header follows the command byte directly and its characters follow
        // the NUL, so the recursion needs no repositioning in either stream.
        out += Object(c) + ">";
        continue;
      }
      ++positions;
      switch (cmd) {
        // These commands show nothing, but their operands must be stepped over or the next command
        // would be read from the middle of them.
        case 0x20: c.skip(4); break;
        case 0x21: case 0x80: c.skip(2); break;
        // One Latin-1 byte stands for the mark, so the comparison doesn't depend on the encoding
        // of the source.
        case 0x82: out += "\xB6"; break;
        case 0x83: out += "|"; break;
        case 0x89: out += "]"; break;
        case 0xFF: return out;
        default:
          // The mask leaves bits 0 to 2 and bit 5 free, so 0xC0-0xC7 and 0xE0-0xE7 open a hotspot,
          // with four operand bytes. Command 0x89 closes it.
          if ((cmd & 0xD8) == 0xC0) c.skip(4);
          else return out + "<command " + std::to_string(cmd) + ">";
          out += "[";
      }
    }
    return out + "<no end>";
  }

  std::string Table(ByteCursor& c) {
    const uint8_t columns = c.u8();
    // With bit 0 of the flags clear, a minimum width stands before the columns and has to be
    // passed over.
    if (!(c.u8() & 1)) c.u16();
    // A column takes four bytes, its width and its gap.
    c.skip(columns * 4u);
    std::string out = "table[";
    // A cell is its column number and a text or table object; 0xFFFF ends the list. A column may
    // come up again in the same row, as column 1 does in TablesReadBack.
    for (uint16_t col = c.u16(); c.ok() && col != 0xFFFF; col = c.u16())
      out += std::to_string(col) + ":" + Object(c) + " ";
    if (!c.atEnd()) out += "<data after the end>";
    return out + "]";
  }
};

class SourceObjects : public ::testing::Test {
 protected:
  void TearDown() override {
    // The title is closed here, before dir_ is destroyed and removes the files. The pointer is
    // still null when Build stopped early.
    if (title_) TitleClose(title_);
  }

  void Build(const std::string& source) {
    // The source reader fills this builder through the context, build() writes the set into dir_,
    // and the engine then opens the written file, so a test sees what really went through the
    // file.
    builder::TitleSetBuilder b("OBJ.M14");
    builder::SourceContext ctx{b, dir_.path(), {}};
    Status s = builder::ReadTitleSource(source, ctx);
    ASSERT_TRUE(s.ok()) << s.where;
    s = b.build(dir_.path());
    ASSERT_TRUE(s.ok()) << s.where;
    title_ = TitleOpen((dir_.path() / "OBJ.M14").string());
    ASSERT_NE(title_, nullptr);
  }

  // The records of a topic's region (1 non-scrolling, 2 scrolling), loaded by the engine.
  std::vector<FC> Records(uint32_t topic, int region) {
    auto topics = ListTopics(*TitleTopicStore(title_));
    EXPECT_TRUE(topics.ok() && topic < topics->size());
    // EXPECT_TRUE doesn't leave the function, so this return is what keeps the index below in
    // range.
    if (!topics.ok() || topic >= topics->size()) return {};
    const TopicHeaderRecord& h = (*topics)[topic].header;
    // The non-scrolling region ends where the scrolling one starts, and that one ends with the
    // topic. A region other than 1 is taken as the scrolling one.
    const RecordAddress from = region == 1 ? h.nonScrollingStart() : h.scrollingStart();
    const RecordAddress end = region == 1 ? h.scrollingStart() : h.topicEnd();
    std::vector<FC> out;
    auto chain = RecordChain(*TitleTopicStore(title_), from, end);
    EXPECT_TRUE(chain.ok());
    for (RecordAddress a : chain ? *chain : std::vector<RecordAddress>{}) {
      auto fc = LoadFcObject(title_, a);
      EXPECT_TRUE(fc.ok());
      // A record that fails to load is left out, so the tests check the size before they index.
      if (fc.ok()) out.push_back(std::move(*fc));
    }
    return out;
  }

  static std::string Show(const FC& fc) {
    Reader r{fc.text()};
    ByteCursor c(fc.part1());
    std::string shown = r.Object(c);
    // Text that no command or character run used up would otherwise go unnoticed, since the shown
    // string holds just what was reached.
    EXPECT_EQ(r.offset, fc.text().size()) << "text left over after " << shown;
    return shown;
  }

  // The TopicAddresses at which a word is found in topic 1.
  std::vector<uint32_t> Hits(const std::string& word) {
    fts::HitListHandle* hits = nullptr;
    QueryError error;
    TopicList* list = QueryRun(title_, QUERY_IN_MEMORY, word, nullptr, 8, &hits, &error);
    std::vector<uint32_t> out;
    // A query without a result list gives an empty vector, which fails the comparison with the one
    // address a test expects.
    if (!list) return out;
    if (HighlightList* l = HitsOfTopic(hits, 1)) {
      // The addresses are copied out before the highlight list that holds them is freed.
      for (const auto& e : l->entries) out.push_back(e.address);
      HighlightListFree(l);
    }
    TopicListFree(list);
    return out;
  }

  testing::TempDir dir_;
  Title* title_ = nullptr;
};

// Case i becomes format f<i> and a paragraph using it in topic U, so record i must carry case i's
// values. Topic T holds a paragraph without a format, for the defaults.
TEST_F(SourceObjects, ParagraphFormatsReadBack) {
  auto info = [](auto fill) {
    ParagraphInfo p;
    fill(p);
    return p;
  };
  struct Case {
    const char* options;
    ParagraphInfo want;
  };
  // Alignment stands in the flags from bit 26: left 0, right 1, center 2; nowrap is bit 28. Left
  // therefore equals the default record. Naming all four border sides gives 0x1E, which differs
  // from the bits that box sets.
  const Case cases[] = {
      {"align=left", {}},
      {"align=right", info([](ParagraphInfo& p) { p.flags = 1u << 26; })},
      {"align=center nowrap", info([](ParagraphInfo& p) { p.flags = 2u << 26 | 1u << 28; })},
      {"units=1440 space-before=240 space-after=-6 line-spacing=-300", info([](ParagraphInfo& p) {
         p.unitSelector = 1;
         p.spaceBefore = 240;
         p.spaceAfter = -6;
         p.lineSpacing = -300;
       })},
      {"units=144 left-indent=16383 right-indent=-16384 first-indent=-10 tab-interval=36", info([](ParagraphInfo& p) {
         // Selector 0 is still a stored value, unlike a unit left unsaid. The indents 16383 and
         // -16384 are extremes: SourceErrors shows 16384 refused.
         p.unitSelector = 0;
         p.leftIndent = 16383;
         p.rightIndent = -16384;
         p.firstLineIndent = -10;
         p.tabInterval = 36;
       })},
      {"tabs=72,144r,216c,300l,16383", info([](ParagraphInfo& p) {
         // The suffixes l, r and c give types 0, 1 and 2, and a bare number stores none. 16383 is
         // the largest position that leaves bit 0x4000 free.
         p.tabs = {{72, {}}, {144, 1}, {216, 2}, {300, 0}, {16383, {}}};
       })},
      {"border=box border-style=2", info([](ParagraphInfo& p) { p.border = std::array<uint8_t, 3>{0x41, 0, 0}; })},
      {"border=top+bottom+left+right", info([](ParagraphInfo& p) { p.border = std::array<uint8_t, 3>{0x1E, 0, 0}; })},
      {"border=none id=-7", info([](ParagraphInfo& p) {
         // border=none is stored as three zero bytes, which is not the same as leaving the border
         // out.
         p.border = std::array<uint8_t, 3>{0, 0, 0};
         p.id = -7;
       })},
  };
  std::string source = "begin topic T \"t\"\npara plain\nend\nbegin topic U \"u\"\n";
  // Format lines are gathered apart so that they all stand before the topics using them.
  std::string formats;
  for (size_t i = 0; i < std::size(cases); ++i) {
    formats += "format f" + std::to_string(i) + " " + cases[i].options + "\n";
    source += "para.f" + std::to_string(i) + " Paragraph " + std::to_string(i) + "\n";
  }
  // The "+" line adds a paragraph to the last record instead of starting one, so the record count
  // still equals the case count. Show below expects "Paragraph 8", the last index of nine cases,
  // and changes when a case is added.
  source += "+ and its second paragraph\nend\n";
  Build(formats + source);

  const std::vector<FC> plain = Records(0, 2);
  ASSERT_EQ(plain.size(), 1u);
  ByteCursor p(plain[0].part1());
  ObjectHeader h;
  ASSERT_TRUE(ReadObjectHeader(p, &h));
  EXPECT_EQ(ReadParagraphInfo(p), ParagraphInfo{});

  const std::vector<FC> records = Records(1, 2);
  ASSERT_EQ(records.size(), std::size(cases));
  for (size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(cases[i].options);
    ByteCursor c(records[i].part1());
    ASSERT_TRUE(ReadObjectHeader(c, &h));
    EXPECT_EQ(ReadParagraphInfo(c), cases[i].want);
    EXPECT_TRUE(c.ok());
  }
  // The literal is split because the "a" of "and" is a hex digit and would be read as part of the
  // escape.
  EXPECT_EQ(Show(records.back()), "Paragraph 8\xB6" "and its second paragraph\xB6");
}

// Two tables: relative widths with a minimum width, absolute widths in 1/1440 inch; cells with
// several paragraphs, a format and a jump; the words of the cells are found where they stand.
TEST_F(SourceObjects, TablesReadBack) {
  Build(
      "breaker 0 FBreakWords\nindex\n"
      "format right align=right\n"
      "begin topic C \"c\"\npara contents\nend\n"
      "begin topic T \"t\"\n"
      "heading Returns\n"
      "table relative min-width=2000 5%+40% 10%+45%\n"
      "row Steamers | 41\n"
      "row.right Sailing {jump C}vessels{/jump} | 118\n"
      "+ of which brigs\n"
      "cell 1 last{tab}cell\n"
      "table absolute units=1440 heading 0+1440 144+2880\n"
      "row A | B {bar} C\n"
      "para After the table.\n"
      "end\n");
  const std::vector<FC> nsr = Records(1, 1);
  // The heading line and the table marked heading both go to the non-scrolling region, though the
  // first table's rows stand between them in the source.
  ASSERT_EQ(nsr.size(), 2u);
  // {bar} puts a plain bar into the cell, where a bare one would start the next cell.
  EXPECT_EQ(Show(nsr[1]), "table[0:A\xB6 1:B | C\xB6 ]");
  const std::vector<FC> sr = Records(1, 2);
  // One table record per row, so that a row's cells start level.
  ASSERT_EQ(sr.size(), 3u);
  EXPECT_EQ(Show(sr[0]), "table[0:Steamers\xB6 1:41\xB6 ]");
  // The "+" line goes on with the cell opened last, 118, while the cell line adds a second cell in
  // column 1 of the same row.
  EXPECT_EQ(Show(sr[1]), "table[0:Sailing [vessels]\xB6 1:118\xB6of which brigs\xB6 1:last|cell\xB6 ]");
  EXPECT_EQ(Show(sr[2]), "After the table.\xB6");

  struct Columns {
    uint8_t flags;
    uint16_t minWidth;
    std::vector<uint16_t> widthGap;
  };
  auto columns = [](const FC& fc) {
    ByteCursor c(fc.part1());
    ObjectHeader h;
    ReadObjectHeader(c, &h);
    Columns out{};
    const uint8_t n = c.u8();
    out.flags = c.u8();
    // minWidth stays 0 when bit 0 says that the field is absent.
    if (!(out.flags & 1)) out.minWidth = c.u16();
    for (int i = 0; i < n * 2; ++i) out.widthGap.push_back(c.u16());
    return out;
  };
  const Columns relative = columns(sr[0]);
  EXPECT_EQ(relative.flags, 0);
  EXPECT_EQ(relative.minWidth, 2000);
  // The source gives gap+width, the record width and then gap. 40% of 32767 is 13106.8 and 5% is
  // 1638.35, both with the fraction dropped: 13106, 1638.
  EXPECT_EQ(relative.widthGap, (std::vector<uint16_t>{13106, 1638, 14745, 3276}));  // percent of 32767
  const Columns absolute = columns(nsr[1]);
  EXPECT_EQ(absolute.flags, 3);
  // Absolute widths are stored as written, again width first: 144+2880 becomes 2880, 144.
  EXPECT_EQ(absolute.widthGap, (std::vector<uint16_t>{1440, 0, 2880, 144}));

  // The right-aligned row's cells carry its format; the others the default.
  const auto firstCellFlags = [](const FC& fc, int cells) {
    ByteCursor c(fc.part1());
    ObjectHeader h;
    ReadObjectHeader(c, &h);
    // Count and flags, minimum width, and two columns of four bytes. This fits just the relative
    // two-column table, whose record has the minimum width.
    c.skip(2 + 2 + 8);
    std::vector<uint32_t> flags;
    for (int k = 0; k < cells; ++k) {
      c.u16();
      ObjectHeader cell;
      if (!ReadObjectHeader(c, &cell)) break;
      // Taking the cell's full size moves the cursor to the next cell, though only the format at
      // its start is decoded.
      ByteCursor data(c.bytes(size_t(cell.size)));
      flags.push_back(ReadParagraphInfo(data).flags);
    }
    return flags;
  };
  EXPECT_EQ(firstCellFlags(sr[0], 2), (std::vector<uint32_t>{0, 0}));
  EXPECT_EQ(firstCellFlags(sr[1], 1), (std::vector<uint32_t>{1u << 26}));

  // Cell words: their row's table record's TopicAddress plus their place in its text.
  const std::string first(sr[0].text().begin(), sr[0].text().end());
  // Offset and position agree here because the table has no placed objects, so each byte of its
  // text has a position.
  EXPECT_EQ(Hits("Steamers"), std::vector<uint32_t>{sr[0].firstCharAddress() + uint32_t(first.find("Steamers"))});
  const std::string second(sr[1].text().begin(), sr[1].text().end());
  for (const char* word : {"vessels", "brigs", "cell"})
    EXPECT_EQ(Hits(word), std::vector<uint32_t>{sr[1].firstCharAddress() + uint32_t(second.find(word))}) << word;
}

// Asides placed at the left, at the right and in the line, one of them a table: their text
// follows the command's NUL, which has no position, so the words after them are found at
// their positions, not at their text offsets.
TEST_F(SourceObjects, SideAndInlineObjectsReadBack) {
  Build(
      "breaker 0 FBreakWords\nindex\n"
      "format narrow right-indent=40\n"
      "begin topic C \"c\"\npara contents\nend\n"
      "begin topic T \"t\"\n"
      "aside.narrow note A note{para}in two paragraphs\n"
      "table name=grid absolute 0+100\n"
      "row griddle\n"
      "aside seal {popup C}Seal{/popup}\n"
      "para {left note}Beside the note. {right seal}{inline grid} zebra\n"
      "end\n");
  const std::vector<FC> sr = Records(1, 2);
  // Named asides and tables make no records of their own; they are stored inside the paragraph
  // that places them.
  ASSERT_EQ(sr.size(), 1u);
  EXPECT_EQ(Show(sr[0]),
            "<left:A note\xB6in two paragraphs\xB6>Beside the note. <right:[Seal]\xB6><inline:table[0:griddle\xB6 ]> "
            "zebra\xB6");
  const std::string text(sr[0].text().begin(), sr[0].text().end());
  // The three placing commands, left, right and inline, each have a NUL without a position.
  EXPECT_EQ(sr[0].object.count, text.size() - 3);
  // The number taken off is how many placing NULs come before the word: three for zebra and for
  // griddle, whose own table is the third, but one for Beside, which follows just the left aside.
  EXPECT_EQ(Hits("zebra"), std::vector<uint32_t>{sr[0].firstCharAddress() + uint32_t(text.find("zebra")) - 3});
  EXPECT_EQ(Hits("beside"), std::vector<uint32_t>{sr[0].firstCharAddress() + uint32_t(text.find("Beside")) - 1});
  EXPECT_EQ(Hits("griddle"), std::vector<uint32_t>{sr[0].firstCharAddress() + uint32_t(text.find("griddle")) - 3});
  EXPECT_EQ(Hits("paragraphs").size(), 1u);

  // The side object keeps its own format.
  ByteCursor c(sr[0].part1());
  ObjectHeader h;
  ReadObjectHeader(c, &h);
  // The outer paragraph's format has to be read to bring the cursor to its commands.
  ReadParagraphInfo(c);
  EXPECT_EQ(c.u8(), 0x80);  // font 0, then the left object
  c.skip(2);
  EXPECT_EQ(c.u8(), 0x87);
  ObjectHeader note;
  ASSERT_TRUE(ReadObjectHeader(c, &note));
  EXPECT_EQ(note.type, 0x20);
  EXPECT_EQ(ReadParagraphInfo(c).rightIndent, std::optional<int16_t>(40));
}

// The sources are parsed but not built, and the whole message is compared, line number included.
TEST(SourceErrors, NameTheLine) {
  struct Case {
    const char* source;
    const char* message;
  };
  const Case cases[] = {
      {"format f align=justify\n", "line 1: format: bad option 'align=justify'"},
      {"format f left-indent=16384\n", "line 1: format: bad option 'left-indent=16384'"},
      {"format f tabs=72,16384\n", "line 1: bad tab stop '16384'"},
      {"format f border=box+middle\n", "line 1: bad border side 'middle'"},
      {"format f border-style=2\n", "line 1: format: border-style needs border"},
      {"format f nowrap\nformat f nowrap\n", "line 2: format 'f' is defined twice"},
      {"format a.b nowrap\n", "line 1: format: NAME OPTIONS..."},
      {"begin topic T \"t\"\npara.quote x\nend\n", "line 2: unknown format 'quote'"},
      {"begin topic T \"t\"\n+ more\nend\n", "line 2: '+' continues a heading, para, aside or cell, and none is open"},
      {"begin topic T \"t\"\npara {left seal}x\nend\n", "line 2: no aside or table named 'seal' above"},
      {"begin topic T \"t\"\naside a x\naside a y\nend\n", "line 3: 'a' is named twice"},
      {"begin topic T \"t\"\nrow a | b\nend\n", "line 2: 'row' outside a table"},
      {"begin topic T \"t\"\ntable 50% 50%\nrow a | b | c\nend\n",
       "line 3: row: more cells than the table has columns"},
      {"begin topic T \"t\"\ntable 50%\ncell 1 x\nend\n", "line 3: cell: '1' is not a column of the table"},
      {"begin topic T \"t\"\ntable absolute 50%\nend\n", "line 2: table: bad column '50%'"},
      {"begin topic T \"t\"\ntable relative\nend\n", "line 2: table: give 1 to 255 columns"},
      {"begin topic T \"t\"\npara {popup X}a{/jump}\nend\n", "line 2: unknown or misplaced mark '{/jump}'"},
      {"begin topic T \"t\"\npara {popup X}a\nend\n", "line 2: {popup} without {/popup}"},
      {"begin topic T \"t\"\naside a x\nend\n", "line 1: topic T has no 'para' line"},
      {"begin contents-list\nfolder \"a\"\nend\n", "line 1: a folder has no endfolder"},
      {"begin contents-list\nendfolder\nend\n", "line 2: endfolder without folder"},
      {"begin contents-list\ntopic X\nend\n",
       "line 2: contents-list holds topic CONTEXT \"LABEL\" [\"NOTE\"], topic-number N \"LABEL\", group KEY "
       "\"LABEL\", folder \"LABEL\" and endfolder lines"},
      {"begin contents-list\ntopic X \"x\"\nend\nbegin topic T \"t\"\npara x\nend\n",
       "line 2: contents: no topic has the context 'X'"},
      {"begin contents-list\ntopic-number 1 \"x\"\nend\nbegin topic T \"t\"\npara x\nend\n",
       "line 2: contents: '1' is not a topic number of the title"},
      {"begin contents-list\ngroup V \"x\"\nend\n", "line 2: contents: the title has no group 'V'"},
      {"begin tips\ntip ; not a tip\nend\n", "line 2: a tip may not be empty or begin with ';'"},
      {"begin tips\nhint x\nend\n", "line 2: tips holds tip lines, not 'hint'"},
      {"browse 0-1\nbrowse 1\nbegin topic T \"t\"\npara x\nend\nbegin topic U \"u\"\npara x\nend\n",
       "line 2: browse: topic 1 is in a browse sequence already"},
      {"browse 0,3\nbegin topic T \"t\"\npara x\nend\n", "line 1: browse: there is no topic 3"},
  };
  for (const Case& c : cases) {
    // A new builder for each case keeps names such as format f from clashing with those of an
    // earlier case.
    builder::TitleSetBuilder b("X.M14");
    builder::SourceContext ctx{b, {}, {}};
    Status s = builder::ReadTitleSource(c.source, ctx);
    EXPECT_FALSE(s.ok()) << c.source;
    EXPECT_EQ(s.where, c.message) << c.source;
  }
}

}  // namespace
}  // namespace tb
