// What embedded windows are told by the topic around them: removal when their layout item is
// freed, selection, and the 0x7070 query. A recording window class logs every message.

#include <gtest/gtest.h>

#include <memory>

#include "builder/title_source.h"
#include "builder/topic_model.h"
#include "common/byte_writer.h"
#include "layout/display_layout.h"
#include "layout/image_window.h"
#include "layout/layout.h"
#include "layout/topic_view.h"
#include "platform/fake_window.h"
#include "platform/recording_device.h"
#include "support/temp_dir.h"
#include "tomebox/display.h"
#include "tomebox/navigation.h"
#include "tomebox/title.h"

namespace tb::layout {
namespace {

using Log = std::vector<std::string>;

class RecordingWindow : public EmbeddedWindow {
 public:
  explicit RecordingWindow(std::shared_ptr<Log> log) : log_(std::move(log)) {}
  intptr_t message(uint32_t message, intptr_t wParam, void* lParam) override {
    std::string line = Hex(message) + " " + std::to_string(wParam);
    if (message == EW_SET_FOCUS && lParam) line += " " + Hex(static_cast<platform::Colour*>(lParam)->rgb());
    if (message == EW_QUERY && lParam) {
      const auto* q = static_cast<EwShow*>(lParam);
      line += q->device && q->rect == platform::Rect{} ? " device, empty" : " ?";
    }
    if (message == EW_SIZE) {
      static_cast<EwSize*>(lParam)->size = {30, 20};
      return 1;
    }
    if (message == EW_SHOW) return 0;  // not logged: every paint shows it
    log_->push_back(line);
    return message == EW_QUERY ? 42 : 0;
  }
  void paint(platform::Device&, const platform::Rect&) override {}

 private:
  static std::string Hex(uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "%x", v);
    return b;
  }
  std::shared_ptr<Log> log_;
};

// Windows of class "RECORD" log into `log`; "made" is logged when one is made.
class RecordingWindows : public TitleWindowSource {
 public:
  RecordingWindows(Title* title, std::shared_ptr<Log> log) : TitleWindowSource(title), log_(std::move(log)) {}

 protected:
  std::unique_ptr<EmbeddedWindow> make(std::string_view windowClass, const EwCreate& create) override {
    if (windowClass != "RECORD") return TitleWindowSource::make(windowClass, create);
    log_->push_back("made");
    return std::make_unique<RecordingWindow>(log_);
  }

