// The display object on a real corpus: the King James text built into a title set (each chapter
// a topic, each verse a paragraph record of its own, the verse number in bold), reached only
// through the public interface (tomebox/title.h, navigation.h, display.h).
//
// BM_OpenAndShowFirstTopic: opening the title, making a display object, showing the first topic
// (Genesis 1) in an 800 x 600 window, laying it out and painting it; the title is closed at the
// end of every iteration, so every open is a real one. Target: under 50 ms.
// BM_ScrollLongTopicByLine: one line down in the longest chapter (Psalm 119, 176 verses), back
// to the top whenever the bottom is reached (not timed). The counter layouts_per_scroll must be
// 0: scrolling adds the records that come into view to the window fill and never lays the
// topic out again.
// BM_LayOutLongTopic: the same window laid out afresh (DisplaySetRect), for comparison.
// With Qt, BM_FirstOpenAndShowQt is the first show in this process (after the reference-device
// benchmark; bench_display_first measures a really fresh process), BM_OpenAndShowFirstTopicQt
// every later one.
//
// Layout measures on the reference device (fixed metrics) that the layout tests use, and, in
// builds with Qt, BM_OpenAndShowFirstTopicQt does the same on a window whose devices are Qt
// images with the machine's fonts, as the viewer's windows are.
//
// The text comes from TOMEBOX_KJV_TEXT or the `bible` program (see kjv_text.h).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "builder/font_writer.h"
#include "builder/title_set_builder.h"
#include "builder/topic_set_step.h"
#include "display/display_state.h"
#include "kjv_text.h"
#include "kjv_title.h"
#include "platform/fake_window.h"
#include "platform/recording_device.h"
#include "tomebox/display.h"
#include "tomebox/navigation.h"
#include "tomebox/title.h"

#ifdef TOMEBOX_BENCH_QT
#include <QGuiApplication>

#include "qt_image_window.h"
#endif

namespace tb {
namespace {

namespace fsys = std::filesystem;

[[noreturn]] void Die(const std::string& why) {
  std::fprintf(stderr, "bench_display: %s\n", why.c_str());
  std::exit(2);
}

struct Corpus {
  fsys::path dir;
  std::string titlePath;
  int longest = 0;  // topic number of the chapter with the most verses
};

Corpus& Shared() {
  static Corpus corpus = [] {
    std::string why;
    auto books = kjv::LoadKjv(why);
    if (!books) Die(why);
    Corpus c;
    c.dir = fsys::temp_directory_path() / ("tomebox_bench_display_" + std::to_string(::getpid()));
    fsys::remove_all(c.dir);
    if (Status s = kjv::BuildVerseTitle(*books, c.dir, &c.longest); !s) Die("cannot build the title set: " + s.where);
    c.titlePath = (c.dir / "KJV.M14").string();
    std::atexit([] { fsys::remove_all(Shared().dir); });
    return c;
  }();
  return corpus;
}

template <typename Window, typename Screen>
void OpenAndShow(benchmark::State& state, Window& window, Screen& screen) {
  Corpus& c = Shared();
  for (auto _ : state) {
    Title* title = TitleOpen(c.titlePath);
    if (!title) Die("cannot open " + c.titlePath);
    uint16_t error = 0;
    DisplayPtr d = DisplayCreate(title, &error);
    if (!d) Die("no display object: error " + std::to_string(error));
    DisplayAttachWindow(d.get(), &window, &error);
    const int64_t first = TitleContentsAddress(title);
    if (first < 0 || !DisplayShowAt(d.get(), uint32_t(first), DISPLAY_REGION_SCROLLING, 0, &error) ||
        !DisplaySetRect(d.get(), nullptr, &error) || !DisplayPaint(d.get(), screen, {0, 0, 800, 600}, &error))
      Die("cannot show the first topic: error " + std::to_string(error));
    d.reset();
    TitleClose(title);
  }
}

void BM_OpenAndShowFirstTopic(benchmark::State& state) {
  platform::FakeWindow window({800, 600});
  platform::RecordingDevice screen({800, 600});
  OpenAndShow(state, window, screen);
}
BENCHMARK(BM_OpenAndShowFirstTopic)->Unit(benchmark::kMillisecond);

#ifdef TOMEBOX_BENCH_QT
using bench::Image;
using bench::QtImageWindow;

void EnsureApplication() {
  if (!QGuiApplication::instance()) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "bench_display";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
  }
}

// The first show with Qt fonts in the process (later ones find the fonts' measurements kept).
void BM_FirstOpenAndShowQt(benchmark::State& state) {
  EnsureApplication();
  QtImageWindow window;
  platform::QtDevice screen(Image(800, 600));
  OpenAndShow(state, window, screen);
}
BENCHMARK(BM_FirstOpenAndShowQt)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_OpenAndShowFirstTopicQt(benchmark::State& state) {
  EnsureApplication();
  QtImageWindow window;
  platform::QtDevice screen(Image(800, 600));
  OpenAndShow(state, window, screen);
}
BENCHMARK(BM_OpenAndShowFirstTopicQt)->Unit(benchmark::kMillisecond);
#endif

struct LongTopic {
  Title* title = nullptr;
  platform::FakeWindow window{{800, 600}};
  DisplayPtr display;

