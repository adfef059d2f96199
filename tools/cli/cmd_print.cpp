// tomebox-cli print: a topic printed into a PDF through the display objects' printing, text
// kept as text.

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "cli/command.h"
#include "cli/layout_device.h"
#include "cli/topic_displays.h"
#include "common/cp1252.h"
#include "platform/recording_device.h"

#ifdef TOMEBOX_CLI_QT
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>

#include "platform/qt/qt_device.h"
#endif

namespace tb::cli {
namespace {

int RunPrint(const Args& args) {
  if (args.positional.size() != 3) return Fail("usage: tomebox-cli print TITLE TOPIC OUT.pdf [--page-height PX]");
#ifdef TOMEBOX_CLI_QT
  std::shared_ptr<void> qtSession;  // first: it outlives the devices
  MakeQtMeasuringDevice(&qtSession);  // fonts need the application
  // Printing needs a window on the display objects, though it lays out on the printer.
  OffscreenWindow window({16, 16}, [] { return std::make_unique<platform::RecordingDevice>(); });
  std::string error;
  auto t = ShowTopicRegions(args.positional[0], args.positional[1], window, &error);
  if (!t) return Fail(error);
  QPdfWriter writer(QString::fromStdString(args.positional[2]));
  writer.setResolution(96);
  writer.setPageSize(QPageSize(QPageSize::A4));
  writer.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
  writer.setTitle(QString::fromStdString(Cp1252ToUtf8(t->caption)));
  const QRect paint = writer.pageLayout().paintRectPixels(96);
  platform::QtDevice device(&writer);
  platform::Rect page{0, 0, paint.width(), paint.height()};
  if (args.has("--page-height")) {
    // A shorter page (the rest of each sheet stays empty), to see many page breaks.
    const int h = std::atoi(args.value("--page-height").c_str());
    if (h < 50 || h > paint.height()) return Fail("--page-height must be 50 to " + std::to_string(paint.height()));
    page.bottom = h;
  }
  if (!device.startDocument(t->caption)) return Fail("cannot start the PDF document");
  int pages = 0;
  const DisplayPageCallback pageCall = [&](bool begin, intptr_t) {
    if (begin) ++pages;
    return begin ? device.startPage() : device.endPage();
  };
  // Both regions, the scrolling one continuing on the non-scrolling one's last page. Text past
  // the right edge is printed in further passes from the leftmost place a region left.
  int hpos = 0;
  do {
    platform::Rect output = page;
    int next = 0;
    for (DisplayPtr& d : t->regions) {
      int h = hpos;
      uint16_t e = 0;
      if (!DisplayPrint(d.get(), device, false, page, &output, &h, pageCall, 0, &e)) {
        if (e == TITLE_ERR_NO_LAYOUT) continue;  // a region with nothing in it
        return Fail("printing failed (error " + std::to_string(e) + ")");
      }
      if (h != 0 && (next == 0 || h < next)) next = h;
    }
    device.endPage();  // the last page is left open for the caller
    hpos = next;
  } while (hpos != 0);
  if (!device.endDocument()) return Fail("cannot finish '" + args.positional[2] + "'");
  std::printf("%d page%s\n", pages, pages == 1 ? "" : "s");
  return 0;
#else
  return Fail("this build has no Qt device");
#endif
}

CommandRegistration printCommand({"print", "print TITLE TOPIC OUT.pdf [--page-height PX]",
                                  "prints both regions of the topic onto A4 pages of a PDF (text kept as text), "
                                  "breaking pages between lines; --page-height uses only the top PX pixels (96 "
                                  "per inch) of each page",
                                  {"--page-height"},
                                  &RunPrint});

}  // namespace
}  // namespace tb::cli
