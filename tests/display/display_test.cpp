/*
 * Checks how titles, display objects and embedded windows behave together, using title files built
 * on disk and fake window and device classes. The first tests open baggage streams and display
 * objects from two titles that are built once and shared. The embedded window tests need no title:
 * they create an object, ask its size, show it and remove it, then compare the drawing log or the
 * messages received. The title I/O procedure and the registered window classes outlive a single
 * call, so tests set or clear them explicitly.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "builder/baggage_writer.h"
#include "builder/font_writer.h"
#include "builder/title_set_builder.h"
#include "platform/fake_window.h"
#include "platform/recording_device.h"
#include "title/display_object.h"
#include "title/title_state.h"
#include "title/embedded_window.h"
#include "title/media_file.h"
#include "tomebox/title_stream.h"

namespace tb {
namespace {

namespace stdfs = std::filesystem;

builder::FontTableSource OneFont() {
  builder::FontTableSource src;
  src.faces = {"Arial,0"};
  FontDescriptor d;
  d.height = 10;
  d.weight = 400;
  src.descriptors = {d};
  return src;
}

// A title with a picture baggage file and fonts, and one without "|FONT".
class DisplayFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id keeps test processes running at the same time out of each other's directory,
    // and the removal below clears anything left by an earlier process with the same id.
    dir_ = stdfs::temp_directory_path() / ("tomebox_display_" + std::to_string(::getpid()));
    stdfs::remove_all(dir_);
    builder::TitleSetBuilder with("TITLE.M14");
    // These five bytes fix the count expected from an eight-byte read in the stream test.
    builder::AddBaggage(with, "PIC.BMP", {'B', 'M', 1, 2, 3});
    with.addInternalFile("|FONT", builder::WriteFontTable(OneFont()));
    ASSERT_TRUE(with.build(dir_).ok());
    builder::TitleSetBuilder without("NOFONT.M14");
    ASSERT_TRUE(without.build(dir_).ok());
  }
  static void TearDownTestSuite() { stdfs::remove_all(dir_); }
  static std::string Path(const char* name) { return (dir_ / name).string(); }
  static stdfs::path dir_;
};
stdfs::path DisplayFixture::dir_;

TEST_F(DisplayFixture, TitleStreamsOpenBaggageAfterThePlus) {
  auto s = OpenTitleStream(Path("TITLE.M14") + "+pic.bmp");
  ASSERT_TRUE(s.ok());
  char buf[8] = {};
  EXPECT_EQ((*s)->read(buf, 8), 5);
  EXPECT_EQ(std::string(buf, 2), "BM");
  // Seeking to offset 1 from origin 0 returns the new position, while write and flush return -1
  // because the stream is read-only.
  EXPECT_EQ((*s)->seek(1, 0), 1);
  EXPECT_EQ((*s)->write(buf, 1), -1);
  EXPECT_EQ((*s)->flush(), -1);

  // A name without a plus is malformed, whereas a well-formed name whose baggage or title doesn't
  // exist is a failure to open.
  EXPECT_EQ(OpenTitleStream(Path("TITLE.M14")).code(), MMIO_ERR_BAD_NAME);
  EXPECT_EQ(OpenTitleStream(Path("TITLE.M14") + "+none.bmp").code(), MMIO_ERR_CANNOT_OPEN);
  EXPECT_EQ(OpenTitleStream(Path("MISSING.M14") + "+pic.bmp").code(), MMIO_ERR_CANNOT_OPEN);

  // Through the file interface, only once the procedure is installed.
  RemoveTitleIoProc();
  // The removal above comes first because an installation made by another test in the same process
  // would let this open succeed. The changed letter case also checks that names match regardless
  // of case.
  EXPECT_FALSE(OpenMediaFile(Path("title.m14") + "+PIC.BMP").ok());
  InstallTitleIoProc();
  EXPECT_TRUE(OpenMediaFile(Path("title.m14") + "+PIC.BMP").ok());
  EXPECT_FALSE(EmbeddedDllLoadingEnabled());
}

TEST_F(DisplayFixture, DisplayObjectsNeedTheTitlesFonts) {
  // Starting at 99 shows that success really writes 0 to the error.
  uint16_t err = 99;
  Title* title = TitleOpen(Path("TITLE.M14"));
  ASSERT_NE(title, nullptr);
  auto d = NewDisplayObject(title, &err);
  ASSERT_TRUE(d);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(d->fonts->faceNames[0], "Arial");
  EXPECT_EQ(d->zoom, 100);
  EXPECT_EQ(d->start, kNoAddress);
  EXPECT_EQ(d->highlightRop, platform::Rop2::XorPen);
  EXPECT_EQ(CheckDisplay(d.get()), d.get());
  TitleClose(title);

  Title* bare = TitleOpen(Path("NOFONT.M14"));
  ASSERT_NE(bare, nullptr);
  EXPECT_FALSE(NewDisplayObject(bare, &err));
  EXPECT_EQ(err, TITLE_ERR_BAD_TITLE);
  // The caller gets the general bad-title code, while the title itself keeps the precise font
  // error.
  EXPECT_EQ(bare->error.code, FONT_ERR_MISSING);
  TitleClose(bare);
  EXPECT_TRUE(NewDisplayObject(nullptr, &err));  // no title: nothing to take
}

TEST(DisplayBusy, NestedOperationsAreRefusedAndTheFlagAlwaysReturns) {
  DisplayObject d;
  {
    // The inner scope makes both guards end before the flag is read, the refused one first and
    // then its holder.
    DisplayBusyGuard outer(d);
    ASSERT_TRUE(outer.acquired());
    DisplayBusyGuard nested(d);
    EXPECT_FALSE(nested.acquired());
  }
  EXPECT_FALSE(d.busy.load());
  auto throwing = [&] {
    DisplayBusyGuard g(d);
    // Unwinding destroys the guard, so the flag must be clear again even though the operation
    // never finished.
    throw 1;
  };
  EXPECT_ANY_THROW(throwing());
  EXPECT_FALSE(d.busy.load());
}

class EmbeddedWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallTitleIoProc();
    uint16_t err = 0;
    // A null title skips the font lookup, so these tests need no files.
    display_ = NewDisplayObject(nullptr, &err);
    display_->window = &window_;
    display_->textColour = {0, 0, 128};
    display_->backgroundColour = {255, 255, 224};
    platform::LogFont lf;
    // The placeholder sizes below count on this font's height of 16 and ascent of 13.
    lf.height = -16;
    device_.selectFont(device_.createFont(lf));
  }
  // Runs after tests that registered nothing too. A registered function may capture a test's
  // locals by reference, so it must not stay registered for later tests.
  void TearDown() override { UnregisterEmbeddedWindowClass("MVTEST"); }
  // Declared before the display, which holds a plain pointer to it, so the window is destroyed
  // last.
  platform::FakeWindow window_;
  platform::RecordingDevice device_;
  std::unique_ptr<DisplayObject> display_;
};

TEST_F(EmbeddedWindows, LibrariesAreNeverLoadedAndShowAPlaceholder) {
  EmbeddedObject o = CreateEmbeddedObject(*display_, "mvfancy", "FancyView", "data", false);
  EXPECT_TRUE(o.isPlaceholder());
  EXPECT_EQ(o.error, TITLE_ERR_DLL_NOT_FOUND);
  EXPECT_EQ(o.placeholderText, "MVFANCY.DLL");
  // The text (M 12, nine more capitals 10 each, the full stop 4) plus twice the maximum width
  // 16, by twice the ascent 13 plus the height 16.
  EXPECT_EQ(EmbeddedObjectSize(o, device_), (platform::Size{12 + 9 * 10 + 4 + 32, 2 * 13 + 16}));
  // Empties the log so that the first "rect" and "text" entries come from the drawing below.
  device_.clearLog();
  ShowEmbeddedObject(*display_, o, device_, {10, 10, 146, 52});
  const auto& log = device_.log();
  EXPECT_NE(std::find(log.begin(), log.end(), "fill 10,10-146,52 brush=solid/#ffffe0"), log.end());
  EXPECT_EQ(device_.logLines("rect")[0], "rect 10,10-146,52 pen=solid/1/#000080 brush=null rop=13");
  // The text is centred: the box is 136 wide and the text 106, leaving 15 on each side, so x is 10
  // + 15 = 25. Vertically, (42 - 16) / 2 = 13 gives y = 23.
  EXPECT_EQ(device_.logLines("text")[0], "text 25,23 \"MVFANCY.DLL\" fg=#000080");
  EXPECT_EQ(device_.saveLevel(), 0);
  EXPECT_TRUE(window_.children().empty());
}

TEST_F(EmbeddedWindows, CreationFailuresGiveTheirCodes) {
  // Returning false makes creation fail after the class has been found, which is a different error
  // from an unknown class.
  RegisterEmbeddedWindowClass("MVTEST", [](platform::Window&, const EmbeddedWindowParams&) { return false; });
  // With no library, the label is the class name in capitals. The last row names a library, yet
  // its label is still the class, because a registered class is found without it.
  struct Case {
    const char *library, *cls;
    uint16_t error;
    const char* label;
  } cases[] = {
      {"", "NoSuchClass", TITLE_ERR_CLASS_UNKNOWN, "NOSUCHCLASS"},
      {"", "MVEWCallBack", TITLE_ERR_NO_CALLBACK, "MVEWCALLBACK"},
      {"lib", "mvtest", TITLE_ERR_WINDOW_CREATE, "MVTEST"},
  };
  for (const auto& c : cases) {
    EmbeddedObject o = CreateEmbeddedObject(*display_, c.library, c.cls, "x", false);
    EXPECT_TRUE(o.isPlaceholder()) << c.cls;
    EXPECT_EQ(o.error, c.error) << c.cls;
    EXPECT_EQ(o.placeholderText, c.label) << c.cls;
  }
}

TEST_F(EmbeddedWindows, RegisteredClassesGetAHiddenChildAndTheProtocol) {
  EmbeddedWindowParams seen;
  std::vector<std::pair<uint32_t, intptr_t>> messages;
  bool stayHidden = false;
  RegisterEmbeddedWindowClass("MVTEST", [&](platform::Window& w, const EmbeddedWindowParams& p) {
    seen = p;
    w.setMessageHandler([&](uint32_t msg, intptr_t wp, void* lp) -> intptr_t {
      messages.push_back({msg, wp});
      if (msg == EW_MSG_SIZE) {
        // The handler answers the size query by filling the caller's structure and returning 1.
        static_cast<EwSizeQuery*>(lp)->size = {40, 30};
        return 1;
      }
      // A nonzero answer to a show request keeps the window hidden.
      if (msg == EW_MSG_SHOW && wp == 1) return stayHidden ? 1 : 0;
      return 0;
    });
    return true;
  });
  display_->aliases = {{"Picture", "mvtest"}};
  display_->flags = 2;
  // "PICTURE" matches the alias "Picture", which leads to "mvtest" and so to the registered
  // "MVTEST", each step ignoring case.
  EmbeddedObject o = CreateEmbeddedObject(*display_, "ignored", "PICTURE", "[FILE=a.bmp]", true);
  ASSERT_TRUE(o.window);
  EXPECT_EQ(o.error, 0);
  EXPECT_FALSE(o.window->isVisible());
  EXPECT_EQ(o.window->geometry().width(), 0);
  EXPECT_EQ(seen.text, "[FILE=a.bmp]");
  EXPECT_EQ(seen.two, 2);
  EXPECT_EQ(seen.flags, 3u);  // printer + the display's bit 1
  EXPECT_EQ(seen.textColour, (platform::Colour{0, 0, 128}));

  EXPECT_EQ(EmbeddedObjectSize(o, device_), (platform::Size{40, 30}));
  ShowEmbeddedObject(*display_, o, device_, {5, 6, 45, 36});
  EXPECT_TRUE(o.window->isVisible());
  EXPECT_EQ(o.window->geometry(), (platform::Rect{5, 6, 45, 36}));
  RemoveEmbeddedObject(*display_, o);
  EXPECT_FALSE(o.window->isVisible());
  const std::vector<std::pair<uint32_t, intptr_t>> want = {
      {EW_MSG_SIZE, 0}, {EW_MSG_SHOW, 1}, {EW_MSG_SHOW, 0}, {EW_MSG_CLEAR_HIGHLIGHTS, 0}, {EW_MSG_FOCUS, 3}};
  // Compared before the second show, which would add another message to the list.
  EXPECT_EQ(messages, want);

  stayHidden = true;
  ShowEmbeddedObject(*display_, o, device_, {5, 6, 45, 36});
  EXPECT_FALSE(o.window->isVisible());
}

TEST_F(EmbeddedWindows, TheCallbackClassGoesToTheApplication) {
  std::vector<int> codes;
  display_->appCallback = [&](int code, const std::string& text, const platform::Rect&, intptr_t value) {
    codes.push_back(code);
    EXPECT_EQ(text, "hello");
    EXPECT_EQ(value, 42);
  };
  display_->appCallbackValue = 42;
  EmbeddedObject o = CreateEmbeddedObject(*display_, "", "mvewcallback", "hello", false);
  EXPECT_TRUE(o.callback);
  EXPECT_FALSE(o.isPlaceholder());
  ShowEmbeddedObject(*display_, o, device_, {0, 0, 10, 10});
  RemoveEmbeddedObject(*display_, o);
  // Showing reports code 8 and removing reports 9, both carrying the object's text and the
  // display's callback value.
  EXPECT_EQ(codes, (std::vector<int>{8, 9}));
}

}  // namespace
}  // namespace tb
