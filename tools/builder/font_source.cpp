/*
 * Turns font lines of the title source into the font table kept as one internal file. A line is
 * numbered, checked and parsed before it joins the list in the context, and the table is then made
 * from that list, with fonts of the same face sharing one face entry. The list is the only state
 * carried between calls: its length is the next font number expected, and a line that fails its
 * checks leaves it unchanged.
 */
#include "builder/font_source.h"

#include <algorithm>
#include <charconv>

#include "builder/font_writer.h"
#include "common/cp1252.h"

namespace tb::builder {
namespace {

constexpr uint16_t kBadSource = 6;  // FS_BAD_ARGUMENT: the source is at fault

Status LineError(const SourceLine& line, const std::string& message) {
  return Fail(kBadSource, "line " + std::to_string(line.number) + ": " + message);
}

// Succeeds only when the whole text is one number in range: "12x" stops the parse early and fails,
// and so does an empty text. A minus sign is taken, a plus sign or leading space is not. `out` can
// hold an out-of-range number after a failure, so test the result first.
bool Int(std::string_view s, int64_t min, int64_t max, int64_t& out, int base = 10) {
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out, base);
  return !s.empty() && ec == std::errc() && end == s.data() + s.size() && out >= min && out <= max;
}

bool Colour(std::string_view s, platform::Colour& out) {
  int64_t v = 0;
  // The size test makes all six digits compulsory; "FF8000" then splits into 255, 128 and 0.
  if (s.size() != 6 || !Int(s, 0, 0xFFFFFF, v, 16)) return false;
  out = platform::Colour{uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
  return true;
}

// One font line as a descriptor; its face name in `face` (Windows-1252).
Status ReadFont(const SourceLine& l, FontDescriptor& d, std::string& face) {
  int64_t size = 0;
  if (l.args.size() < 3 || !Int(l.args[2], 1, 1638, size)) return LineError(l, "font N FACE SIZE [OPTION...]");
  face = Utf8ToCp1252(l.args[1]);
  // Measured after conversion, so the limit is in stored bytes: 29 plus the ",0" added later is
  // 31, which leaves room for the closing NUL in a 32-byte face slot.
  if (face.empty() || face.size() > 29 || face.find(',') != std::string::npos)
    return LineError(l, "font: the face name must be 1 to 29 characters without a comma");
  d.height = int32_t(size);
  d.weight = 400;
  uint8_t family = 0, pitch = 2;  // variable pitch unless told
  for (size_t i = 3; i < l.args.size(); ++i) {
    const std::string_view opt = l.args[i];
    const size_t eq = opt.find('=');
    // Without '=' the whole option is the key and the value is empty, so a bare "weight" reaches
    // Int and is refused there.
    const std::string_view key = opt.substr(0, eq), value = eq == std::string_view::npos ? "" : opt.substr(eq + 1);
    int64_t n = 0;
    bool ok = true;
    // "bold" and "weight=" set the same field, so the later one on the line wins. A branch may
    // store a value that failed its check; the error return below keeps callers from using that
    // descriptor.
    if (opt == "bold") d.weight = 700;
    else if (opt == "italic") d.italic = 1;
    else if (opt == "underline") d.underline = 1;
    else if (opt == "strikeout") d.strikeOut = 1;
    else if (opt == "smallcaps") d.effects |= 0x04;
    else if (key == "weight") ok = Int(value, 1, 1000, n), d.weight = int32_t(n);
    else if (key == "colour") ok = Colour(value, d.textColour);
    else if (key == "background") ok = Colour(value, d.backgroundColour);
    else if (key == "raise") ok = Int(value, -128, 127, n), d.raise = int8_t(n);
    else if (key == "spacing") ok = Int(value, -32768, 32767, n), d.letterSpacing = int16_t(n);
    else if (key == "charset") ok = Int(value, 0, 255, n), d.charSet = uint8_t(n);
    else if (key == "pitch") {
      ok = value == "fixed" || value == "variable";
      pitch = value == "fixed" ? 1 : 2;
    } else if (key == "family") {
      static constexpr std::string_view kFamilies[] = {"roman", "swiss", "modern", "script", "decor"};
      const auto* f = std::find(std::begin(kFamilies), std::end(kFamilies), value);
      ok = f != std::end(kFamilies);
      // Families count from 1 in list order (roman 1, decor 5), and 0 stays for a font that names
      // none. An unknown name yields 6 here but is refused below.
      family = uint8_t(f - std::begin(kFamilies) + 1);
    } else {
      ok = false;
    }
    if (!ok) return LineError(l, "font: bad option '" + std::string(opt) + "'");
  }
  // Family in the high four bits, pitch in the low ones: swiss and fixed give 2 << 4 | 1 = 0x21.
  d.pitchAndFamily = uint8_t(family << 4 | pitch);
  return Status::success();
}

}  // namespace

Status DoFontDirective(SourceContext& ctx, const SourceLine& line) {
  int64_t number = 0;
  if (line.args.empty() || !Int(line.args[0], 0, 0xFFFE, number)) return LineError(line, "font N FACE SIZE [OPTION...]");
  // The number must equal the count of lines so far because a font's number is simply its
  // descriptor's position in the table.
  if (size_t(number) != ctx.fontLines.size())
    return LineError(line, "font: number the fonts 0, 1, 2 ... in order (this one is " +
                               std::to_string(ctx.fontLines.size()) + ")");
  // Tested on the first font line only: on later ones the file found would be the one made by the
  // earlier font lines.
  if (ctx.fontLines.empty() && ctx.builder.hasInternalFile("|FONT"))
    return LineError(line, "font: the title has a |FONT file already");
  FontDescriptor d;
  std::string face;
  if (Status s = ReadFont(line, d, face); !s) return s;
  ctx.fontLines.push_back(line);
  // The whole table again from every line so far: the last font line leaves it complete.
  FontTableSource table;
  for (const SourceLine& l : ctx.fontLines) {
    FontDescriptor fd;
    std::string name;
    if (Status s = ReadFont(l, fd, name); !s) return s;
    const std::string stored = name + ",0";  // character map 0: the built-in one
    // Faces are matched exactly, case included: Arial, Arial, Courier get the indexes 0, 0, 1.
    auto at = std::find(table.faces.begin(), table.faces.end(), stored);
    if (at == table.faces.end()) at = table.faces.insert(table.faces.end(), stored);
    fd.faceIndex = uint16_t(at - table.faces.begin());
    table.descriptors.push_back(fd);
  }
  ctx.builder.addInternalFile("|FONT", WriteFontTable(table));
  return Status::success();
}

}  // namespace tb::builder
