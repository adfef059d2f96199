/*
 * Checks decoding of a title's font table, resolving a font number to a face and final attributes,
 * and loading the character maps that faces name. The tests describe a table as a FontTableSource,
 * turn it into bytes with WriteFontTable and decode those, while the oldest layout and the stored
 * character map are also laid out by hand. ResolveFont starts from a descriptor and applies its
 * chain of styles, the base style first. Damaged and oversized input must end in an error code.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "builder/font_writer.h"
#include "common/byte_writer.h"
#include "title/char_map_table.h"
#include "title/font_table.h"

namespace tb {
namespace {

// The non-zero pitchAndFamily lets a test see that a style which leaves this field at zero does
// not overwrite it.
FontDescriptor Desc(uint16_t face, int32_t height, int32_t weight, uint16_t style = 0) {
  FontDescriptor d;
  d.faceIndex = face;
  d.height = height;
  d.weight = weight;
  d.styleNumber = style;
  d.pitchAndFamily = 0x12;
  return d;
}

// Both colours carry the mark that means "leave the colour alone", so a style changes nothing but
// what the test sets on it.
FontStyle Style(uint16_t number, uint16_t basedOn) {
  FontStyle s;
  s.number = number;
  s.basedOn = basedOn;
  s.descriptor.textColour = kDefaultColourMark;
  s.descriptor.backgroundColour = kDefaultColourMark;
  return s;
}

// Two styles as titles use them: 1 navy underlined text, 2 based on 1 adding italic small
// capitals in another face.
builder::FontTableSource Source() {
  // The number after the comma in a face name selects a character map. Descriptors 0 and 1 use no
  // style, 2 uses style 1 and 3 uses style 2, and tests refer to them by these positions.
  builder::FontTableSource src;
  src.faces = {"Times New Roman,0", "Arial,0", "Courier New"};
  src.descriptors = {Desc(0, 12, 400), Desc(0, 14, 700), Desc(0, 12, 400, 1), Desc(2, 12, 400, 2)};
  src.descriptors[0].textColour = {10, 20, 30};
  FontStyle s1 = Style(1, 0);
  s1.descriptor.textColour = {0, 0, 128};
  s1.descriptor.underline = 1;
  s1.descriptor.effects = 0x10;
  FontStyle s2 = Style(2, 1);
  s2.descriptor.italic = 1;
  s2.descriptor.effects = 0x04;
  s2.flags = 1;
  s2.faceOverride = "Arial";
  src.styles = {s1, s2};
  return src;
}

TEST(FontTable, EveryLayoutRoundTrips) {
  for (uint16_t layout : {kFontLayoutCurrent, uint16_t(12)}) {
    auto t = DecodeFontTable(WriteFontTable(Source(), layout));
    ASSERT_TRUE(t.ok()) << layout;
    EXPECT_EQ(t->layout, layout);
    EXPECT_EQ(t->faces[0], "Times New Roman,0");
    // The face names lose the comma and map number that `faces` keeps.
    EXPECT_EQ(t->faceNames, (std::vector<std::string>{"Times New Roman", "Arial", "Courier New"}));
    ASSERT_EQ(t->descriptors.size(), 4u);
    EXPECT_EQ(t->descriptors[3], Source().descriptors[3]) << layout;
    ASSERT_EQ(t->styles.size(), 2u);
    EXPECT_EQ(t->styles[1].faceOverride, "Arial");
    EXPECT_EQ(t->styles[1].descriptor, Source().styles[1].descriptor) << layout;
    EXPECT_EQ(t->faceTables.size(), 3u);
    // One entry comes before those of the three faces, so face 0 is at position 1.
    EXPECT_EQ(t->tableList.size(), 4u);
  }
}

TEST(FontTable, OldestLayoutBecomesDescriptors) {
  ByteWriter w;
  // One face, one descriptor, then the offsets of both: the names start after these 8 bytes, and a
  // 20-byte name puts the descriptors at 28.
  w.u16(1), w.u16(1), w.u16(8), w.u16(28);
  w.bytes(std::string_view("Arial\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 20));
  // bold + underline, 24 half-points, a family, face 0, red on (1,1,0)
  for (uint8_t b : {0x05, 24, 3, 0, 0, 255, 0, 0, 1, 1, 0}) w.u8(b);
  auto t = DecodeFontTable(w.buffer());
  ASSERT_TRUE(t.ok());
  EXPECT_EQ(t->layout, kFontLayoutOldest);
  auto r = ResolveFont(*t, 0);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->faceName, "Arial");
  // 24 half-points are 12 points, and this layout gives the height as a negative number.
  EXPECT_EQ(r->descriptor.height, -12);
  EXPECT_EQ(r->descriptor.weight, 700);
  EXPECT_EQ(r->descriptor.underline, 1);
  EXPECT_EQ(r->descriptor.italic, 0);
  EXPECT_EQ(r->descriptor.pitchAndFamily, 1);
  EXPECT_EQ(r->descriptor.textColour, (platform::Colour{255, 0, 0}));
  EXPECT_EQ(r->descriptor.backgroundColour, kDefaultColourMark);
  // The writer's oldest form reads back the same way.
  builder::FontTableSource src;
  src.faces = {"Arial"};
  src.descriptors = {Desc(0, -12, 700)};
  src.descriptors[0].underline = 1;
  auto again = DecodeFontTable(WriteFontTable(src, kFontLayoutOldest));
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->descriptors[0].height, -12);
  EXPECT_EQ(again->descriptors[0].weight, 700);
}

TEST(ResolveFont, StylesApplyBasedOnFirst) {
  auto t = DecodeFontTable(WriteFontTable(Source()));
  ASSERT_TRUE(t.ok());
  auto plain = ResolveFont(*t, 1);
  EXPECT_EQ(plain->faceName, "Times New Roman");
  EXPECT_EQ(plain->descriptor.weight, 700);

  auto s1 = ResolveFont(*t, 2);
  EXPECT_EQ(s1->descriptor.textColour, (platform::Colour{0, 0, 128}));
  EXPECT_EQ(s1->descriptor.underline, 1);
  EXPECT_EQ(s1->descriptor.effects, 0x10);
  EXPECT_EQ(s1->descriptor.height, 12);  // the style's zero height leaves it
  EXPECT_EQ(s1->descriptor.pitchAndFamily, 0x12);
  // The resolved descriptor no longer names a style, as the style has already been worked in.
  EXPECT_EQ(s1->descriptor.styleNumber, 0);

  auto s2 = ResolveFont(*t, 3);
  EXPECT_EQ(s2->faceName, "Arial");  // override beats the descriptor's Courier New
  // An override replaces the name alone; the index still points at Courier New.
  EXPECT_EQ(s2->descriptor.faceIndex, 2);
  EXPECT_EQ(s2->descriptor.italic, 1);
  EXPECT_EQ(s2->descriptor.underline, 1);
  EXPECT_EQ(s2->descriptor.effects, 0x14);  // ORed onto style 1's
  EXPECT_EQ(s2->descriptor.textColour, (platform::Colour{0, 0, 128}));

  // Past the table: font 0, whose own colour a (1,1,0) style colour would leave alone.
  auto far = ResolveFont(*t, 1000);
  EXPECT_EQ(far->descriptor, ResolveFont(*t, 0)->descriptor);
  EXPECT_EQ(far->descriptor.textColour, (platform::Colour{10, 20, 30}));
}

TEST(ResolveFont, StyleRulesForUnderlineFaceAndDepth) {
  builder::FontTableSource src = Source();
  // Style 3 removes underline (effects bit 3) and moves to face 1.
  FontStyle s3 = Style(3, 1);
  s3.descriptor.effects = 0x08;
  s3.descriptor.faceIndex = 1;
  src.styles.push_back(s3);
  // A chain 10 -> 11 -> ... -> 34 (25 levels): style 30 (level 21) would set weight 900.
  for (uint16_t n = 10; n < 35; ++n) {
    // Style 10 is level 1, so style 29 is level 20 and style 30 is level 21. Base number 0 ends
    // the chain.
    FontStyle s = Style(n, n < 34 ? uint16_t(n + 1) : 0);
    if (n == 29) s.descriptor.italic = 1;  // level 20: applied
    if (n == 30) s.descriptor.weight = 900;  // level 21: beyond the limit
    src.styles.push_back(s);
  }
  // The lookup has to end despite the loop, and raise must come out as 3, not added up over
  // repeated passes.
  FontStyle loop = Style(50, 50);  // based on itself
  loop.descriptor.raise = 3;
  src.styles.push_back(loop);
  // Source() already has descriptors 0 to 3, so these four become fonts 4 to 7.
  src.descriptors.push_back(Desc(0, 12, 400, 3));
  src.descriptors.push_back(Desc(0, 12, 400, 10));
  src.descriptors.push_back(Desc(0, 12, 400, 50));
  src.descriptors.push_back(Desc(0, 12, 400, 77));  // no such style
  auto t = DecodeFontTable(WriteFontTable(src));
  ASSERT_TRUE(t.ok());

  auto noUnderline = ResolveFont(*t, 4);
  EXPECT_EQ(noUnderline->descriptor.underline, 0);
  EXPECT_EQ(noUnderline->faceName, "Arial");
  EXPECT_EQ(noUnderline->descriptor.faceIndex, 1);

  auto deep = ResolveFont(*t, 5);
  EXPECT_EQ(deep->descriptor.italic, 1);
  EXPECT_EQ(deep->descriptor.weight, 400);

  EXPECT_EQ(ResolveFont(*t, 6)->descriptor.raise, 3);
  EXPECT_EQ(ResolveFont(*t, 7)->descriptor.weight, 400);
}

TEST(FontTable, FacesTakeTheirNumberedCharacterMaps) {
  builder::FontTableSource src = Source();
  // Face 0 gets map 2. Face 1 asks for a map that fails to load and face 2 for a number with no
  // entry, and both fall back to the built-in map without failing the decode.
  src.faces = {"Times New Roman,2", "Arial,1", "Courier New,9"};
  src.charMaps = {{"|CT1", 1}, {"|CT2", 2}};
  auto loader = [](std::string_view name) -> std::optional<fs::CharMapTable> {
    if (name != "|CT2") return std::nullopt;  // |CT1 cannot be loaded
    fs::CharMapTable t;
    t.sortValue[size_t('a')] = 7;
    return t;
  };
  auto t = DecodeFontTable(WriteFontTable(src), loader);
  ASSERT_TRUE(t.ok());
  EXPECT_EQ(FaceCharMap(*t, 0).sortValue[size_t('a')], 7);
  EXPECT_EQ(FaceCharMap(*t, 1).sortValue[size_t('a')], BuiltInCharMapTable().sortValue[size_t('a')]);
  EXPECT_EQ(FaceCharMap(*t, 2).sortValue[size_t('a')], BuiltInCharMapTable().sortValue[size_t('a')]);
  EXPECT_EQ(t->tableList[1], t->faceTables[0]);
  // Moving the table keeps the list pointing at its own maps.
  FontTable moved = std::move(*t);
  EXPECT_EQ(moved.tableList[1]->sortValue[size_t('a')], 7);
}

// Entries may all name one subfile, many times over: it is read once, and only maps that
// some face takes are read at all.
TEST(FontTable, EachCharacterMapIsReadOnce) {
  // In the second case the faces ask for maps 1, 2 and 1. |CT1 serves two faces but is read once;
  // |CT3 is never read because an earlier entry already has number 2, and the entry with number 3
  // has no taker.
  struct Case {
    const char* what;
    std::vector<std::string> faces;
    std::vector<CharMapEntry> maps;
    std::map<std::string, int> reads;
  } cases[] = {
      {"every entry names one subfile", std::vector<std::string>(300, "Arial,1"),
       std::vector<CharMapEntry>(1000, {"|CT", 1}), {{"|CT", 1}}},
      {"numbers under several subfiles", {"A,1", "B,2", "C,1"}, {{"|CT1", 1}, {"|CT2", 2}, {"|CT1", 3}, {"|CT3", 2}},
       {{"|CT1", 1}, {"|CT2", 1}}},
      {"no face takes a map", std::vector<std::string>(10, "Arial,0"), std::vector<CharMapEntry>(500, {"|CT", 1}),
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    builder::FontTableSource src = Source();
    src.faces = c.faces;
    src.charMaps = c.maps;
    std::map<std::string, int> reads;
    auto loader = [&](std::string_view name) -> std::optional<fs::CharMapTable> {
      ++reads[std::string(name)];
      fs::CharMapTable t;
      // The last character of the subfile name becomes the sort value, so a face's map tells which
      // subfile it came from: |CT2 gives the code of '2'.
      t.sortValue[size_t('a')] = uint16_t(name.back());
      return t;
    };
    auto t = DecodeFontTable(WriteFontTable(src), loader);
    ASSERT_TRUE(t.ok()) << t.status().where;
    EXPECT_EQ(reads, c.reads);
    // Each face still takes the first entry of its number.
    for (size_t face = 0; face < c.faces.size(); ++face) {
      const int number = c.faces[face].back() - '0';
      auto first = std::find_if(c.maps.begin(), c.maps.end(), [&](auto& m) { return m.number == number; });
      // Number 0 stands for the built-in map, as does a number that no entry has.
      const uint16_t want = number == 0 || first == c.maps.end() ? BuiltInCharMapTable().sortValue[size_t('a')]
                                                                : uint16_t(first->subfile.back());
      EXPECT_EQ(FaceCharMap(*t, uint16_t(face)).sortValue[size_t('a')], want) << face;
    }
  }
}

TEST(FontTable, DamageGivesShortReadNeverACrash) {
  const std::vector<uint8_t> good = WriteFontTable(Source());
  // Each shorter prefix must fail, so no trailing byte of the table is optional.
  for (size_t cut = 0; cut < good.size(); ++cut) {
    auto t = DecodeFontTable(std::span(good).first(cut));
    EXPECT_EQ(t.code(), FONT_ERR_SHORT_READ) << cut;
  }
  std::vector<uint8_t> huge = good;
  // The count is far more than the data can hold, so it must be refused for lack of bytes.
  huge[2] = 0xFF, huge[3] = 0xFF;  // 65535 descriptors
  EXPECT_EQ(DecodeFontTable(huge).code(), FONT_ERR_SHORT_READ);
  // With all counts zero the table is valid but has no font 0 to fall back on, so resolving gives
  // nothing.
  std::vector<uint8_t> empty(40, 0);
  empty[4] = 40;
  auto none = DecodeFontTable(empty);
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(ResolveFont(*none, 0));
}

TEST(CharMapTable, BuiltInAndStoredTables) {
  const auto& b = BuiltInCharMapTable();
  EXPECT_EQ(b.sortValue[size_t('a')], 0x04CE);
  EXPECT_EQ(b.sortValue['B'], 0x04CE + 20);
  EXPECT_EQ(b.sortValue[0xE9], b.sortValue['e']);
  EXPECT_EQ(b.sortValue['0'], 0x0460);
  EXPECT_EQ(b.sortValue[0xFE], 0x044C);
  EXPECT_EQ(b.ligatures.size(), 5u);

  ByteWriter w;
  // Two entries of 10 bytes and one 3-byte ligature make the 23 in the third field. The header is
  // then padded to 40 bytes, where the entries begin.
  w.u16(0x5555), w.u16(10), w.u16(2 * 10 + 3), w.u16(0), w.u16(2), w.u16(1), w.u16(3);
  w.zeros(40 - w.size());
  for (int i = 0; i < 2; ++i) {
    w.u8(1), w.u8(0), w.u16(uint16_t(0x0500 + i)), w.u8(uint8_t(i)), w.u8(uint8_t(i)), w.zeros(4);
  }
  w.u8(0xC6), w.u8('a'), w.u8('e');
  auto t = DecodeCharMapTable(w.buffer());
  ASSERT_TRUE(t.ok());
  EXPECT_EQ(t->sortValue[1], 0x0501);
  EXPECT_EQ(t->sortValue[size_t('a')], b.sortValue[size_t('a')]);  // past the stored entries
  ASSERT_EQ(t->ligatures.size(), 1u);
  auto bytes = w.take();
  // Cuts the only ligature short, which must fail the decode even though the entries are complete.
  bytes.pop_back();
  EXPECT_FALSE(DecodeCharMapTable(bytes).ok());
  bytes[0] = 0;
  EXPECT_FALSE(DecodeCharMapTable(bytes).ok());
}

}  // namespace
}  // namespace tb
