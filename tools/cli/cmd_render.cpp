// tomebox-cli render: a topic painted into a PNG, optionally with the hits of a query
// highlighted, through the display objects the viewer uses.

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "cli/command.h"
#include "cli/layout_device.h"
#include "cli/topic_displays.h"
#include "common/cp1252.h"
#include "platform/recording_device.h"
#include "tomebox/search.h"

#ifdef TOMEBOX_CLI_QT
#include <QImage>

#include "platform/qt/qt_device.h"
#endif

namespace tb::cli {
namespace {

// Taller than any topic: a display laid out in it holds its whole region.
constexpr int kWholeRegion = 1 << 22;

#ifdef TOMEBOX_CLI_QT
QImage Image96(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::white);
  image.setDotsPerMeterX(3780);  // 96 pixels per inch
  image.setDotsPerMeterY(3780);
  return image;
}
#endif

// The highlights of `query` in topic `number`; null when it has no hits there.
HighlightListPtr HitsOf(Title* title, int32_t number, const std::string& query, std::string* error) {
  fts::HitListHandle* hits = nullptr;
  QueryError qe;
  TopicListPtr result(QueryRun(title, 0, query, nullptr, 8, &hits, &qe));
  if (qe.code && !result) *error = "query error " + std::to_string(qe.code);
  return HighlightListPtr(number >= 0 ? HitsOfTopic(hits, uint32_t(number)) : nullptr);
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
  const std::string deviceName = args.value("--device", "qt");
  if (deviceName != "qt" && deviceName != "reference") return Fail("--device must be reference or qt");
  std::shared_ptr<void> qtSession;  // first: it outlives the devices
  MakeQtMeasuringDevice(&qtSession);  // fonts need the application, also to paint reference layouts
  // The displays measure on devices like the window's: the machine's fonts, or the reference
  // metrics (then painted with the machine's fonts at the reference positions).
  OffscreenWindow window({width, kWholeRegion}, [&]() -> std::unique_ptr<platform::Device> {
    if (deviceName == "reference") return std::make_unique<platform::RecordingDevice>();
    return std::make_unique<platform::QtDevice>(Image96(16, 16));
  });
  std::string error;
  auto t = ShowTopicRegions(args.positional[0], args.positional[1], window, &error);
  if (!t) return Fail(error);
  HighlightListPtr hits;
  if (args.has("--highlight")) {
    hits = HitsOf(t->title.get(), t->number, Utf8ToCp1252(args.value("--highlight")), &error);
    if (!error.empty()) return Fail(error);
  }
  // Both regions, one below the other, each laid out whole.
  int height = 0;
  for (DisplayPtr& d : t->regions) {
    uint16_t e = 0;
    const platform::Rect rect{0, height, width, height + kWholeRegion};
    if (!DisplaySetRect(d.get(), &rect, &e)) return Fail("layout failed (error " + std::to_string(e) + ")");
    DisplaySetHighlights(d.get(), hits.get(), false, &e);
    height += DisplayGetExtent(d.get()).height;
  }
  platform::QtDevice canvas(Image96(width, std::max(height, 1)));
  for (DisplayPtr& d : t->regions) {
    uint16_t e = 0;
    if (!DisplayPaint(d.get(), canvas, {0, 0, width, std::max(height, 1)}, &e))
      return Fail("painting failed (error " + std::to_string(e) + ")");
    DisplaySetHighlights(d.get(), nullptr, false, &e);  // the list goes before the display
  }
  if (!canvas.image()->save(QString::fromStdString(args.positional[2]), "PNG"))
    return Fail("cannot write '" + args.positional[2] + "'");
  std::printf("%d x %d, %u hits\n", width, height, HighlightCount(hits.get()));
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
