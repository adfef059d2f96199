/*
 * Runs the Qt side of the platform layer for real and checks what comes out: pixels drawn into an
 * offscreen image, a finished PDF, window canvases, clipboard data and the arguments a launched
 * program receives. The drawing tests share a fixture that gives each of them a fresh white image
 * and reads single pixels or counts dark ones. Tests outside the fixture call App() themselves,
 * since Qt's fonts, windows and clipboard need an application object first. The launcher test
 * starts a separate recording program and waits for the file it leaves. Text is judged by areas
 * and minimum counts, because the glyphs depend on the installed fonts.
 */
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMimeData>
#include <QTest>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/qt/qt_clipboard.h"
#include "platform/qt/qt_device.h"
#include "platform/qt/qt_font_match.h"
#include "platform/qt/qt_launcher.h"
#include "platform/qt/qt_text.h"
#include "platform/qt/qt_window.h"
#include "support/temp_dir.h"
#include "support/window_contract.h"

namespace tb::platform {
namespace {

// Reuses the process's application object if there is one, because Qt permits only one at a time.
QApplication& App() {
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return *app;
  // QApplication refers to these for its whole life, so they must outlast this call.
  static int argc = 1;
  static char name[] = "tests_platform_qt";
  static char* argv[] = {name, nullptr};
  // Never destroyed: tearing Qt down among the exit handlers crashes once a window was shown.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Each test gets its own 120 x 60 device, so pens, clips and colours set by one test do not reach
// the next.
class QtDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    QImage img(120, 60, QImage::Format_RGB32);
    img.fill(Qt::white);
    device_ = std::make_unique<QtDevice>(std::move(img));
  }
  QColor pixel(int x, int y) const { return device_->image()->pixelColor(x, y); }
  // Right and bottom are exclusive, as in the device's own rectangles. A pixel counts as dark
  // below half lightness, so the pale edges of smoothed glyphs are left out.
  int darkPixels(const Rect& r) const {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += pixel(x, y).lightness() < 128;
    return n;
  }
  std::unique_ptr<QtDevice> device_;
};

TEST_F(QtDeviceTest, DrawsTextWithTheRequestedFontAndColour) {
  LogFont lf;
  lf.height = -20;
  lf.weight = 700;
  lf.faceName = "Arial";
  device_->selectFont(device_->createFont(lf));
  device_->setBackgroundMode(BackgroundMode::Transparent);
  const TextMetrics m = device_->textMetrics();
  EXPECT_GE(m.height, 18);
  EXPECT_GT(m.ascent, m.height / 2);
  const auto widths = device_->charWidths();
  EXPECT_GT(widths['W'], widths['i']);
  // The extent has to be the plain sum of the table's widths, so that a caller adding up widths
  // arrives where the device does.
  EXPECT_EQ(device_->textExtent("Wi").width, widths['W'] + widths['i']);
  device_->textOut({5, 5}, "HH");
  // The area is exactly two H cells wide; the threshold only asks for some ink, since the exact
  // number of dark pixels depends on the font.
  EXPECT_GT(darkPixels({5, 5, 5 + widths['H'] * 2, 5 + m.height}), 20);
  EXPECT_EQ(darkPixels({60, 0, 120, 60}), 0);  // nothing beyond the text
}

// Characters stand where the caller's widths put them, and a soft hyphen inside a run shows
// nothing (as when the text is shaped).
TEST_F(QtDeviceTest, CharactersStandWhereTheirWidthsPutThem) {
  LogFont lf;
  lf.height = -20;
  lf.faceName = "Arial";
  device_->selectFont(device_->createFont(lf));
  device_->setBackgroundMode(BackgroundMode::Transparent);
  // The first H owns columns 0 to 39, the soft hyphen 40 to 59 and the second H starts at 60. The
  // glyph is narrower than 20 pixels, so columns 20 to 59 stay white unless the widths are ignored
  // or the hyphen is drawn.
  const int widths[] = {40, 20, 30};
  device_->textOut({0, 5}, "H\xADH", widths);
  EXPECT_GT(darkPixels({0, 0, 20, 60}), 20);
  EXPECT_EQ(darkPixels({20, 0, 60, 60}), 0);
  EXPECT_GT(darkPixels({60, 0, 90, 60}), 20);
}

// The width table measures characters one by one without shaping; each width is the one the
// shaped character has, the soft hyphen's none included.
TEST_F(QtDeviceTest, WidthTableAgreesWithShapedCharacters) {
  for (const char* face : {"Times New Roman", "Arial", "Courier New"}) {
    LogFont lf;
    lf.height = -17;
    lf.faceName = face;
    FontPtr font = device_->createFont(lf);
    device_->selectFont(font);
    const auto widths = device_->charWidths();
    // Font metrics depend on the resolution of the paint device, so the reference measurement is
    // made against a copy of the device's image.
    QImage same = *device_->image();  // the device's resolution
    // The reference font is built from the pixel height the device's font really got, so both
    // sides measure the same size.
    const QFontMetrics fm(MakeQFont(lf, -font->pixelHeight(), &same), &same);
    // The sample mixes letters, space, a digit, a control code and bytes from the upper half,
    // where a character-by-character table is most likely to differ from shaped text.
    for (int c : std::initializer_list<int>{'A', 'W', 'i', ' ', '1', 0x7F, 0x81, 0x93, 0xAD, 0xE9, 0xFF})
      EXPECT_EQ(widths[size_t(c)], fm.horizontalAdvance(ToQString(std::string(1, char(c))))) << face << " " << c;
  }
}

// Kerning is asked for pair by pair; the answers are those of the full list of pairs.
TEST_F(QtDeviceTest, KerningPairByPairAgreesWithTheListedPairs) {
  LogFont lf;
  lf.height = -40;
  lf.faceName = "Times New Roman";
  device_->selectFont(device_->createFont(lf));
  const KerningLookup lookup = device_->kerningLookup();
  ASSERT_TRUE(lookup);
  const std::vector<KerningPair> pairs = device_->kerningPairs();
  ASSERT_FALSE(pairs.empty());  // serif faces kern "AV", "To" and the like
  for (const KerningPair& p : pairs) EXPECT_EQ(lookup(p.first, p.second), p.amount) << p.first << p.second;
  EXPECT_EQ(lookup(' ', 'A'), 0);    // only printable characters are looked at
  EXPECT_EQ(lookup(0xC0, 'V'), 0);
}

TEST_F(QtDeviceTest, MonochromeBitmapsTakeTheDeviceColours) {
  // Only the first pixel is set; the second keeps the value makeMonochrome gave it, which the
  // check below expects to be drawn in the background colour.
  Bitmap b = Bitmap::makeMonochrome(2, 1);
  b.at(0, 0) = 0;  // foreground
  device_->setTextColour({255, 0, 0});
  device_->setBackgroundColour({0, 0, 255});
  // Each source pixel becomes 10 columns: 10 to 19 in red and 20 to 29 in blue. Column 35 is
  // outside the target and must stay white.
  device_->drawBitmap(b, {0, 0, 2, 1}, {10, 10, 30, 20});  // stretched 10 times
  EXPECT_EQ(pixel(12, 15), QColor(255, 0, 0));
  EXPECT_EQ(pixel(25, 15), QColor(0, 0, 255));
  EXPECT_EQ(pixel(35, 15), QColor(Qt::white));
}

TEST_F(QtDeviceTest, RasterOperationsInvertAndXor) {
  device_->fillRect({0, 0, 10, 10}, Brush{BrushStyle::Solid, {0, 128, 255}});
  // Inversion takes each channel from 255, so (0, 128, 255) becomes (255, 127, 0). Column 7 is
  // outside the inverted half and keeps its colour.
  device_->invertRect({0, 0, 5, 10});
  EXPECT_EQ(pixel(2, 2), QColor(255, 127, 0));
  EXPECT_EQ(pixel(7, 2), QColor(0, 128, 255));
  device_->setRop2(Rop2::XorPen);
  // Without a pen only the brush takes part, so the whole rectangle is XORed the same way. XOR
  // with white flips every bit and gives the same result as invertRect.
  device_->selectPen(Pen{PenStyle::Null, 0, kBlack});
  device_->selectBrush(Brush{BrushStyle::Solid, {255, 255, 255}});
  device_->rectangle({5, 0, 10, 10});
  EXPECT_EQ(pixel(7, 2), QColor(255, 127, 0));
  device_->rectangle({5, 0, 10, 10});  // XOR twice gives the original back
  EXPECT_EQ(pixel(7, 2), QColor(0, 128, 255));
}

TEST_F(QtDeviceTest, ClipAndOutlinesStayInsideTheirRectangles) {
  // The fill asks for the full width but may reach only column 19, since the clip's right edge is
  // exclusive.
  device_->intersectClip({0, 0, 20, 60});
  device_->fillRect({0, 0, 120, 60}, Brush{BrushStyle::Solid, kBlack});
  EXPECT_EQ(pixel(19, 5), QColor(Qt::black));
  EXPECT_EQ(pixel(20, 5), QColor(Qt::white));
  // The rectangle below starts at column 40 and would be cut away entirely if the clip were still
  // in force.
  device_->resetClip();
  // With no brush the inside stays white. No pen is selected here, so the outline relies on the
  // device's initial pen being black.
  device_->selectBrush(Brush{BrushStyle::Null, kWhite});
  device_->rectangle({40, 10, 50, 20});
  EXPECT_EQ(pixel(49, 19), QColor(Qt::black));  // the outline's last pixel
  EXPECT_EQ(pixel(50, 20), QColor(Qt::white));
  EXPECT_EQ(pixel(45, 15), QColor(Qt::white));
}

TEST_F(QtDeviceTest, MemoryDevicesReadBack) {
  auto mem = device_->createMemoryDevice({4, 3});
  ASSERT_TRUE(mem);
  mem->fillRect({0, 0, 2, 3}, Brush{BrushStyle::Solid, {10, 20, 30}});
  auto snap = mem->snapshot();
  ASSERT_TRUE(snap);
  // Snapshot pixels hold red in the highest of three bytes: 10, 20, 30 is 0x0A, 0x14, 0x1E. The
  // untouched pixel at (3, 0) shows that a new memory device starts out white.
  EXPECT_EQ(snap->at(1, 2), 0x0A141Eu);
  EXPECT_EQ(snap->at(3, 0), 0xFFFFFFu);
  // An empty size gives no device at all, so callers have to test the result.
  EXPECT_FALSE(device_->createMemoryDevice({0, 5}));
}

TEST(QtFonts, MissingFacesFallBack) {
  App();
  EXPECT_FALSE(SubstituteFamily("Arial", 0).isEmpty());
  EXPECT_FALSE(SubstituteFamily("Times New Roman", FF_ROMAN).isEmpty());
  // Substitution always has to name some family, while enumerateFaces, checked below, must report
  // the same unknown face as absent.
  EXPECT_FALSE(SubstituteFamily("No Such Face 123", FF_SWISS).isEmpty());
  QImage img(10, 10, QImage::Format_RGB32);
  QtDevice d(std::move(img));
  EXPECT_EQ(d.enumerateFaces("Arial").size(), 1u);
  EXPECT_TRUE(d.enumerateFaces("No Such Face 123").empty());
}

TEST(QtPrinting, PdfPagesBeginAndEnd) {
  App();
  QTemporaryDir dir;
  const QString path = dir.filePath("out.pdf");
  {
    // The inner block ends the device and then the writer before the file is read back. The writer
    // is declared first because the device draws through a pointer to it.
    QPdfWriter writer(path);
    QtDevice d(&writer);
    EXPECT_TRUE(d.caps().printer);
    EXPECT_FALSE(d.caps().rasterOps);
    EXPECT_TRUE(d.startPage());
    d.textOut({100, 100}, "page one");
    EXPECT_TRUE(d.endPage());
    EXPECT_TRUE(d.startPage());
    d.textOut({100, 100}, "page two");
    EXPECT_TRUE(d.endPage());
    EXPECT_TRUE(d.endDocument());
  }
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray pdf = f.readAll();
  EXPECT_TRUE(pdf.startsWith("%PDF"));
  // The character after "Page" is part of each pattern so that the page tree's "/Type /Pages" is
  // not counted. The three patterns cover the separators that may follow and cannot match the same
  // place twice.
  EXPECT_EQ(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page "), 2);
}

TEST(QtWindowTest, DeviceDrawsOnTheWindowAndChildrenStartHidden) {
  App();
  QtWindow w;
  w.setGeometry({0, 0, 50, 40});
  {
    // The device is released at the end of this block, before the canvas is looked at.
    auto d = w.device();
    ASSERT_TRUE(d);
    d->fillRect({0, 0, 10, 10}, Brush{BrushStyle::Solid, kBlack});
  }
  EXPECT_EQ(w.widget()->canvas().pixelColor(5, 5), QColor(Qt::black));
  // The black square moves from columns 0-9 to 10-19, and the strip it leaves must be cleared to
  // white.
  w.scroll(10, 0);
  EXPECT_EQ(w.widget()->canvas().pixelColor(15, 5), QColor(Qt::black));
  EXPECT_EQ(w.widget()->canvas().pixelColor(5, 5), QColor(Qt::white));
  auto child = w.createChild();
  EXPECT_FALSE(child->isVisible());
  EXPECT_EQ(child->geometry().width(), 0);
  // The handler answers 1 to this one message only, so the result shows that both the number and
  // the return value pass through.
  child->setMessageHandler([](uint32_t m, intptr_t, void*) -> intptr_t { return m == 0x706B ? 1 : 0; });
  EXPECT_EQ(child->sendMessage(0x706B), 1);
}

TEST(QtWindowTest, ChildrenGoWithTheirParent) {
  App();
  {
    auto parent = std::make_unique<QtWindow>();
    auto child = parent->createChild();
    // The child object is still owned here and outlives its parent, though Qt has deleted its
    // widget along with the parent's. It has to notice that and answer null.
    parent.reset();
    ASSERT_EQ(static_cast<QtWindow&>(*child).widget(), nullptr);  // not a pointer to freed memory
  }
  {
    auto host = std::make_unique<QWidget>();  // a widget of the application's, say a view
    QtWindow w(host.get());
    // The same holds under a plain QWidget: the window object stays usable, but has no widget and
    // hands out no device.
    host.reset();
    ASSERT_EQ(w.widget(), nullptr);
    EXPECT_EQ(w.device(), nullptr);
  }
  // The callback lets the shared checks run Qt's event loop for a moment, so that pending events
  // are delivered.
  tb::testing::ExpectChildrenGoWithTheirParent(std::make_unique<QtWindow>(), [](Window&) {
    for (int i = 0; i < 5; ++i) QTest::qWait(5);
  });
}

TEST(QtClipboardTest, OffersTextAndRichText) {
  App();
  QtClipboard clip;
  // 0xE9 is é in Windows-1252, and \'e9 is the same character in RTF. The third format is left
  // out.
  ASSERT_TRUE(clip.setData({"caf\xE9", "{\\rtf1 caf\\'e9}", std::nullopt}));
  EXPECT_EQ(clip.text(), std::optional<std::string>("caf\xE9"));
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  ASSERT_TRUE(mime);
  // The rich text is offered under two names with identical bytes, so programs looking for either
  // find it.
  EXPECT_EQ(mime->data("text/rtf"), QByteArray("{\\rtf1 caf\\'e9}"));
  EXPECT_EQ(mime->data("Rich Text Format"), QByteArray("{\\rtf1 caf\\'e9}"));
}

// The argument vector the recording program wrote to `file`; nothing if it never did.
std::optional<std::vector<std::string>> RecordedArguments(const std::filesystem::path& file) {
  // Waits up to 20 seconds in steps of 20 ms while events keep running. The recording program
  // renames its finished file into place, so once the file exists it can be read in full.
  for (int waited = 0; waited < 20000 && !std::filesystem::exists(file); waited += 20) QTest::qWait(20);
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  // Every argument ends in a zero byte, so splitting there keeps empty arguments: "a", zero, zero
  // reads as "a" and "".
  std::vector<std::string> args;
  std::string arg;
  while (std::getline(in, arg, '\0')) args.push_back(arg);
  return args;
}

TEST(QtLauncherTest, ArgumentsReachTheProgramAsTheyAreWithNoShellBetween) {
  App();
  tb::testing::TempDir tmp;
  const std::filesystem::path program = TOMEBOX_RECORD_ARGS;
  // Each of these would be split, expanded or run by a shell; a shell would leave "ran" behind.
  // Paths are file-system bytes (UTF-8 here). The last one is passed only once these have
  // shown that no shell is involved, so that a regression cannot run it.
  const std::vector<std::vector<std::string>> rounds = {
      {"$(touch " + tmp.dir() + "ran)", "`touch " + tmp.dir() + "ran`", "two words", "*", "'quoted' \"and\" \\", "",
       tmp.dir() + "B\xC3\xBC" "cher \xD0\x97\xD0\xB0\xD0\xBA.txt", "; touch " + tmp.dir() + "ran"},
      {"; rm -rf /"},
  };
  struct Case {
    const char* what;
    std::string name;  // as the launcher is given it
  } cases[] = {
      {"full path", program.string()},
      {"bare name found along PATH", program.filename().string()},
  };
  // The old value is a member with an initialiser and is therefore read before the constructor
  // body changes PATH. The destructor puts it back even when an ASSERT leaves the test early.
  struct PathFirst {  // the program's folder first on PATH for the test's length
    explicit PathFirst(const std::filesystem::path& dir) {
      setenv("PATH", (dir.string() + ":" + old).c_str(), 1);
    }
    ~PathFirst() { setenv("PATH", old.c_str(), 1); }
    std::string old = std::getenv("PATH") ? std::getenv("PATH") : "";
  } pathFirst(program.parent_path());
  QtLauncher launcher;
  int n = 0;
  for (const Case& c : cases) {
    for (const auto& given : rounds) {
      // Each launch writes to a new file; a shared name would let the wait end at once on the
      // previous launch's output.
      const std::string out = tmp.dir() + "argv" + std::to_string(n++);
      // The output path goes first and is not recorded by the program, which is why the result is
      // compared with `given` and not with `args`.
      std::vector<std::string> args = {out};
      args.insert(args.end(), given.begin(), given.end());
      // These must be ASSERTs: the first failure leaves the test, so the second round is never
      // launched after a failed first one.
      ASSERT_TRUE(launcher.launch(c.name, args)) << c.what;
      ASSERT_EQ(RecordedArguments(out), given) << c.what;
      ASSERT_FALSE(tmp.Exists("ran")) << c.what;
    }
  }
  // A program that cannot be found and an empty name are both reported as failures to the caller.
  EXPECT_FALSE(launcher.launch("no-such-program-tomebox", {}));
  EXPECT_FALSE(launcher.launch("", {}));
}

}  // namespace
}  // namespace tb::platform

