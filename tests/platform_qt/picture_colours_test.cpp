// A black-and-white picture in a topic takes the display's colours when the topic view paints
// it on a real device: black pixels in the text colour, white ones in the background colour
// (whichever order the picture's two colours come in; this one's come white first).

#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

#include "builder/title_source.h"
#include "layout/layout.h"
#include "layout/picture_source.h"
#include "layout/topic_view.h"
#include "platform/qt/qt_device.h"
#include "support/temp_dir.h"
#include "title/font_loader.h"
#include "title/title_state.h"
#include "title/topic_title.h"
#include "title/topic_walk.h"
#include "tomebox/title.h"

namespace tb::layout {
namespace {

// Qt allows one application object per process, so an existing one is reused and a new one is made
// only when there is none.
QApplication& App() {
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return *app;
  // QApplication keeps references to argc and argv for as long as it lives, so they are static
  // rather than locals of this call.
  static int argc = 1;
  static char name[] = "tests_platform_qt";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Low byte first, as BMP stores its numbers: 0x0102 goes out as 02 01. Put32 builds on this by
// writing the low half before the high one.
void Put16(std::string& s, uint32_t v) { s += char(v), s += char(v >> 8); }
void Put32(std::string& s, uint32_t v) { Put16(s, v & 0xFFFF), Put16(s, v >> 16); }

// 16 x 8, 1 bit: the left half black (index 0), the right half white (index 1).
std::string TwoColourBmp() {
  // Sixteen 1-bit pixels fill 2 bytes, but BMP pads each row to a multiple of 4, so 8 rows take 32
  // bytes.
  const uint32_t row = 4, bits = row * 8;
  std::string s = "BM";
  // The pixels start at 62: 14 bytes of file header, 40 of info header and two 4-byte palette
  // entries. With the 32 bytes of rows the file is 94 bytes long.
  Put32(s, 62 + bits), Put32(s, 0), Put32(s, 62);
  Put32(s, 40), Put32(s, 16), Put32(s, 8), Put16(s, 1), Put16(s, 1), Put32(s, 0);
  Put32(s, bits), Put32(s, 3780), Put32(s, 3780), Put32(s, 2), Put32(s, 0);
  Put32(s, 0x000000), Put32(s, 0xFFFFFF);
  // The length must be given because the literal starts with a zero byte and would otherwise give
  // an empty string. The last two bytes are padding.
  for (int y = 0; y < 8; ++y) s += std::string("\x00\xFF\x00\x00", 4);
  return s;
}

TEST(PictureColours, TwoColourBitmapsTakeTheDisplaysColours) {
  App();
  tb::testing::TempDir dir;
  dir.Write("bw.bmp", TwoColourBmp());
  builder::TitleSetBuilder b("BW.M14");
  builder::SourceContext source{b, dir.path(), {}};
  const Status read = builder::ReadTitleSource(
      "font 0 Arial 10\nbegin picture 1\nimage bw.bmp\nend\nbegin topic T \"t\"\npara {picture 1}\nend\n", source);
  ASSERT_TRUE(read.ok()) << read.where;
  ASSERT_TRUE(b.build(dir.path() / "out").ok());
  Title* title = TitleOpen((dir.path() / "out" / "BW.M14").string());
  ASSERT_NE(title, nullptr);
  {
    // The store, the picture source and the layout all depend on the title, so they live in an
    // inner block that ends before TitleClose.
    TopicStore* store = TitleTopicStore(title);
    auto topics = ListTopics(*store);
    ASSERT_TRUE(topics);
    auto fc = store->LoadFcObject((*topics)[0].header.scrollingStart());
    ASSERT_TRUE(fc);

    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::white);
    platform::QtDevice device{std::move(image)};
    // Neither colour is pure black or white, so a pixel painted without the replacement fails the
    // checks below.
    const platform::Colour text{0, 0, 160}, background{255, 255, 192};
    TitlePictureSource pictures(title);
    LayoutContext ctx(device, TitleFontTable(title), {.width = 40, .textColour = text, .backgroundColour = background});
    ctx.setPictureSource(&pictures);
    const int index = LayOutFC(ctx, std::move(*fc), false, false);
    ASSERT_GE(index, 0);
    const Frame* picture = nullptr;
    for (const Frame& f : ctx.item(index)->frames)
      if (f.type == FRAME_PICTURE) picture = &f;
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(picture->width, 16);
    TopicView view(ctx);
    ASSERT_EQ(view.paint({0, 0, 40, 30}), 0);
    const QImage& out = *device.image();
    // Row 4 is inside the 8-row picture, and columns 3 and 12 lie well to each side of the change
    // of colour at column 8.
    const int y = picture->y + 4;
    // QImage::pixel gives an opaque alpha in the top byte; the mask leaves the 24 colour bits to
    // compare.
    EXPECT_EQ(out.pixel(picture->x + 3, y) & 0xFFFFFF, text.rgb());
    EXPECT_EQ(out.pixel(picture->x + 12, y) & 0xFFFFFF, background.rgb());
  }
  TitleClose(title);
}

}  // namespace
}  // namespace tb::layout
