/*
 * Checks how points on an image are matched to its regions, whether these come from a hot region
 * file, from one macro for the whole image or from a picture. The builder's writers make the input
 * in memory, a reader or converter turns it into a RegionStore, and the store is then asked about
 * chosen points. Higher layers are searched in ascending order from layer 2, while layer 1 is kept
 * apart and reached only by index or number. The last test is separate and checks which names
 * resolve to a file in a title set's folder.
 */
#include <gtest/gtest.h>

#include "builder/metafile_writer.h"
#include "builder/picture_writer.h"
#include "builder/ply2_writer.h"
#include "layout/image_regions.h"
#include "layout/picture_file.h"
#include "support/temp_dir.h"

namespace tb::layout {
namespace {

using builder::Ply2Region;

std::vector<Ply2Region> Regions() {
  std::vector<Ply2Region> r(6);
  // Layer values: 1 is layer 3, 2 layer 4; 0 or less layer 1. Layer 2 is never a file's.
  r[0] = {0, 1, 1, {10, 10, 60, 40}, "rect", 0, 0, 0, {}};
  // Centre (120, 20) and radius 20. Region 3 has the same bounds, so the corners outside the
  // circle fall through to it.
  r[1] = {1, 1, 2, {100, 0, 140, 40}, "circle", 120, 20, 20, {}};
  // The slanted edge runs from (100, 100) to (0, 200), so points inside have x + y below 200.
  r[2] = {2, 1, 3, {0, 100, 100, 200}, "triangle", 0, 0, 0, {{0, 100}, {100, 100}, {0, 200}}};
  r[3] = {0, 2, 4, {100, 0, 140, 40}, "under the circle", 0, 0, 0, {}};  // searched after layer 3
  r[4] = {0, 2, 5, {150, 150, 200, 200}, "base", 0, 0, 0, {}};
  r[5] = {0, -3, 6, {300, 300, 310, 310}, "highlight only", 0, 0, 0, {}};
  return r;
}

TEST(HotRegionFile, HitTestsEachShapeAndLayer) {
  const auto regions = Regions();
  auto store = ReadHotRegionFile(builder::WriteHotRegionFile(400, 400, 2, regions));
  ASSERT_TRUE(store);
  EXPECT_EQ(store->layers(), 4);
  EXPECT_EQ(store->hotCount(), 5);
  EXPECT_EQ(store->focusRange(), 6);
  struct Case {
    platform::Point p;
    const char* text;  // null: nothing
  };
  // Points lie close to the edges on purpose. (135, 32) is 15 and 12 from the centre, and 225 +
  // 144 = 369 is under 400; (102, 2) is 18 and 18 away, and 648 is over. On the triangle, (49,
  // 150) sums to 199 and (51, 150) to 201.
  const Case cases[] = {
      {{10, 10}, "rect"},       {{59, 39}, "rect"},  {{60, 39}, nullptr},  // right and bottom edges are outside
      {{120, 20}, "circle"},    {{135, 32}, "circle"},
      {{102, 2}, "under the circle"},  // in the circle's bounds but not in the circle
      {{10, 110}, "triangle"},  {{49, 150}, "triangle"}, {{51, 150}, nullptr}, {{90, 190}, nullptr},
      {{0, 100}, "triangle"},   // the lower end of an edge counts
      {{160, 160}, "base"},     {{305, 305}, nullptr},  // layer 1 never answers
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.p.x << "," << c.p.y);
    const ImageRegion* r = store->hitTest(c.p);
    if (!c.text) {
      EXPECT_EQ(r, nullptr);
    } else {
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(r->text, c.text);
      EXPECT_EQ(r->kind, 125);
    }
  }
  // layerOne counts from 0 within its layer, while numbered uses the number stored with the
  // region, here 1 to 6.
  ASSERT_TRUE(store->layerOne(0));
  EXPECT_EQ(store->layerOne(0)->text, "highlight only");
  EXPECT_FALSE(store->layerOne(1));
  ASSERT_TRUE(store->numbered(3));
  EXPECT_EQ(store->numbered(3)->text, "triangle");
  EXPECT_FALSE(store->numbered(7));
}

TEST(HotRegionFile, RegionsInEveryPartOfTheTreeAreFound) {
  // Small regions all over the space land at many depths of the tree.
  RegionStore store(256, 256, 2, 0);
  int n = 0;
  for (int y = 0; y < 256; y += 16)
    for (int x = 0; x < 256; x += 16) {
      ImageRegion r;
      r.layer = 2;
      // Each 16 x 16 cell holds a 14 x 14 region, which leaves a gap around it; the cell's own
      // corner (x, y) therefore hits nothing.
      r.bounds = {x + 1, y + 1, x + 15, y + 15};
      r.text = std::to_string(n++);
      ASSERT_TRUE(store.add(r));
    }
  // The same loop order as above, so the counter gives again the text each cell was stored with.
  n = 0;
  for (int y = 0; y < 256; y += 16)
    for (int x = 0; x < 256; x += 16) {
      const ImageRegion* r = store.hitTest({x + 7, y + 9});
      ASSERT_NE(r, nullptr) << x << "," << y;
      EXPECT_EQ(r->text, std::to_string(n++));
      EXPECT_EQ(store.hitTest({x, y}), nullptr);
    }
  ImageRegion bad;
  bad.layer = 0;
  EXPECT_FALSE(store.add(bad));
  bad.layer = 3;
  EXPECT_FALSE(store.add(bad));
  // Back to a layer that was accepted above, so only the bounds can be the reason for the refusals
  // that follow.
  bad.layer = 2;
  bad.bounds = {256, 0, 300, 10};  // starts past the width
  EXPECT_FALSE(store.add(bad));
  bad.bounds = {-10, 0, 0, 10};  // ends at 0
  EXPECT_FALSE(store.add(bad));
}

TEST(HotRegionFile, DamagedFilesGiveNoRegionsOrLoseTheirLastRecord) {
  const auto regions = Regions();
  const auto good = builder::WriteHotRegionFile(400, 400, 2, regions);
  auto version = good;
  // Each damaged copy differs from the good file in one byte, so the refusal can come only from
  // that byte.
  version[4] = 3;
  EXPECT_FALSE(ReadHotRegionFile(version));
  auto magic = good;
  magic[3] = '3';
  EXPECT_FALSE(ReadHotRegionFile(magic));
  // One byte short of the 46 that the next case copies as an intact start.
  EXPECT_FALSE(ReadHotRegionFile(std::span(good).first(45)));
  std::vector<uint8_t> huge(46 + 65535, 0);
  std::copy(good.begin(), good.begin() + 46, huge.begin());
  EXPECT_FALSE(ReadHotRegionFile(huge));
  // Cut inside the last record (layer 1): it is dropped, the others stay.
  auto cut = ReadHotRegionFile(std::span(good).first(good.size() - 3));
  ASSERT_TRUE(cut);
  EXPECT_FALSE(cut->layerOne(0));
  // Still five, because the dropped region was in layer 1, which this count leaves out.
  EXPECT_EQ(cut->hotCount(), 5);
}

TEST(ImageWindowRegions, HotMacroAndPictureRegions) {
  // The macro's region covers the image at any size by reaching to 32000, which is itself outside.
  const RegionStore macro = HotMacroStore("Exec(`x')");
  const ImageRegion* m = macro.hitTest({31999, 0});
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->kind, 0);
  EXPECT_EQ(m->text, "Exec(`x')");
  EXPECT_EQ(macro.hitTest({32000, 0}), nullptr);

