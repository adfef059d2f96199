#include <gtest/gtest.h>

#include "builder/metafile_writer.h"
#include "builder/picture_writer.h"
#include "layout/metafile_player.h"
#include "layout/picture_file.h"
#include "platform/recording_device.h"

namespace tb::layout {
namespace {

std::vector<std::string> Drawn(platform::RecordingDevice& device) {
  std::vector<std::string> out;
  for (const auto& l : device.logLines("")) {
    if (l.rfind("save", 0) == 0 || l.rfind("restore", 0) == 0) continue;
    out.push_back(l);
  }
  return out;
}

bool Has(const std::vector<std::string>& lines, std::string_view start) {
  for (const auto& l : lines)
    if (l.rfind(start, 0) == 0) return true;
  return false;
}

TEST(Metafile, PlaysShapesWithItsObjectsScaledToTheDisplaySize) {
  builder::MetafileWriter w(3);
  w.record(0x020C, {100, 200})                     // window extent 200 x 100
      .record(0x02FA, {0, 3, 0, 0x00FF, 0})          // pen: solid, 3 wide, red
      .record(0x02FC, {0, 0xFF00, 0, 0})             // brush: solid, green
      .record(0x012D, {0})
      .record(0x012D, {1})
      .record(0x041B, {50, 100, 0, 0})               // rectangle (0,0)-(100,50)
      .record(0x0418, {100, 200, 50, 100})           // ellipse (100,50)-(200,100)
      .record(0x0324, {3, 0, 0, 20, 0, 10, 10})      // polygon of three points
      .record(0x0214, {10, 0})
      .record(0x0213, {10, 200})
      .record(0x0817, {0, 50, 0, 150, 100, 200, 0, 100})  // arc
      .record(0x01F0, {0})
      .record(0x012D, {0})                           // the deleted pen: skipped
      .record(0x7777, {1, 2, 3})                     // unknown: skipped
      .textOut(5, 60, "Hi!");
  platform::RecordingDevice device;
  const int level = device.saveLevel();
  const auto played = DrawMetafile(device, w.bytes(), 8, {10, 20, 110, 70});
  EXPECT_TRUE(played.complete);
  EXPECT_EQ(played.skipped, 2u);
  EXPECT_EQ(device.saveLevel(), level);
  const auto lines = Drawn(device);
  // The window of 200 x 100 lands on 100 x 50 pixels at (10, 20), pen and brush as created.
  EXPECT_TRUE(Has(lines, "rect 10,20-60,45 pen=solid/2/#ff0000 brush=solid/#00ff00")) << ::testing::PrintToString(lines);
  EXPECT_TRUE(Has(lines, "ellipse 60,45-110,70 pen=solid/2/#ff0000"));
  EXPECT_TRUE(Has(lines, "polygon 10,20 20,20 15,25 "));
  EXPECT_TRUE(Has(lines, "line 10,25 110,25 "));
  EXPECT_TRUE(Has(lines, "line 85,20 "));  // the arc starts at its start point
  EXPECT_TRUE(Has(lines, "text 13,50 \"Hi!\""));
}

TEST(Metafile, DamagedRecordsEndPlaybackCleanly) {
  builder::MetafileWriter w(1);
  w.record(0x041B, {50, 100, 0, 0});
  auto bits = w.bytes();
  bits.resize(bits.size() - 6);                // no end record
  bits.insert(bits.end(), {0xFF, 0xFF, 0, 0, 0x1B, 0x04});  // a record larger than the rest
  platform::RecordingDevice device;
  const auto played = PlayMetafile(device, bits);
  EXPECT_FALSE(played.complete);
  EXPECT_EQ(played.records, 1u);
  // A polygon whose count runs past its record, a restore of a level never saved, and more
  // objects than the table holds are skipped, not followed.
  builder::MetafileWriter bad(1);
  bad.record(0x0324, {400, 0, 0}).record(0x0127, {-1}).record(0x02FC, {0, 0, 0, 0}).record(0x02FC, {0, 0, 0, 0});
  bad.record(0x001E, {}).record(0x0127, {-1});
  platform::RecordingDevice d2;
  const auto p2 = PlayMetafile(d2, bad.bytes());
  EXPECT_TRUE(p2.complete);
  EXPECT_EQ(p2.records, 3u);  // one brush, the save and its restore
  EXPECT_EQ(p2.skipped, 3u);
  EXPECT_EQ(d2.saveLevel(), 0);
  EXPECT_FALSE(PlayMetafile(d2, std::vector<uint8_t>{1, 0, 8, 0}).complete);
}

TEST(Metafile, StretchedDibRecordDrawsTheBitmap) {
  // A 2 x 1, 24-bit DIB: blue then red.
  std::vector<uint16_t> words{0x0020, 0x00CC, 0, 1, 2, 0, 0, 10, 20, 0, 0};  // rop, usage, sh, sw, sy, sx, dh, dw, dy, dx
  std::vector<uint8_t> info(40, 0);
  info[0] = 40, info[4] = 2, info[8] = 1, info[12] = 1, info[14] = 24;
  std::vector<uint8_t> bits{255, 0, 0, 0, 0, 255, 0, 0};
  info.insert(info.end(), bits.begin(), bits.end());
  for (size_t i = 0; i < info.size(); i += 2) words.push_back(uint16_t(info[i] | info[i + 1] << 8));
  builder::MetafileWriter w;
  w.record(0x0F43, words);
  platform::RecordingDevice device;
  const auto played = PlayMetafile(device, w.bytes());
  EXPECT_EQ(played.records, 1u);
  EXPECT_TRUE(Has(Drawn(device), "bitmap colour 2x1")) << ::testing::PrintToString(Drawn(device));
}

}  // namespace
}  // namespace tb::layout
