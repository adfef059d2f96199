// Copy: plain text and RTF of hand-made FCs on the reference device, and RTF escapes.

#include <gtest/gtest.h>

#include <map>

#include "common/byte_cursor.h"
#include "layout/copy.h"
#include "layout_fixture.h"
#include "title/char_map_table.h"

namespace tb::layout {
namespace {

using builder::TextObject;
using testing::AsRaw;
using testing::MakeFc;

// Letters, digits, spaces and simple punctuation pass through; braces, backslash, tilde, control
// characters and bytes from 0x80 up become \' and two lower-case hex digits. The NUL case gives
// its length of 4 because a string built from the bare literal would end before the NUL.
TEST(RtfEscape, WritesOnlyPlainAsciiAsItIs) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"plain text, 1-2: ok?", "plain text, 1-2: ok?"},
      {"{braces}", "\\'7bbraces\\'7d"},
      {"back\\slash", "back\\'5cslash"},
      {"caf\xE9 \x93q\x94", "caf\\'e9 \\'93q\\'94"},
      {"a\tb", "a\\'09b"},
      {"line\r\nend", "line\\'0d\\'0aend"},
      {"z{|}~", "z\\'7b\\'7c\\'7d\\'7e"},
      {std::string("nul\0", 4), "nul\\'00"},
  };
  for (const auto& c : cases) EXPECT_EQ(RtfEscape(c.in), c.out) << c.in;
}

// Face 2 ("Courier New") in font 1: bold 10 pt, modern family; font 0 is 12 pt Arial (swiss).
FontTable CopyFonts() {
  FontTable t;
  // No descriptor uses face 1, so the expected font table goes from f0 straight to f2: its numbers
  // are face indexes, not font numbers.
  t.faces = {"Arial,0", "Times New Roman,0", "Courier New,0"};
  t.faceNames = {"Arial", "Times New Roman", "Courier New"};
  t.faceMaps = {0, 0, 0};
  FontDescriptor plain;
  // RTF counts font sizes in half points, so 12 comes out as \fs24 and the bold font's 10 as
  // \fs20.
  plain.height = 12;
  plain.weight = 400;
  // The high four bits select the family: 2 gives \fswiss here, and the 3 in 0x31 below gives
  // \fmodern.
  plain.pitchAndFamily = 0x22;
  FontDescriptor bold = plain;
  bold.faceIndex = 2;
  bold.height = 10;
  bold.weight = 700;
  bold.pitchAndFamily = 0x31;
  FontDescriptor raised = plain;
  raised.italic = 1;
  raised.underline = 1;
  // A negative raise lowers the text, so -3 is written as \dn3.
  raised.raise = -3;
  t.descriptors = {plain, bold, raised};
  return t;
}

// Holds a chain of FCs in a map and copies from it. The device and the fonts are declared before
// the context because members are built in that order and the context is given both. It gets the
// fonts by pointer, so a test can still change them after construction.
class CopyTest : public ::testing::Test {
 protected:
  CopyTest() : fonts_(CopyFonts()), ctx_(device_, &fonts_, {.width = 2000}) {}

  // The objects as a chain of FCs at 100, 200, ...
  void Chain(const std::vector<builder::RawObject>& objects) {
    fcs_.clear();
    for (size_t i = 0; i < objects.size(); ++i) {
      FC fc = MakeFc(objects[i], RecordAddress(100 * (i + 1)));
      // The last FC links to kNoAddress, which ends the chain; three objects would sit at 100, 200
      // and 300.
      fc.next = i + 1 < objects.size() ? RecordAddress(100 * (i + 2)) : kNoAddress;
      // The address is still intact when it is used as the key: std::move is only a cast, and the
      // move itself happens in the assignment, after the lookup.
      fcs_[fc.address] = std::move(fc);
    }
  }
  Result<CopyResult> Copy(std::optional<CopySelection> selection = std::nullopt,
                          CopyFormat format = CopyFormat::Both) {
    // Fetches by address and fails for one that is not in the map, which is how a broken link is
    // simulated. The copy starts at 100, the address Chain gives the first object.
    CopySource source{[this](RecordAddress a) -> Result<FC> {
                        auto it = fcs_.find(a);
                        if (it == fcs_.end()) return Fail(1011, "no record");
                        return it->second;
                      },
                      &fonts_, 100, kNoAddress};
    return CopyRange(ctx_, source, selection, format);
  }

  platform::RecordingDevice device_;
  FontTable fonts_;
  LayoutContext ctx_;
  std::map<RecordAddress, FC> fcs_;
};