  // Positions and sizes are in 0.01 mm on a picture of 2540 x 1270: the first region is the right
  // half, the other two the upper and lower left quarters.
  const std::vector<builder::PictureRegionSource> regions{
      {0xE3, 1270, 0, 1270, 1270, 0x01020304, ""},
      {0xC8, 0, 0, 1270, 635, 0, "Mac()"},
      {0x8A, 0, 635, 1270, 635, 0, ""},
  };
  // The metafile draws nothing; only the regions attached to it matter here.
  auto p = DecodePicture(builder::WritePictureFile(std::vector<std::vector<uint8_t>>{builder::EncodeMetafileImage(
                             builder::MetafileWriter().bytes(), 8, 2540, 1270, 0, regions)}),
                         platform::DeviceCaps{});
  ASSERT_TRUE(p);
  // Shown at 200 x 100, an x of 1270 becomes 1270 * 200 / 2540 = 100, and the y of 635 becomes 50.
  const RegionStore store = PictureRegionStore(*p, {200, 100});
  const ImageRegion* jump = store.hitTest({150, 50});
  ASSERT_NE(jump, nullptr);
  EXPECT_EQ(jump->kind, 1);
  EXPECT_EQ(jump->bounds, (platform::Rect{100, 0, 200, 100}));  // scaled from 0.01 mm to the shown size
  // A jump carries its 32-bit value as four bytes of text, lowest byte first.
  EXPECT_EQ(jump->text, std::string("\x04\x03\x02\x01", 4));
  const ImageRegion* mac = store.hitTest({10, 10});
  ASSERT_NE(mac, nullptr);
  EXPECT_EQ(mac->text, "Mac()");
  EXPECT_EQ(store.hitTest({10, 60}), nullptr);  // the plain region is in layer 1
  ASSERT_TRUE(store.layerOne(0));
  EXPECT_EQ(store.hotCount(), 2);
}

TEST(TitleSetFiles, StayInsideTheTitleSetFolder) {
  tb::testing::TempDir outside;
  outside.Write("secret.txt", "x");
  tb::testing::TempDir dir;
  dir.Write("PICS/Map.BMP", "BM");
  // One link stays inside the folder and two lead out of it, to a file and to a folder, so the
  // result has to depend on where a link ends.
  std::filesystem::create_symlink(dir.path() / "PICS" / "Map.BMP", dir.path() / "inside-link.bmp");
  std::filesystem::create_symlink(outside.path() / "secret.txt", dir.path() / "outside-link.txt");
  std::filesystem::create_symlink(outside.path(), dir.path() / "outdir");
  struct Case {
    const char* name;
    bool found;
  };
  // Case and the kind of slash do not matter, but the name must lead to a file: the folder "PICS"
  // is refused. A path with ".." is refused even where it would end inside.
  for (const Case& c : {Case{"pics/map.bmp", true}, Case{"PICS\\MAP.BMP", true}, Case{"inside-link.bmp", true},
                        Case{"outside-link.txt", false}, Case{"outdir/secret.txt", false}, Case{"PICS", false},
                        Case{"../x", false}, Case{"PICS/../PICS/Map.BMP", false}, Case{"missing.bmp", false},
                        Case{"", false}, Case{"C:map.bmp", false}}) {
    EXPECT_EQ(TitleSetFile(dir.path(), c.name).has_value(), c.found) << c.name;
  }
  // An absolute path is refused although it names a file that exists in the folder.
  const std::string absolute = (dir.path() / "PICS" / "Map.BMP").string();
  EXPECT_FALSE(TitleSetFile(dir.path(), absolute));
}

}  // namespace
}  // namespace tb::layout
