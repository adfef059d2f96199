// tomebox-cli text / rtf: a topic's regions as copy gives them, plain text (UTF-8) or RTF
// (Windows-1252 as the title stores it).

#include <cstdio>

#include "cli/command.h"
#include "cli/topic_arg.h"
#include "common/cp1252.h"
#include "layout/copy.h"
#include "layout/window_copy.h"
#include "platform/recording_device.h"

namespace tb::cli {
namespace {

// Both regions of the topic copied in `format`; nothing (with `error`) on failure.
std::optional<std::pair<layout::CopyResult, layout::CopyResult>> CopyTopic(const TopicTarget& t,
                                                                           layout::CopyFormat format,
                                                                           std::string* error) {
  platform::RecordingDevice device;
  layout::LayoutSettings settings;
  settings.width = 2000;  // copy lays out with no window: a 2,000-pixel rectangle
  layout::LayoutContext ctx(device, t.fonts, settings);
  t.AttachSources(ctx);
  std::pair<layout::CopyResult, layout::CopyResult> out;
  const struct {
    RecordAddress from, to;
    layout::CopyResult* result;
  } regions[] = {{t.nsr, t.nsrEnd, &out.first}, {t.sr, t.srEnd, &out.second}};
  for (const auto& r : regions) {
    if (r.from == kNoAddress) continue;
    layout::CopySource source{[&t](RecordAddress a) { return t.store->LoadFcObject(a); }, t.fonts, r.from, r.to,
                              layout::TitleWindowCopy(t.title.get())};
    auto copied = layout::CopyRange(ctx, source, std::nullopt, format);
    if (!copied) {
      *error = copied.status().where + " (error " + std::to_string(copied.code()) + ")";
      return std::nullopt;
    }
    *r.result = std::move(*copied);
  }
  return out;
}

int RunText(const Args& args) {
  if (args.positional.size() != 2) return Fail("usage: tomebox-cli text TITLE TOPIC [--json]");
  std::string error;
  auto t = OpenTopic(args.positional[0], args.positional[1], &error);
  if (!t) return Fail(error);
  auto copied = CopyTopic(*t, layout::CopyFormat::PlainOnly, &error);
  if (!copied) return Fail(error);
  const std::string nsr = Cp1252ToUtf8(copied->first.plain), sr = Cp1252ToUtf8(copied->second.plain);
  if (args.json) {
    Json doc = Json::object();
    doc.set("nsr", Json::Text(copied->first.plain));  // Text turns Windows-1252 into UTF-8
    doc.set("sr", Json::Text(copied->second.plain));
    PrintJson(doc);
  } else {
    std::fwrite(nsr.data(), 1, nsr.size(), stdout);
    std::fwrite(sr.data(), 1, sr.size(), stdout);
  }
  return 0;
}

int RunRtf(const Args& args) {
  if (args.positional.size() != 2) return Fail("usage: tomebox-cli rtf TITLE TOPIC");
  std::string error;
  auto t = OpenTopic(args.positional[0], args.positional[1], &error);
  if (!t) return Fail(error);
  auto copied = CopyTopic(*t, layout::CopyFormat::RtfOnly, &error);
  if (!copied) return Fail(error);
  // One document for the whole topic: the non-scrolling region, then the scrolling one.
  layout::RtfFaces faces = copied->first.faces;
  faces.insert(copied->second.faces.begin(), copied->second.faces.end());
  const std::string doc = layout::RtfDocument(faces, copied->first.rtfBody + copied->second.rtfBody);
  std::fwrite(doc.data(), 1, doc.size(), stdout);
  return 0;
}

CommandRegistration textCommand({"text", "text TITLE TOPIC [--json]",
                                  "the plain text of the topic's non-scrolling and scrolling regions as copy gives "
                                  "it (TOPIC: a topic number or a context string), in UTF-8 with CR LF line ends. "
                                  "--json: {nsr, sr}",
                                  {},
                                  &RunText});
CommandRegistration rtfCommand({"rtf", "rtf TITLE TOPIC",
                                "the topic as copy gives it in RTF (the non-scrolling region, then the scrolling "
                                "one, in one document), Windows-1252 as the title stores it",
                                {},
                                &RunRtf});

}  // namespace
}  // namespace tb::cli
