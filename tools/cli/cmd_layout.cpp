// tomebox-cli layout: the frames of every content record of a title's topics, each record laid
// out alone in a fresh layout context on the reference device or with the real fonts.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>

#include "cli/command.h"
#include "cli/open_title.h"
#include "cli/layout_device.h"
#include "common/cp1252.h"
#include "platform/device.h"
#include "tomebox/diagnostics.h"

namespace tb::cli {
namespace {

using diag::FrameView;
using diag::RecordLayoutView;

// Lays out a title's content records one by one and prints the resulting frames, for looking at
// layout results in isolation. RunLayout reads the options, makes the device, opens the title and
// calls LayOutRecordsAlone with a callback that receives one topic at a time. The callback goes
// through the non-scrolling and then the scrolling region. It prints frames through PrintFrames or
// gathers them through FrameJson into a list that is written after the call succeeds.
Json FrameJson(const FrameView& f) {
  Json o = Json::object();
  o.set("type", f.type);
  o.set("flags", f.flags);
  o.set("x", f.x);
  o.set("y", f.y);
  o.set("width", f.width);
  o.set("height", f.height);
  o.set("ascent", f.ascent);
  o.set("hotspot", f.hotspot);
  o.set("hotspot_cmd", f.hotspotCmd);
  o.set("first_pos", f.firstPos);
  o.set("char_pos", f.charPos);
  o.set("last_pos", f.lastPos);
  // The keys above are common to all frames; these further ones depend on the frame's type. A
  // reader of the JSON has to expect them to be missing on other types.
  if (f.isText()) {
    o.set("text_offset", f.textOffset);
    o.set("count", f.count);
    o.set("font", f.font);
    o.set("text", Json::text(f.text));
  } else if (f.isBorder()) {
    o.set("border", f.border);
  } else if (f.isPictureRegion()) {
    o.set("kind", f.kind);
  }
  return o;
}

// Writes a heading line for the record and one line per frame. It expects a record that was laid
// out; the caller handles those with an error.
void PrintFrames(const RecordLayoutView& item) {
  std::printf("  record %u: type 0x%02x, count %u: %d x %d, positions %d, hotspots %u\n", item.recordAddress,
              item.type, item.count, item.width, item.height, item.positions, item.hotspots);
  for (const FrameView& f : item.frames) {
    std::printf("    %-16s pos %d..%d", f.typeName, f.charPos, f.lastPos);
    // Marker frames are listed with their positions alone, without place and size.
    if (!f.marker) std::printf("  %d,%d %dx%d asc %d", f.x, f.y, f.width, f.height, f.ascent);
    // Hotspot 0 means the frame belongs to none, so nothing is printed.
    if (f.hotspot) std::printf("  hotspot %u", f.hotspot);
    if (f.isText()) std::printf("  font %d \"%s\"", f.font, Cp1252ToUtf8(f.text).c_str());
    std::printf("\n");
  }
}

// Reads a whole decimal number between lo and hi, both included. *out is written on success alone,
// so a refused value leaves the setting as it was.
bool ParseInt(const std::string& s, int lo, int hi, int* out) {
  char* end = nullptr;
  const long v = std::strtol(s.c_str(), &end, 10);
  // Anything left after the digits is refused: "600px" stops at the "p". The empty string needs
  // its own test, since strtol gives 0 and *end is already the closing zero, which would pass for
  // a range that includes 0.
  if (s.empty() || *end || v < lo || v > hi) return false;
  *out = int(v);
  return true;
}

int RunLayout(const Args& args) {
  if (args.positional.empty()) return Fail("usage: tomebox-cli layout TITLE [TOPIC...] [options] [--json]");
  diag::RecordLayoutSettings settings;
  // The width used when --width is absent. The bounds below apply to values the user gives.
  settings.width = 600;
  if (args.has("--width") && !ParseInt(args.value("--width"), 1, 30000, &settings.width))
    return Fail("--width must be a number of pixels (1 to 30000)");
  if (args.has("--zoom") && !ParseInt(args.value("--zoom"), 10, 1000, &settings.zoom))
    return Fail("--zoom must be a percentage (10 to 1000)");
  settings.extraction = args.has("--extract");
  // A set, so a topic named twice is asked for once. Left empty when no topic is given, which
  // stands for all topics.
  std::set<uint32_t> wanted;
  for (size_t i = 1; i < args.positional.size(); ++i) {
    int n = 0;
    if (!ParseInt(args.positional[i], 0, 0x7FFFFFFF, &n)) return Fail("TOPIC must be a topic number");
    wanted.insert(uint32_t(n));
  }
  const std::string deviceName = args.value("--device", "reference");
  // Locals are destroyed in reverse order, so moving this below device would end the session while
  // the device still exists.
  std::shared_ptr<void> qtSession;  // declared first: it outlives the device
  std::string deviceError;
  std::unique_ptr<platform::Device> device = MakeNamedDevice(deviceName, &qtSession, &deviceError);
  if (!device) return Fail(deviceError);

  std::string message;
  TitlePtr opened = OpenTitleFor(args.positional[0], args.text(0), &message);
  if (!opened) return Fail(message);
  Json list = Json::array();
  diag::DiagFailure failure;
  // The callback captures the locals by reference and adds to list while the call runs. In text
  // mode topics are printed as they arrive, so output may already be there when the call fails; in
  // JSON mode a failure leaves standard output empty.
  const bool laidOut = diag::LayOutRecordsAlone(
      opened.get(), *device, settings, wanted, [&](const diag::TopicLayoutView& topic) {
        if (!args.json) std::printf("topic %u \"%s\"\n", topic.number, Cp1252ToUtf8(topic.title).c_str());
        // Pairs each region with its output name, so both are handled by the same loop. The
        // pointers refer to the topic passed to this one callback and are not kept after it.
        const struct {
          const char* name;
          const std::vector<RecordLayoutView>* records;
        } regions[] = {{"nsr", &topic.nonScrolling}, {"sr", &topic.scrolling}};
        Json regionsJson = Json::object();
        for (const auto& region : regions) {
          Json fcs = Json::array();
          // Text mode leaves out the heading of an empty region. JSON keeps both keys, with an
          // empty array where there are no records.
          if (!args.json && !region.records->empty()) std::printf(" %s\n", region.name);
          for (const RecordLayoutView& item : *region.records) {
            // A record that failed is reported in its place, and the loop goes on to the next. Its
            // entry has "error" in place of the size and frames, so a reader should test for that
            // key first.
            if (item.error) {
              if (args.json) {
                Json o = Json::object();
                o.set("record_address", item.recordAddress);
                o.set("type", item.type);
                o.set("count", item.count);
                o.set("error", item.error);
                fcs.push(std::move(o));
              } else {
                std::printf("  record %u: layout failed (error %u)\n", item.recordAddress, item.error);
              }
              continue;
            }
            if (!args.json) {
              PrintFrames(item);
              continue;
            }
            Json o = Json::object();
            o.set("record_address", item.recordAddress);
            o.set("type", item.type);
            o.set("count", item.count);
            o.set("width", item.width);
            o.set("height", item.height);
            o.set("end_y", item.endY);
            o.set("positions", item.positions);
            o.set("hotspots", item.hotspots);
            Json frames = Json::array();
            for (const FrameView& f : item.frames) frames.push(FrameJson(f));
            o.set("frames", std::move(frames));
            fcs.push(std::move(o));
          }
          regionsJson.set(region.name, std::move(fcs));
        }
        if (args.json) {
          Json t = Json::object();
          t.set("number", topic.number);
          // Moved, not copied, because a topic can hold many frames and regionsJson is not used
          // again.
          t.set("regions", std::move(regionsJson));
          list.push(std::move(t));
        }
      },
      &failure);
  if (!laidOut) return Fail(failure.where + " (error " + std::to_string(failure.code) + ")");
  if (args.json) {
    Json doc = Json::object();
    doc.set("topics", std::move(list));
    PrintJson(doc);
  }
  return 0;
}

// The options in the second list are the ones RunLayout reads with a value. --extract is tested
// for presence alone and is not listed there.
CommandRegistration layoutCommand(
    {"layout",
     "layout TITLE [TOPIC...] [--device reference|qt] [--width PX] [--zoom P] [--extract]",
     "lays out every content record of both regions of the topics (all, or those numbered), each record alone "
     "in a fresh layout context, at --width pixels (600) and --zoom percent (100) on the reference device "
     "(fixed metrics) or with the real fonts (qt); --extract lays out for text extraction. --json: {topics: "
     "[{number, regions: {nsr: [FC], sr: [FC]}}]}, FC = {record_address, type, count, width, height, end_y, "
     "positions, hotspots, frames: [{type, flags, x, y, width, height, ascent, hotspot, hotspot_cmd, first_pos, "
     "char_pos, last_pos, and text_offset, count, font, text (text) or border (border box)}]}; an FC whose "
     "frames do not fit has error 1001 instead",
     {"--device", "--width", "--zoom"},
     &RunLayout});

}  // namespace
}  // namespace tb::cli