TEST_F(CopyTest, WholeRegionInBothFormats) {
  builder::ParagraphInfo centred;
  // The value 2 placed at bit 26 asks for centring and comes out as \qc; the second paragraph has
  // no flags and gets \ql.
  centred.flags = 2u << 26;
  centred.leftIndent = 20;
  centred.firstLineIndent = -10;
  centred.spaceAfter = 6;
  Chain({AsRaw(TextObject(centred).font(1).addText("Head {1}").paraEnd().end()),
         AsRaw(TextObject().font(0).addText("one").tab().addText("two").lineBreak().addText("a").nbsp().font(2).addText("b\\c")
                   .paraEnd().end())});
  auto r = Copy();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->plain, "Head {1}\r\none\ttwo\r\na b\\c\r\n");
  // Every paragraph restates all its settings after \pard, zeros included, and every run sits in
  // its own group with its font, so nothing carries over from the one before. Tab, line break and
  // the non-breaking space stand between the groups.
  EXPECT_EQ(r->rtf,
            "{\\rtf\\ansi {\\fonttbl{\\f0\\fswiss Arial}{\\f2\\fmodern Courier New}}\r\n"
            "\\pard\\qc\\fi-10\\li20\\ri0\\sb0\\sa6\\sl0\\plain{\\f2\\fs20\\b Head \\'7b1\\'7d}\\par"
            "\\pard\\ql\\fi0\\li0\\ri0\\sb0\\sa0\\sl0\\plain{\\f0\\fs24 one}\\tab{\\f0\\fs24 two}\\line"
            "{\\f0\\fs24 a}\\~{\\f0\\fs24\\ul\\i\\dn3 b\\'5cc}\\par}");
}

TEST_F(CopyTest, SelectionInsideRunsCopiesOnlyTheSelectedCharacters) {
  // Positions: font 0, "Hello" 1-5, para end 6, end 7; second FC: font 0, "world!" 1-6.
  Chain({AsRaw(TextObject().font(0).addText("Hello").paraEnd().end()),
         AsRaw(TextObject().font(0).addText("world!").paraEnd().end())});
  for (bool reversed : {false, true}) {
    // The start is included and the end is not: position 3 is the first "l" of "Hello", and
    // position 4 is the "l" of "world!", so the copy stops after "wor".
    CopySelection sel{{100, 3}, {200, 4}};  // from "llo" to "wor"
    // Ends given in reverse order must produce the same text as ends in document order.
    if (reversed) std::swap(sel.start, sel.end);
    auto r = Copy(sel);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->plain, "llo\r\nwor");
    EXPECT_NE(r->rtf.find("{\\f0\\fs24 llo}\\par\\pard"), std::string::npos) << r->rtf;
    // The second brace closes the document directly after the run: the second paragraph's end lies
    // outside the selection, so no \par is written for it.
    EXPECT_NE(r->rtf.find("{\\f0\\fs24 wor}}"), std::string::npos) << r->rtf;
  }
  // A selection inside one run.
  auto r = Copy(CopySelection{{100, 2}, {100, 4}}, CopyFormat::PlainOnly);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->plain, "el");
  EXPECT_TRUE(r->rtf.empty());
}

TEST_F(CopyTest, TableCellsAreTabbedAndTheTableEndsOneLine) {
  // Each cell holds a paragraph end and a line break between and after its texts, to show that
  // neither starts a new line in the plain copy.
  const auto cell = [](std::string_view a, std::string_view b) {
    return AsRaw(TextObject().font(0).addText(a).paraEnd().addText(b).lineBreak().paraEnd().end());
  };
  // The cells belong to columns 0, 1 and 1. A tab is expected only where the column changes, so
  // the third cell's text follows the second's directly.
  Chain({testing::TableObject(1, 0, {{100, 0}, {100, 10}},
                              {{0, cell("a1", "a2")}, {1, cell("b1", "b2")}, {1, cell("c1", "c2")}}),
         AsRaw(TextObject().font(0).addText("after").paraEnd().end())});
  auto r = Copy();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->plain, "a1a2\tb1b2c1c2\r\nafter\r\n");
}

TEST_F(CopyTest, SoftHyphenDropsTheHyphenAndAFailedFetchFailsTheCopy) {
  Chain({AsRaw(TextObject().font(0).addText("co").softHyphen().addText("operate").paraEnd().end())});
  auto r = Copy();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->plain, "cooperate\r\n");
  // The only FC now points to a missing record. The fetch fails with 1011, but the caller must see
  // the copy's own error code.
  fcs_.begin()->second.next = 999;  // a record that is not there
  auto failed = Copy();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.code(), COPY_ERR_FAILED);
}

