// The reading windows on a real corpus: the King James text built into a title set (each
// chapter a topic with its heading in the non-scrolling region), shown by the topic panel of the
// viewer in an 800 x 600 window on Qt's offscreen platform, text drawn with real fonts.
//
// BM_ShowTopicAfterContentsClick: what a click on a contents entry costs until the topic is on
// the window: the panel shows a chapter (both regions laid out, panel layout, scroll bars) and
// the scrolling pane is painted at once. Chapters are taken in turn from all over the Bible.
// Target: under 50 ms.
// BM_ScrollStepLongTopic: one line down in the longest chapter (Psalm 119), the pixels moved and
// the uncovered strip painted by the event loop, back to the top at the bottom (not timed).
// Target: well under 16 ms, so that scrolling keeps 60 frames per second.
//
// The text comes from TOMEBOX_KJV_TEXT or the `bible` program (see kjv_text.h).

#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "builder/font_writer.h"
#include "builder/title_set_builder.h"
#include "builder/topic_set_step.h"
#include "kjv_text.h"
#include "kjv_title.h"
#include "tomebox/display.h"
#include "tomebox/navigation.h"
#include "tomebox/title.h"
#include "views/topic_panel.h"

namespace tb {
namespace {

namespace fsys = std::filesystem;

[[noreturn]] void Die(const std::string& why) {
  std::fprintf(stderr, "bench_reading: %s\n", why.c_str());
  std::exit(2);
}

struct Corpus {
  fsys::path dir;
  std::string titlePath;
  int longest = 0;
};

Corpus& Shared() {
  static Corpus corpus = [] {
    std::string why;
    auto books = kjv::LoadKjv(why);
    if (!books) Die(why);
    Corpus c;
    c.dir = fsys::temp_directory_path() / ("tomebox_bench_reading_" + std::to_string(::getpid()));
    fsys::remove_all(c.dir);
    if (Status s = kjv::BuildVerseTitle(*books, c.dir, &c.longest); !s) Die("cannot build the title set: " + s.where);
    c.titlePath = (c.dir / "KJV.M14").string();
    std::atexit([] { fsys::remove_all(Shared().dir); });
    return c;
  }();
  return corpus;
}

QApplication& Qt() {
  static int argc = 1;
  static char name[] = "bench_reading";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// The view's panel in a window of its own, open on the corpus.
struct Reader {
  QApplication& app = Qt();  // before any widget
  QWidget window;
  views::CTopicPanel* panel;
  std::vector<RecordAddress> chapters;  // the address of every chapter, in order

  Reader() {
    window.resize(800, 600);
    panel = new views::CTopicPanel(&window);
    panel->setGeometry(0, 0, 800, 600);
    window.show();
    if (!panel->Open(Shared().titlePath)) Die("cannot open the title");
    int64_t at = TitleContentsAddress(panel->title());
    while (at >= 0) {
      chapters.push_back(RecordAddress(at));
      panel->ShowTopic(RecordAddress(at), 0);
      DisplayObject* d = panel->scrollingPane()->display();
      const int64_t next = DisplayNextTopic(d);
      at = next < 0 ? -1 : TitleRecordOfAddress(panel->title(), uint32_t(next));
    }
    if (int(chapters.size()) <= Shared().longest) Die("the browse links did not reach every chapter");
    QApplication::processEvents();
  }
  void PaintNow() { panel->scrollingPane()->canvas()->repaint(); }
};

void BM_ShowTopicAfterContentsClick(benchmark::State& state) {
  Reader r;
  size_t i = 0;
  for (auto _ : state) {
    // Every 97th chapter: from Genesis to Revelation and round again.
    i = (i + 97) % r.chapters.size();
    r.panel->ShowTopic(r.chapters[i], 0);
    r.PaintNow();
  }
  state.counters["chapters"] = double(r.chapters.size());
}
BENCHMARK(BM_ShowTopicAfterContentsClick)->Unit(benchmark::kMillisecond);

void BM_ScrollStepLongTopic(benchmark::State& state) {
  Reader r;
  r.panel->ShowTopic(r.chapters[size_t(Shared().longest)], 0);
  r.PaintNow();
  views::CTopicRegionWnd* pane = r.panel->scrollingPane();
  DisplayObject* d = pane->display();
  int last = -1;
  for (auto _ : state) {
    pane->vScroll(DISPLAY_SCROLL_LINE_DOWN);
    // Paints what the scroll uncovered, as the event loop would.
    QApplication::processEvents();
    const int now = DisplayVPosition(d);
    if (now == last) {
      state.PauseTiming();
      pane->vScroll(DISPLAY_SCROLL_TOP);
      r.PaintNow();
      state.ResumeTiming();
    }
    last = now;
  }
}
BENCHMARK(BM_ScrollStepLongTopic)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tb