namespace tb::platform {
namespace {

TEST(QtWindowTest, PaintHandlerDrawsOnRepaintAndTimersTick) {
  App();
  QtWindow w;
  w.setGeometry({0, 0, 40, 30});
  Rect painted;
  w.setPaintHandler([&](Device& d, const Rect& update) {
    painted = update;
    d.fillRect({0, 0, 40, 30}, Brush{BrushStyle::Solid, {0, 200, 0}});
  });
  w.setVisible(true);
  // A widget that is not yet on screen may not be painted, so the test waits for it before asking
  // for a repaint.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.widget()));
  // repaint() paints before it returns, unlike update(), so the handler's effects can be checked
  // on the next line.
  w.widget()->repaint();
  EXPECT_EQ(painted, (Rect{0, 0, 40, 30}));
  EXPECT_EQ(w.widget()->canvas().pixelColor(20, 15), QColor(0, 200, 0));

  int ticks = 0;
  w.setTimer(1, 1, [&] {
    // The timer is stopped from inside its own callback, which the window has to allow.
    if (++ticks == 3) w.killTimer(1);
  });
  // The number of rounds is limited so that a timer that never fires fails the test instead of
  // hanging it.
  for (int i = 0; i < 2000 && ticks < 3; ++i) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  EXPECT_EQ(ticks, 3);
}

}  // namespace
}  // namespace tb::platform
