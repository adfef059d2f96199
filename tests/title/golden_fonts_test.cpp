/*
 * Opens a title set, takes its font table through TitleGetInfo, and holds the face list, the table
 * sizes and a series of resolved fonts against expected.json. The parameter serves both as the key
 * into title_sets and as the directory name, so the two must match. The table pointer comes from
 * the open title, so the reads happen before TitleClose.
 */
#include <gtest/gtest.h>

#include "common/cp1252.h"
#include "support/mini_json.h"
#include "title/font_loader.h"
#include "title/title_state.h"
#include "tomebox/title.h"

namespace tb {
namespace {

class GoldenFonts : public ::testing::TestWithParam<std::string> {};

// The generator's reading of every font of both title sets, through TI_CHARMAPS as the
// display objects will reach it.
TEST_P(GoldenFonts, ResolveAsTheIndependentGeneratorExpects) {
  const auto all = test::LoadJsonFile(std::string(TOMEBOX_GOLDEN_DIR) + "/expected.json");
  const auto& set = all["title_sets"][GetParam()];
  const std::string path = std::string(TOMEBOX_GOLDEN_DIR) + "/" + GetParam() + "/" + set["title_file"].str;
  Title* title = TitleOpen(path);
  ASSERT_NE(title, nullptr);
  // TitleGetInfo returns an integer, and for this query the integer is the address of the table
  // itself; no buffer is passed, hence size 0 and null.
  auto* table = reinterpret_cast<const FontTable*>(TitleGetInfo(title, TI_CHARMAPS, 0, nullptr));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table, TitleFontTable(title));  // loaded once
  EXPECT_EQ(title->charMaps.size(), table->faces.size() + 1);
  const auto& fonts = set["fonts"];
  // Fatal on mismatch, because the loop below indexes both lists with the same i.
  ASSERT_EQ(table->faces.size(), fonts["faces"].size());
  // The JSON text is UTF-8 while the table holds cp1252 bytes, so the expectation is converted
  // before comparing.
  for (size_t i = 0; i < table->faces.size(); ++i) EXPECT_EQ(table->faces[i], Utf8ToCp1252(fonts["faces"][i].str));
  EXPECT_EQ(table->descriptors.size(), size_t(fonts["descriptor_count"].integer()));
  EXPECT_EQ(table->styles.size(), size_t(fonts["style_count"].integer()));
  for (const auto& want : fonts["resolved"].items) {
    auto r = ResolveFont(*table, uint32_t(want["font"].integer()));
    ASSERT_TRUE(r);
    const int n = int(want["font"].integer());
    EXPECT_EQ(r->faceName, Utf8ToCp1252(want["face"].str)) << n;
    EXPECT_EQ(r->descriptor.height, want["height"].integer()) << n;
    EXPECT_EQ(r->descriptor.weight, want["weight"].integer()) << n;
    EXPECT_EQ(r->descriptor.italic, want["italic"].integer()) << n;
    EXPECT_EQ(r->descriptor.underline, want["underline"].integer()) << n;
    EXPECT_EQ(r->descriptor.effects, want["effects"].integer()) << n;
    EXPECT_EQ(r->descriptor.raise, want["raise"].integer()) << n;
    EXPECT_EQ(r->descriptor.pitchAndFamily, want["pitch_and_family"].integer()) << n;
    EXPECT_EQ(r->descriptor.textColour.b, want["text_colour"][2].integer()) << n;
  }
  TitleClose(title);
}

INSTANTIATE_TEST_SUITE_P(Sets, GoldenFonts, ::testing::Values("letters1", "letters2"));

}  // namespace
}  // namespace tb
