// tomebox-cli render: a topic painted into a PNG, optionally with the hits of a query
// highlighted.

#include <cstdlib>
#include <memory>

#include "cli/command.h"
#include "cli/layout_device.h"
#include "cli/topic_arg.h"
#include "common/cp1252.h"
#include "layout/image_window.h"
#include "layout/layout_context.h"
#include "layout/topic_view.h"
#include "tomebox/search.h"

#ifdef TOMEBOX_CLI_QT
#include <QImage>

#include "platform/qt/qt_device.h"
#endif

namespace tb::cli {
namespace {

// The highlight entries of `query` in the topic; empty when it has no hits there.
std::vector<HighlightEntry> HitsOf(const TopicTarget& t, const std::string& query, std::string* error) {
  fts::HitListHandle* hits = nullptr;
  QueryError qe;
  TopicList* result = QueryRun(t.title.get(), 0, query, nullptr, 8, &hits, &qe);
  std::vector<HighlightEntry> entries;
  if (qe.code && !result) *error = "query error " + std::to_string(qe.code);
  HighlightList* list = HitsOfTopic(hits, t.topic.number);
  if (list) entries = list->entries;
  HighlightListFree(list);
  TopicListFree(result);
  return entries;
}

int RunRender(const Args& args) {
  if (args.positional.size() != 3)
    return Fail("usage: tomebox-cli render TITLE TOPIC OUT.png [--width PX] [--highlight QUERY] [--device reference|qt]");
#ifdef TOMEBOX_CLI_QT
  int width = 600;
  if (args.has("--width")) {
    char* end = nullptr;
    const std::string v = args.value("--width");
    const long w = std::strtol(v.c_str(), &end, 10);
    if (v.empty() || *end || w < 16 || w > 10000) return Fail("--width must be a number of pixels (16 to 10000)");
    width = int(w);
  }
  std::shared_ptr<void> qtSession;  // first: it outlives the devices
  std::string error;
  const std::string deviceName = args.value("--device", "qt");
  std::unique_ptr<platform::Device> measuring = MakeNamedDevice(deviceName, &qtSession, &error);
  if (!measuring) return Fail(error);
  auto t = OpenTopic(args.positional[0], args.positional[1], &error);
  if (!t) return Fail(error);
  std::vector<HighlightEntry> hits;
  if (args.has("--highlight")) {
    hits = HitsOf(*t, Utf8ToCp1252(args.value("--highlight")), &error);
    if (!error.empty()) return Fail(error);
  }
  layout::LayoutSettings settings;
  settings.width = width;
  // The height comes from a first layout; the image is then made that tall.
  int height = 0;
  {
    layout::LayoutContext probe(*measuring, t->fonts, settings);
    layout::TitleWindowSource probeWindows(t->title.get());
    probe.setWindowSource(&probeWindows);
    height = LayOutTopic(probe, *t, &error);
    if (height < 0) return Fail(error);
  }
  if (!qtSession) MakeQtMeasuringDevice(&qtSession);  // fonts need the application
  QImage image(width, std::max(height, 1), QImage::Format_RGB32);
  image.fill(Qt::white);
  image.setDotsPerMeterX(3780);  // 96 pixels per inch
  image.setDotsPerMeterY(3780);
  auto canvas = std::make_unique<platform::QtDevice>(std::move(image));
  layout::LayoutContext paintFonts(*canvas, t->fonts, settings);
  std::unique_ptr<layout::LayoutContext> ctx;
  if (deviceName == "qt")
    ctx = std::make_unique<layout::LayoutContext>(*canvas, t->fonts, settings);
  else
    ctx = std::make_unique<layout::LayoutContext>(*measuring, t->fonts, settings);
  if (LayOutTopic(*ctx, *t, &error) < 0) return Fail(error);
  layout::TopicView view(*ctx);
  view.windows = t->windows.get();  // embedded windows, drawn where they stand
  if (deviceName == "reference") view.setPaintContext(&paintFonts);
  view.SetHighlights(hits);
  if (const uint16_t e = view.Paint({0, 0, width, std::max(height, 1)})) return Fail("painting failed (error " + std::to_string(e) + ")");
  if (!canvas->image()->save(QString::fromStdString(args.positional[2]), "PNG"))
    return Fail("cannot write '" + args.positional[2] + "'");
  std::printf("%d x %d, %zu hits\n", width, height, hits.size());
  return 0;
#else
  return Fail("this build has no Qt device");
#endif
}

CommandRegistration renderCommand(
    {"render", "render TITLE TOPIC OUT.png [--width PX] [--highlight QUERY] [--device reference|qt]",
     "paints both regions of the topic, one below the other, into a PNG --width pixels wide (600) and as tall as "
     "the topic; --highlight marks the hits of a full-text query; --device qt (the default) lays out with the "
     "machine's fonts, reference with the fixed reference metrics (drawn with the machine's fonts at the "
     "reference positions)",
     {"--width", "--highlight", "--device"},
     &RunRender});

}  // namespace
}  // namespace tb::cli
