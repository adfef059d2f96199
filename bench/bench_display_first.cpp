// The first topic shown in a fresh process, with Qt and the machine's fonts: what a reader
// waits for after starting the viewer on the King James title (built as bench_display builds
// it). Each iteration starts this program again as a child, which makes the Qt application,
// then opens the title, makes a display object on an 800 x 600 Qt image window, shows the first
// topic, lays it out and paints it, and reports how long that took. Target: under 50 ms.
//
// The iteration time is the child's open-to-painted wall time (nothing Qt or the fonts found
// earlier in another process is reused; files the system caches are). Counters: user_ms and
// sys_ms, the child's CPU time over the same span; app_ms, making the Qt application before it;
// process_ms, the child from start to exit as the parent saw it.

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

#include <QGuiApplication>

#include "kjv_text.h"
#include "kjv_title.h"
#include "qt_image_window.h"
#include "spawn_self.h"
#include "tomebox/display.h"
#include "tomebox/navigation.h"
#include "tomebox/title.h"

namespace tb {
namespace {

namespace fsys = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr char kChildFlag[] = "--first-show-child";

[[noreturn]] void Die(const std::string& why) {
  std::fprintf(stderr, "bench_display_first: %s\n", why.c_str());
  std::exit(2);
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// User and system CPU time of the process so far.
struct Cpu {
  double user = 0, sys = 0;
};
Cpu CpuMs() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
  return {ms(r.ru_utime), ms(r.ru_stime)};
}

using bench::Image;
using bench::QtImageWindow;

// The child: prints "show_ms user_ms sys_ms app_ms" on stdout.
int RunChild(const char* titlePath) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const Clock::time_point t0 = Clock::now();
  int argc = 1;
  char name[] = "bench_display_first";
  char* argv[] = {name, nullptr};
  QGuiApplication app(argc, argv);
  QtImageWindow window;
  platform::QtDevice screen(Image(800, 600));

  const Clock::time_point t1 = Clock::now();
  const Cpu cpu0 = CpuMs();
  Title* title = TitleOpen(titlePath);
  if (!title) Die(std::string("cannot open ") + titlePath);
  uint16_t error = 0;
  DisplayPtr d = DisplayCreate(title, &error);
  if (!d) Die("no display object: error " + std::to_string(error));
  DisplayAttachWindow(d.get(), &window, &error);
  const int64_t first = TitleContentsAddress(title);
  if (first < 0 || !DisplayShowAt(d.get(), uint32_t(first), DISPLAY_REGION_SCROLLING, 0, &error) ||
      !DisplaySetRect(d.get(), nullptr, &error) || !DisplayPaint(d.get(), screen, {0, 0, 800, 600}, &error))
    Die("cannot show the first topic: error " + std::to_string(error));
  const Cpu cpu1 = CpuMs();
  const Clock::time_point t2 = Clock::now();
  std::printf("%.3f %.3f %.3f %.3f\n", Ms(t2 - t1), cpu1.user - cpu0.user, cpu1.sys - cpu0.sys, Ms(t1 - t0));
  d.reset();
  TitleClose(title);
  return 0;
}

struct Corpus {
  fsys::path dir;
  std::string titlePath;
};

Corpus& Shared() {
  static Corpus corpus = [] {
    std::string why;
    auto books = kjv::LoadKjv(why);
    if (!books) Die(why);
    Corpus c;
    c.dir = fsys::temp_directory_path() / ("tomebox_bench_display_first_" + std::to_string(::getpid()));
    fsys::remove_all(c.dir);
    if (Status s = kjv::BuildVerseTitle(*books, c.dir, nullptr); !s) Die("cannot build the title set: " + s.where);
    c.titlePath = (c.dir / "KJV.M14").string();
    std::atexit([] { fsys::remove_all(Shared().dir); });
    return c;
  }();
  return corpus;
}

struct ChildTimes {
  double show = 0, user = 0, sys = 0, app = 0, process = 0;
};

ChildTimes SpawnChild(const std::string& titlePath) {
  const Clock::time_point start = Clock::now();
  const std::optional<std::string> text = bench::RunSelf({kChildFlag, titlePath});
  ChildTimes t;
  t.process = Ms(Clock::now() - start);
  if (!text || std::sscanf(text->c_str(), "%lf %lf %lf %lf", &t.show, &t.user, &t.sys, &t.app) != 4)
    Die("the child failed: " + text.value_or("it did not start or exit cleanly"));
  return t;
}

void BM_FirstOpenAndShowInProcessQt(benchmark::State& state) {
  const std::string path = Shared().titlePath;
  ChildTimes sum;
  for (auto _ : state) {
    const ChildTimes t = SpawnChild(path);
    state.SetIterationTime(t.show / 1e3);
    sum.user += t.user;
    sum.sys += t.sys;
    sum.app += t.app;
    sum.process += t.process;
  }
  const double n = double(state.iterations());
  state.counters["user_ms"] = sum.user / n;
  state.counters["sys_ms"] = sum.sys / n;
  state.counters["app_ms"] = sum.app / n;
  state.counters["process_ms"] = sum.process / n;
}
BENCHMARK(BM_FirstOpenAndShowInProcessQt)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

}  // namespace
}  // namespace tb

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], tb::kChildFlag) == 0) return tb::RunChild(argv[2]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
