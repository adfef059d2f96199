// tomebox-cli print: a topic printed into a PDF through the engine's printing, text kept as
// text.

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "cli/command.h"
#include "cli/layout_device.h"
#include "cli/topic_arg.h"
#include "common/cp1252.h"
#include "layout/layout_context.h"
#include "layout/print.h"
#include "layout/topic_view.h"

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
  std::string error;
  auto t = OpenTopic(args.positional[0], args.positional[1], &error);
  if (!t) return Fail(error);
  std::shared_ptr<void> qtSession;  // first: it outlives the device
  MakeQtMeasuringDevice(&qtSession);  // fonts need the application
  QPdfWriter writer(QString::fromStdString(args.positional[2]));
  writer.setResolution(96);
  writer.setPageSize(QPageSize(QPageSize::A4));
  writer.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
  writer.setTitle(QString::fromStdString(Cp1252ToUtf8(t->topic.title)));
  const QRect paint = writer.pageLayout().paintRectPixels(96);
  platform::QtDevice device(&writer);
  layout::LayoutSettings settings;
  settings.width = paint.width();
  layout::LayoutContext ctx(device, t->fonts, settings);
  if (t->windows) t->windows->printer = true;  // image windows then print their notice lines
  if (LayOutTopic(ctx, *t, &error) < 0) return Fail(error);
  layout::TopicView view(ctx);
  view.windows = t->windows.get();
  if (!device.startDocument(t->topic.title)) return Fail("cannot start the PDF document");
  layout::PrintJob job;
  job.page = {0, 0, paint.width(), paint.height()};
  if (args.has("--page-height")) {
    // A shorter page (the rest of each sheet stays empty), to see many page breaks.
    const int h = std::atoi(args.value("--page-height").c_str());
    if (h < 50 || h > paint.height()) return Fail("--page-height must be 50 to " + std::to_string(paint.height()));
    job.page.bottom = h;
  }
  job.output = job.page;
  // Text past the right edge is printed in further passes from where it was left.
  int pages = 0;
  do {
    if (const uint16_t e = layout::PrintItems(ctx, view, job)) return Fail("printing failed (error " + std::to_string(e) + ")");
    pages += job.pages;
    job.pages = 0;
    device.endPage();  // the last page is left open for the caller
    job.output = job.page;
  } while (job.hpos != 0);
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
