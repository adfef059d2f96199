// tomebox-cli text / rtf: a topic's regions as copy gives them, plain text (UTF-8) or RTF
// (Windows-1252 as the title stores it).

#include <cstdio>

#include "cli/chosen_topic.h"
#include "cli/command.h"
#include "common/cp1252.h"
#include "tomebox/display.h"

namespace tb::cli {
namespace {

// The plain text of both regions through a display object, as the viewer's copy command gets
// it; an empty region gives empty text.
std::optional<std::pair<std::string, std::string>> TopicText(const ChosenTopic& t, std::string* error) {
  // One display object serves both regions in turn: each pass shows a region at its start address
  // and then copies what is shown. On failure the function returns nothing and fills *error, so a
  // caller never gets one region without learning that the other failed.
  uint16_t code = 0;
  DisplayPtr display = DisplayCreate(t.title.get(), &code);
  if (!display) {
    *error = "no display object for the title (error " + std::to_string(code) + ")";
    return std::nullopt;
  }
  std::pair<std::string, std::string> out;
  // Ties each region's start address to its display constant and to the half of the result it
  // fills, so one loop handles both. The text pointers refer to out, which must therefore stay in
  // place until the loop ends.
  const struct {
    uint32_t start;
    int region;
    std::string* text;
  } regions[] = {{t.topic.nonScrolling, DISPLAY_REGION_NON_SCROLLING, &out.first},
                 {t.topic.scrolling, DISPLAY_REGION_SCROLLING, &out.second}};
  for (const auto& r : regions) {
    // A topic may lack a region. Its text then stays the empty string that out began with.
    if (r.start == diag::kNoAddress) continue;
    // Copying works on what the display shows, so the show must come first. If it fails, no copy
    // is tried and code still holds the reason for the check below.
    auto copied = DisplayShowAt(display.get(), r.start, r.region, 0, &code)
                      ? DisplayCopy(display.get(), false, DISPLAY_COPY_TEXT, &code)
                      : std::nullopt;
    if (copied) {
      *r.text = std::move(copied->plain);
    } else if (code != TITLE_ERR_COPY_EMPTY) {
      *error = "record " + std::to_string(r.start) + ": copy failed (error " + std::to_string(code) + ")";
      return std::nullopt;
    }
  }
  return out;
}

// Chooses the topic, takes both texts from TopicText and writes the non-scrolling one first. Plain
// output joins the two without a separator; --json keeps them apart as nsr and sr.
int RunText(const Args& args) {
  if (args.positional.size() != 2) return Fail("usage: tomebox-cli text TITLE TOPIC [--json]");
  std::string error;
  auto t = ChooseTopic(args.positional[0], args.positional[1], &error);
  if (!t) return Fail(error);
  auto copied = TopicText(*t, &error);
  if (!copied) return Fail(error);
  const std::string nsr = Cp1252ToUtf8(copied->first), sr = Cp1252ToUtf8(copied->second);
  if (args.json) {
    Json doc = Json::object();
    // The unconverted strings are passed here. Giving nsr and sr instead would encode twice: the
    // byte E9 (é) becomes C3 A9, and a second pass would turn that into "Ã©".
    doc.set("nsr", Json::text(copied->first));  // Text turns Windows-1252 into UTF-8
    doc.set("sr", Json::text(copied->second));
    PrintJson(doc);
  } else {
    // Written by length, so a zero byte or a percent sign in the text has no special effect.
    std::fwrite(nsr.data(), 1, nsr.size(), stdout);
    std::fwrite(sr.data(), 1, sr.size(), stdout);
  }
  return 0;
}

// Unlike RunText this needs no display object: TopicRtfDocument builds one document from the title
// and the topic, and failure says where it stopped.
int RunRtf(const Args& args) {
  if (args.positional.size() != 2) return Fail("usage: tomebox-cli rtf TITLE TOPIC");
  std::string error;
  auto t = ChooseTopic(args.positional[0], args.positional[1], &error);
  if (!t) return Fail(error);
  diag::DiagFailure failure;
  auto doc = diag::TopicRtfDocument(t->title.get(), t->topic, &failure);
  if (!doc) return Fail(failure.where + " (error " + std::to_string(failure.code) + ")");
  // The bytes go out unconverted, because the document is in Windows-1252; turning it into UTF-8
  // would change its non-ASCII characters.
  std::fwrite(doc->data(), 1, doc->size(), stdout);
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