// Plain text shows each character through the character map of its run's face; rich text
// keeps the title's bytes. Face 2 (font 1) maps the curly apostrophe to a straight one.
TEST_F(CopyTest, PlainTextGoesThroughTheFacesCharacterMap) {
  fs::CharMapTable straight;
  straight.display[0x92] = '\'';
  fonts_.maps = {straight};
  // One table per face, in face order. The last entry points into fonts_.maps, so that vector has
  // to be filled first and must not be resized afterwards.
  fonts_.faceTables = {&BuiltInCharMapTable(), &BuiltInCharMapTable(), &fonts_.maps[0]};
  Chain({AsRaw(TextObject().font(0).addText("it\x92s ").font(1).addText("it\x92s").paraEnd().end())});
  auto r = Copy();
  ASSERT_TRUE(r);
  // Font 0 uses face 0 and keeps byte 0x92; font 1 uses face 2, whose table turns the same byte
  // into a straight apostrophe.
  EXPECT_EQ(r->plain, "it\x92s it's\r\n");
  EXPECT_NE(r->rtf.find("{\\f2\\fs20\\b it\\'92s}"), std::string::npos) << r->rtf;
}

// A bitmap a window copies goes into rich text as a metafile that stretches it.
TEST(CopyMetafile, WrapsABitmapInAStretchedMetafile) {
  platform::Dib dib;
  dib.width = 3;
  dib.height = 2;
  dib.bitCount = 24;
  dib.bits.assign(platform::Dib::rowBytes(3, 24) * 2, 0x7F);
  const std::vector<uint8_t> packed = PackDib(dib);
  const auto metafile = DibMetafile(packed);
  ASSERT_FALSE(metafile.empty());
  std::string hex;
  // Picture data is written with upper-case hex digits, unlike the lower-case ones of RtfEscape.
  for (uint8_t b : metafile) hex += "0123456789ABCDEF"[b >> 4], hex += "0123456789ABCDEF"[b & 15];
  EXPECT_EQ(RtfMetafile(metafile, 45, 30), "{\\pict\\wmetafile8\\picw45\\pich30\\picwgoal45\\pichgoal30 " + hex + "}");

  // The metafile: its header's size is the sum of its records; the records set the mapping,
  // a window of 45 x 30, stretch the whole bitmap into it and end.
  ByteCursor c(metafile);
  EXPECT_EQ(c.u16(), 1);
  EXPECT_EQ(c.u16(), 9);
  EXPECT_EQ(c.u16(), 0x0300);
  // Metafile sizes count 16-bit words, hence the doubling to compare with bytes.
  EXPECT_EQ(c.u32() * 2, metafile.size());
  // Passes over the rest of the 18-byte header: object count, largest record and an unused word.
  c.skip(8);
  std::vector<std::pair<uint16_t, std::vector<int16_t>>> records;
  while (c.ok() && c.remaining() > 0) {
    const uint32_t words = c.u32();
    const uint16_t function = c.u16();
    std::vector<int16_t> params;
    // A record's size includes the three words of its size and function, so parameters start at
    // word 3. At most 11 are kept, which is as many as the stretch record has before its bitmap;
    // the rest is skipped below.
    for (uint32_t i = 3; i < words && i < 14; ++i) params.push_back(int16_t(c.u16()));
    if (words > 14) c.skip((words - 14) * 2);
    records.emplace_back(function, params);
  }
  ASSERT_TRUE(c.ok());
  ASSERT_EQ(records.size(), 5u);
  EXPECT_EQ(records[0], (std::pair<uint16_t, std::vector<int16_t>>{0x0103, {8}}));
  // Metafile records store parameters in reverse order, so the height of 30 comes before the width
  // of 45.
  EXPECT_EQ(records[2], (std::pair<uint16_t, std::vector<int16_t>>{0x020C, {30, 45}}));
  EXPECT_EQ(records[3].first, 0x0F43);
  // Read in pairs: the raster operation 0x00CC0020 with its low word first, then colour usage 0,
  // source height 2 and width 3, source origin, target height 30 and width 45, and target origin.
  EXPECT_EQ(records[3].second, (std::vector<int16_t>{0x0020, 0x00CC, 0, 2, 3, 0, 0, 30, 45, 0, 0}));
  EXPECT_EQ(records[4].first, 0x0000);
  EXPECT_TRUE(DibMetafile(std::vector<uint8_t>(10, 0)).empty());  // no header: no picture
}

}  // namespace
}  // namespace tb::layout