 private:
  std::shared_ptr<Log> log_;
};

const Log kRemoved{"7079 0", "7074 3"};

// A window object of class RECORD alone in an FC.
FC WindowFc(RecordAddress address) {
  ByteWriter data;
  for (int i = 0; i < 6; ++i) data.u8(0);
  for (char ch : std::string(",RECORD,data")) data.u8(uint8_t(ch));
  data.u8(0);
  const auto bytes = data.take();
  FC fc;
  fc.address = address;
  fc.bytes = builder::EncodeObjectHeader(0x24, int32_t(bytes.size()), 1);
  fc.bytes.insert(fc.bytes.end(), bytes.begin(), bytes.end());
  fc.part2Offset = uint32_t(fc.bytes.size());
  fc.object = {0x24, int32_t(bytes.size()), 1};
  return fc;
}

TEST(EmbeddedWindowMessages, RemovalSelectionAndQueryReachTheWindow) {
  FontTable fonts;
  fonts.faces = {"Arial,0"};
  fonts.faceNames = {"Arial"};
  fonts.faceMaps = {0};
  FontDescriptor d;
  d.height = 12;
  fonts.descriptors = {d};
  platform::RecordingDevice device;
  LayoutContext ctx(device, &fonts, LayoutSettings{.width = 300});
  auto log = std::make_shared<Log>();
  RecordingWindows windows(nullptr, log);
  ctx.setWindowSource(&windows);
  const int index = LayOutFC(ctx, WindowFc(100), false, false);
  ASSERT_GE(index, 0);
  uint32_t handle = 0;
  for (const Frame& f : ctx.item(index)->frames)
    if (f.type == FRAME_WINDOW) handle = f.handle;
  ASSERT_TRUE(windows.get(handle));
  TopicView view(ctx);
  view.windows = &windows;
  ASSERT_EQ(view.paint({0, 0, 300, 300}), 0);
  EXPECT_TRUE(windows.get(handle)->visible);
  EXPECT_EQ(*log, Log{"made"});

  // The query's answer is handed back as the window gave it.
  log->clear();
  EXPECT_EQ(windows.query(handle, device), 42);
  EXPECT_EQ(windows.query(handle + 1, device), 0);
  EXPECT_EQ(*log, Log{"7070 1 device, empty"});

  // Selected when the selection comes to cover it, once; unselected when it leaves.
  log->clear();
  ASSERT_EQ(view.selectAt(SELECT_ALL, {0, 0}, false), 0);
  ASSERT_EQ(view.selectAt(SELECT_ALL, {0, 0}, false), 0);
  EXPECT_EQ(*log, Log{"7077 1 ffffff"});
  view.clearSelection();
  EXPECT_EQ(*log, (Log{"7077 1 ffffff", "7077 0 ffffff"}));
  log->clear();
  ASSERT_EQ(view.selectAt(SELECT_CHAR, {1000, 1000}, false), VIEW_ERR_OUTSIDE);
  EXPECT_TRUE(log->empty());  // was not selected: nothing to tell

  // Freeing its item removes it: highlights cleared, show-all off, hidden. Laid out again it is
  // the same window; freeing everything removes it again.
  log->clear();
  ctx.FreeLayoutItem(index);
  EXPECT_EQ(*log, kRemoved);
  EXPECT_FALSE(windows.get(handle)->visible);
  log->clear();
  ASSERT_GE(LayOutFC(ctx, WindowFc(100), false, false), 0);
  ASSERT_EQ(view.paint({0, 0, 300, 300}), 0);
  EXPECT_TRUE(windows.get(handle)->visible);
  ctx.FreeAllLayoutItems();
  EXPECT_EQ(*log, kRemoved);
  EXPECT_FALSE(windows.get(handle)->visible);
}

// Through the display object: another topic, a new layout (zoom) and freeing the display each
// remove the window of the topic shown.
TEST(EmbeddedWindowMessages, DisplaysRemoveTheirWindowsOnTopicChangeLayoutAndFree) {
  tb::testing::TempDir dir;
  const char* source =
      "font 0 \"Times New Roman\" 12 family=roman\n"
      "begin topic WIN \"A window\"\n"
      "para Before {window RECORD data} after.\n"
      "end\n"
      "begin topic PLAIN \"Plain\"\n"
      "para Only text.\n"
      "end\n";
  builder::TitleSetBuilder b("WIN.M14");
  builder::SourceContext sc{b, dir.path(), {}};
  const Status read = builder::ReadTitleSource(source, sc);
  ASSERT_TRUE(read.ok()) << read.where;
  ASSERT_TRUE(b.build(dir.path() / "out").ok());
  Title* title = TitleOpen((dir.path() / "out" / "WIN.M14").string());
  ASSERT_NE(title, nullptr);
  uint16_t err = 0;
  DisplayPtr display = DisplayCreate(title, &err);
  ASSERT_TRUE(display) << err;
  auto log = std::make_shared<Log>();
  DisplayLayout* state = DisplayLayoutOf(*display.get());
  ASSERT_NE(state, nullptr);
  state->windows = std::make_unique<RecordingWindows>(title, log);
  platform::FakeWindow window({300, 200});
  DisplayAttachWindow(display.get(), &window, &err);
  platform::RecordingDevice device;
  auto show = [&](const char* context) {
    const int64_t a = TitleAddressOfContext(title, context);
    ASSERT_GE(a, 0);
    ASSERT_TRUE(DisplayShowAt(display.get(), uint32_t(a), 1, 0, &err)) << err;
    ASSERT_TRUE(DisplaySetRect(display.get(), nullptr, &err)) << err;
    ASSERT_TRUE(DisplayPaint(display.get(), device, {0, 0, 300, 200}, &err)) << err;
  };
  show("WIN");
  EXPECT_EQ(*log, Log{"made"});
  log->clear();
  show("PLAIN");
  EXPECT_EQ(*log, kRemoved);
  log->clear();
  show("WIN");  // the same object: its window again
  EXPECT_TRUE(log->empty()) << ::testing::PrintToString(*log);
  ASSERT_TRUE(DisplaySetZoom(display.get(), 150, &err)) << err;
  ASSERT_TRUE(DisplayPaint(display.get(), device, {0, 0, 300, 200}, &err)) << err;
  EXPECT_EQ(*log, kRemoved);
  log->clear();
  display.reset();
  EXPECT_EQ(*log, kRemoved);
  TitleClose(title);
}

// The image window leaves queries and other messages of its own range to the image type that
// loaded its image; built-in types answer 0.
TEST(EmbeddedWindowMessages, ImageWindowsPassQueriesToTheirImageType) {
  tb::testing::TempDir dir;
  dir.Write("title.m14", "");
  dir.Write("odd.qq", "QQdata");
  ASSERT_TRUE(RegisterImageType(false, {"QQ", 0,
                                        [](std::span<const uint8_t>, intptr_t) {
                                          platform::Dib d;
                                          d.width = d.height = 2;
                                          d.bitCount = 24;
                                          d.bits.assign(platform::Dib::rowBytes(2, 24) * 2, 0);
                                          return std::optional<platform::Dib>(d);
                                        },
                                        7,
                                        [](uint32_t message, intptr_t wParam, void*, intptr_t value) -> intptr_t {
                                          return message == EW_QUERY ? value * 100 + wParam : -1;
                                        }}));
  platform::RecordingDevice device;
  EwCreate c;
  c.titlePath = (dir.path() / "title.m14").string();
  c.text = "[FILENAME=odd.qq]";
  c.device = &device;
  auto w = ImageWindow::create(c);
  ASSERT_TRUE(w && w->found());
  EwShow query{&device, {}};
  EXPECT_EQ(w->message(EW_QUERY, 1, &query), 701);
  EXPECT_EQ(w->message(0x7FFF, 0, nullptr), -1);
  EXPECT_EQ(w->message(0x0200, 0, nullptr), 0);  // below 1024: not the type's
  c.text = "[FILENAME=missing.qq]";
  EXPECT_EQ(ImageWindow::create(c)->message(EW_QUERY, 1, &query), 0);
}

}  // namespace
}  // namespace tb::layout