  LongTopic() {
    Corpus& c = Shared();
    title = TitleOpen(c.titlePath);
    uint16_t error = 0;
    display = DisplayCreate(title, &error);
    if (!display) Die("no display object");
    DisplayAttachWindow(display.get(), &window, &error);
    // The title has no catalog: the browse links lead there.
    int64_t topic = TitleContentsAddress(title);
    for (int n = 0; n < c.longest && topic >= 0; ++n) {
      if (!DisplayShowAt(display.get(), uint32_t(topic), DISPLAY_REGION_SCROLLING, 0, &error)) Die("lost on the way");
      const int64_t next = DisplayNextTopic(display.get());
      topic = next < 0 ? -1 : TitleRecordOfAddress(title, uint32_t(next));
    }
    if (topic < 0 || !DisplayShowAt(display.get(), uint32_t(topic), DISPLAY_REGION_SCROLLING, 0, &error) ||
        !DisplaySetRect(display.get(), nullptr, &error))
      Die("cannot show the longest chapter: error " + std::to_string(error));
  }
  ~LongTopic() {
    display.reset();
    TitleClose(title);
  }
  uint64_t passes() { return display::ViewOf(*display)->layoutPasses; }
};

void BM_ScrollLongTopicByLine(benchmark::State& state) {
  LongTopic t;
  uint64_t scrolls = 0, layouts = 0;
  for (auto _ : state) {
    uint16_t error = 0;
    const uint64_t before = t.passes();
    DisplayVScroll(t.display.get(), nullptr, nullptr, nullptr, DISPLAY_SCROLL_LINE_DOWN, 0, &error);
    layouts += t.passes() - before;
    ++scrolls;
    if (error == TITLE_ERR_CANNOT_SCROLL) {
      state.PauseTiming();
      DisplayVScroll(t.display.get(), nullptr, nullptr, nullptr, DISPLAY_SCROLL_TOP, 0, &error);
      state.ResumeTiming();
    } else if (error) {
      Die("scrolling failed: error " + std::to_string(error));
    }
  }
  state.counters["layouts_per_scroll"] = double(layouts) / double(std::max<uint64_t>(scrolls, 1));
  state.counters["topic"] = Shared().longest;
}
BENCHMARK(BM_ScrollLongTopicByLine)->Unit(benchmark::kMicrosecond);

void BM_LayOutLongTopic(benchmark::State& state) {
  LongTopic t;
  for (auto _ : state) {
    uint16_t error = 0;
    if (!DisplaySetRect(t.display.get(), nullptr, &error)) Die("layout failed: error " + std::to_string(error));
  }
}
BENCHMARK(BM_LayOutLongTopic)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tb
