// tomebox-cli fonts TITLE [N...]: the faces of "|FONT" and what each font number resolves to.

#include <charconv>
#include <cstdio>

#include "cli/command.h"
#include "cli/open_title.h"
#include "common/cp1252.h"
#include "tomebox/diagnostics.h"

namespace tb::cli {
namespace {

// Lists the faces of a title's font table and shows what font numbers resolve to. Run first parses
// the numbers, then opens the title and reads the table, and without numbers takes all from 0 to
// fontCount - 1. Each number is resolved separately through ResolveTitleFont, then printed at once
// or collected for a single JSON document. The two colour helpers give the same red, green, blue
// order in both output forms.
Json ColourJson(platform::Colour c) {
  Json a = Json::array();
  a.push(int(c.r));
  a.push(int(c.g));
  a.push(int(c.b));
  return a;
}

std::string ColourText(platform::Colour c) {
  return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

int Run(const Args& args) {
  if (args.positional.empty()) return Fail("usage: fonts TITLE [N...]");
  std::vector<uint32_t> numbers;
  // Numbers are checked before the title is opened, so a typing mistake is reported without
  // touching the file.
  for (size_t i = 1; i < args.positional.size(); ++i) {
    const std::string& s = args.positional[i];
    uint32_t n = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    // from_chars stops at the first character it cannot use, so success alone is not enough. "12a"
    // parses as 12 with end at the "a" and is refused here; "-1" and an empty argument fail
    // through ec, as does a number too large for 32 bits.
    if (ec != std::errc() || end != s.data() + s.size()) return Fail("not a font number: " + s);
    numbers.push_back(n);
  }

  std::string message;
  TitlePtr opened = OpenTitleFor(args.positional[0], Utf8ToCp1252(args.positional[0]), &message);
  if (!opened) return Fail(message);
  Title* title = opened.get();
  uint16_t code = 0;
  std::optional<diag::TitleFontsView> table = diag::TitleFonts(title, &code);
  if (!table) return Fail(args.positional[0] + ": no usable |FONT (error " + std::to_string(code) + ")");
  // No numbers given means the whole table: with fontCount 3 the list becomes 0, 1, 2. This has to
  // wait until the table is read.
  if (args.positional.size() == 1)
    for (uint32_t n = 0; n < table->fontCount; ++n) numbers.push_back(n);

  Json faces = Json::array();
  for (const auto& f : table->faces) faces.push(Json::text(f));
  Json resolved = Json::array();
  // Text mode prints the faces before the fonts, with the index of each in the table. In JSON the
  // position in the array is the index.
  if (!args.json) {
    for (size_t i = 0; i < table->faces.size(); ++i) std::printf("face %zu: %s\n", i, Cp1252ToUtf8(table->faces[i]).c_str());
  }
  for (uint32_t n : numbers) {
    std::optional<diag::ResolvedFontView> r = diag::ResolveTitleFont(title, n);
    // A number that does not resolve is skipped without a message and the command still succeeds.
    // The JSON list can therefore be shorter than the list of numbers, which is why each entry
    // carries its own "font".
    if (!r) continue;
    const diag::ResolvedFontView& d = *r;
    if (args.json) {
      Json o = Json::object();
      o.set("font", Json(n));
      o.set("face", Json::text(r->face));
      o.set("height", Json(d.height));
      o.set("weight", Json(d.weight));
      o.set("italic", Json(int(d.italic)));
      o.set("underline", Json(int(d.underline)));
      o.set("strike_out", Json(int(d.strikeOut)));
      o.set("text_colour", ColourJson(d.textColour));
      o.set("background_colour", ColourJson(d.backgroundColour));
      o.set("effects", Json(int(d.effects)));
      o.set("raise", Json(int(d.raise)));
      o.set("letter_spacing", Json(int(d.letterSpacing)));
      o.set("pitch_and_family", Json(int(d.pitchAndFamily)));
      resolved.push(std::move(o));
    } else {
      // The three style words bring their own leading space and are empty when off, so the line
      // has no gaps: bold aside, a plain font goes straight from its weight to "colour".
      std::printf("font %u: %s %d pt weight %d%s%s%s colour %s on %s effects %d raise %d spacing %d pf 0x%02x\n", n,
                  Cp1252ToUtf8(r->face).c_str(), d.height, d.weight, d.italic ? " italic" : "",
                  d.underline ? " underline" : "", d.strikeOut ? " strike-out" : "", ColourText(d.textColour).c_str(),
                  ColourText(d.backgroundColour).c_str(), d.effects, d.raise, d.letterSpacing, d.pitchAndFamily);
    }
  }
  if (args.json) {
    Json doc = Json::object();
    doc.set("faces", std::move(faces));
    doc.set("resolved", std::move(resolved));
    PrintJson(doc);
  }
  return 0;
}

// The keys in this help text are those Run sets, so the two have to change together.
const CommandRegistration kFonts({"fonts", "fonts TITLE [N...]",
                                  "The faces of the title's |FONT and what every font number (or each N given) "
                                  "resolves to through its styles. --json: {\"faces\": [...], \"resolved\": "
                                  "[{\"font\", \"face\", \"height\", \"weight\", \"italic\", \"underline\", "
                                  "\"strike_out\", \"text_colour\", \"background_colour\", \"effects\", \"raise\", "
                                  "\"letter_spacing\", \"pitch_and_family\"}]} with colours as [r, g, b].",
                                  {}, Run});

}  // namespace
}  // namespace tb::cli
