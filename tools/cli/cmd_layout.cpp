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
#include "layout/layout.h"
#include "layout/image_window.h"
#include "layout/picture_source.h"
#include "title/font_loader.h"
#include "title/title_state.h"
#include "title/topic_title.h"
#include "title/topic_walk.h"

namespace tb::cli {
namespace {

using layout::Frame;
using layout::LayoutItem;

const char* FrameName(uint8_t type) {
  switch (type) {
    case layout::FRAME_TEXT: return "text";
    case layout::FRAME_PICTURE: return "picture";
    case layout::FRAME_PICTURE_HOTSPOT: return "picture-hotspot";
    case layout::FRAME_BORDER: return "border";
    case layout::FRAME_WINDOW: return "window";
    case layout::FRAME_PICTURE_REGION: return "picture-region";
    case layout::FRAME_MARK_PARA_END: return "para-end";
    case layout::FRAME_MARK_LINE_BREAK: return "line-break";
    case layout::FRAME_MARK_TAB: return "tab";
    case layout::FRAME_MARK_LINE_END_EXTRA: return "line-end-extra";
    case layout::FRAME_MARK_NBSP: return "nbsp";
    case layout::FRAME_MARK_SOFT_HYPHEN: return "soft-hyphen";
    case layout::FRAME_MARK_END: return "end";
    case layout::FRAME_COPY_TAB: return "copy-tab";
    case layout::FRAME_COPY_PARA_END: return "copy-para-end";
    case layout::FRAME_COPY_TOPIC_END: return "copy-topic-end";
    case layout::FRAME_COPY_CELL_END: return "copy-cell-end";
    case layout::FRAME_COPY_ROW_END: return "copy-row-end";
    case layout::FRAME_COPY_LINE_BREAK: return "copy-line-break";
    case layout::FRAME_COPY_NBSP: return "copy-nbsp";
    default: return "?";
  }
}

// The characters of a text frame, from the FC's text block.
std::string FrameText(const LayoutItem& item, const Frame& f) {
  const auto text = item.fc.Text();
  if (f.textOffset > text.size() || f.count > text.size() - f.textOffset) return {};
  return std::string(reinterpret_cast<const char*>(text.data()) + f.textOffset, f.count);
}

Json FrameJson(const LayoutItem& item, const Frame& f) {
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
  if (f.type == layout::FRAME_TEXT) {
    o.set("text_offset", f.textOffset);
    o.set("count", f.count);
    o.set("font", f.font);
    o.set("text", Json::Text(FrameText(item, f)));
  } else if (f.type == layout::FRAME_BORDER) {
    o.set("border", f.border);
  } else if (f.type == layout::FRAME_PICTURE_HOTSPOT || f.type == layout::FRAME_PICTURE_REGION) {
    o.set("kind", f.kind);
  }
  return o;
}

void PrintFrames(const LayoutItem& item) {
  std::printf("  record %u: type 0x%02x, count %u: %d x %d, positions %d, hotspots %u\n", item.fc.address,
              item.fc.object.type, item.fc.object.count, item.width, item.height, item.positions, item.hotspotsEnd);
  for (const Frame& f : item.frames) {
    std::printf("    %-16s pos %d..%d", FrameName(f.type), f.charPos, f.lastPos);
    if (!f.marker()) std::printf("  %d,%d %dx%d asc %d", f.x, f.y, f.width, f.height, f.ascent);
    if (f.hotspot) std::printf("  hotspot %u", f.hotspot);
    if (f.type == layout::FRAME_TEXT)
      std::printf("  font %d \"%s\"", f.font, Cp1252ToUtf8(FrameText(item, f)).c_str());
    std::printf("\n");
  }
}

bool ParseInt(const std::string& s, int lo, int hi, int* out) {
  char* end = nullptr;
  const long v = std::strtol(s.c_str(), &end, 10);
  if (s.empty() || *end || v < lo || v > hi) return false;
  *out = int(v);
  return true;
}

struct OpenedTitle {
  Title* title = nullptr;
  ~OpenedTitle() {
    if (title) TitleClose(title);
  }
};

int RunLayout(const Args& args) {
  if (args.positional.empty()) return Fail("usage: tomebox-cli layout TITLE [TOPIC...] [options] [--json]");
  layout::LayoutSettings settings;
  settings.width = 600;
  if (args.has("--width") && !ParseInt(args.value("--width"), 1, 30000, &settings.width))
    return Fail("--width must be a number of pixels (1 to 30000)");
  if (args.has("--zoom") && !ParseInt(args.value("--zoom"), 10, 1000, &settings.zoom))
    return Fail("--zoom must be a percentage (10 to 1000)");
  const bool extraction = args.has("--extract");
  std::set<uint32_t> wanted;
  for (size_t i = 1; i < args.positional.size(); ++i) {
    int n = 0;
    if (!ParseInt(args.positional[i], 0, 0x7FFFFFFF, &n)) return Fail("TOPIC must be a topic number");
    wanted.insert(uint32_t(n));
  }
  const std::string deviceName = args.value("--device", "reference");
  std::shared_ptr<void> qtSession;  // declared first: it outlives the device
  std::string deviceError;
  std::unique_ptr<platform::Device> device = MakeNamedDevice(deviceName, &qtSession, &deviceError);
  if (!device) return Fail(deviceError);

  std::string message;
  TitlePtr opened = OpenTitleFor(args.positional[0], args.text(0), &message);
  if (!opened) return Fail(message);
  OpenedTitle t{opened.release()};
  TopicStore* store = TitleTopicStore(t.title);
  const FontTable* fonts = TitleFontTable(t.title);
  if (!store || !fonts) return Fail("the title has no topics or no fonts");
  auto topics = ListTopics(*store);
  if (!topics) return Fail("|TOPIC: " + topics.status().where + " (error " + std::to_string(topics.code()) + ")");

  layout::LayoutContext ctx(*device, fonts, settings);
  layout::TitlePictureSource pictures(t.title);
  ctx.setPictureSource(&pictures);
  layout::TitleWindowSource windows(t.title);
  ctx.setWindowSource(&windows);
  Json list = Json::array();
  for (const TopicEntry& e : *topics) {
    if (!wanted.empty() && !wanted.count(e.number)) continue;
    const RecordAddress nsr = e.header.NonScrollingStart(), sr = e.header.ScrollingStart();
    const RecordAddress end = e.header.TopicEnd();
    struct Region {
      const char* name;
      RecordAddress from, to;
    };
    const Region regions[] = {{"nsr", nsr, sr != kNoAddress ? sr : end}, {"sr", sr, end}};
    Json regionsJson = Json::object();
    if (!args.json) std::printf("topic %u \"%s\"\n", e.number, Cp1252ToUtf8(e.title).c_str());
    for (const Region& region : regions) {
      Json fcs = Json::array();
      if (region.from != kNoAddress) {
        auto chain = RecordChain(*store, region.from, region.to);
        if (!chain) return Fail("|TOPIC: " + chain.status().where);
        if (!args.json && !chain->empty()) std::printf(" %s\n", region.name);
        for (RecordAddress r : *chain) {
          auto fc = store->LoadFcObject(r);
          if (!fc) return Fail("|TOPIC record " + std::to_string(r) + ": error " + std::to_string(fc.code()));
          const uint8_t type = fc->object.type;
          const uint16_t count = fc->object.count;
          ctx.FreeAllLayoutItems();  // each record alone, in a fresh context
          const int index = layout::LayOutFC(ctx, std::move(*fc), false, extraction);
          if (index < 0) {
            if (args.json) {
              Json o = Json::object();
              o.set("record_address", r);
              o.set("type", type);
              o.set("count", count);
              o.set("error", layout::LAYOUT_ERR_OUT_OF_MEMORY);
              fcs.push(std::move(o));
            } else {
              std::printf("  record %u: layout failed (error %u)\n", r, layout::LAYOUT_ERR_OUT_OF_MEMORY);
            }
            continue;
          }
          const LayoutItem& item = *ctx.Item(index);
          if (!args.json) {
            PrintFrames(item);
            continue;
          }
          Json o = Json::object();
          o.set("record_address", r);
          o.set("type", type);
          o.set("count", count);
          o.set("width", item.width);
          o.set("height", item.height);
          o.set("end_y", item.endY);
          o.set("positions", item.positions);
          o.set("hotspots", item.hotspotsEnd);
          Json frames = Json::array();
          for (const Frame& f : item.frames) frames.push(FrameJson(item, f));
          o.set("frames", std::move(frames));
          fcs.push(std::move(o));
        }
      }
      regionsJson.set(region.name, std::move(fcs));
    }
    if (args.json) {
      Json topic = Json::object();
      topic.set("number", e.number);
      topic.set("regions", std::move(regionsJson));
      list.push(std::move(topic));
    }
  }
  if (args.json) {
    Json doc = Json::object();
    doc.set("topics", std::move(list));
    PrintJson(doc);
  }
  return 0;
}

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
