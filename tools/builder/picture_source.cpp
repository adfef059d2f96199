/*
 * Turns picture and hotspots blocks of the title source into finished files. Each block function
 * walks its lines once, parses the arguments and collects plain structures; only after the whole
 * block has been read does it encode them and hand the bytes to AddBaggage. A bad line ends the
 * work at once with a message carrying its number, so nothing from a faulty block is added. Shape
 * lines under a drawing are recorded as a metafile, which then takes the same path as one read
 * from disk.
 */
#include "builder/picture_source.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "builder/baggage_writer.h"
#include "builder/file_io.h"
#include "builder/metafile_writer.h"
#include "builder/ply2_writer.h"
#include "builder/picture_writer.h"
#include "common/cp1252.h"
#include "title/context_hash.h"

namespace tb::builder {
namespace {


constexpr uint16_t kBadSource = 6;  // FS_BAD_ARGUMENT: the source is at fault

Status LineError(const SourceLine& line, const std::string& message) {
  return Fail(kBadSource, "line " + std::to_string(line.number) + ": " + message);
}

// Reads a whole number, decimal or 0x hexadecimal, and succeeds only if the entire text is
// consumed: "0x1F" gives 31, while "12px" and "0x" fail. A decimal may carry a minus sign because
// from_chars accepts one, so callers test the lower bound themselves. After a failure out may
// already hold the digits read so far.
bool Int(std::string_view s, int64_t& out) {
  int base = 10;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    s.remove_prefix(2);
    base = 16;
  }
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out, base);
  return !s.empty() && ec == std::errc() && end == s.data() + s.size();
}

// "name=value" options after the fixed arguments.
bool Option(const std::string& arg, std::string_view name, int64_t& out) {
  // The length test demands at least one character after the equals sign, so "packing=" is
  // refused, and it also keeps the index of the equals sign inside the string.
  if (arg.size() <= name.size() + 1 || arg.compare(0, name.size(), name) != 0 || arg[name.size()] != '=') return false;
  return Int(std::string_view(arg).substr(name.size() + 1), out);
}

// One image held until the block ends. A bitmap uses dib and type, a metafile uses metafile,
// mapMode, width and height, and both use packing.
struct Pending {
  enum { Bitmap, Metafile } kind;
  platform::Dib dib;
  std::vector<uint8_t> metafile;
  int64_t type = 6, packing = 0, mapMode = 8, width = 0, height = 0;
};

// region KIND X Y W H [TARGET [BYTE]]
Status ReadRegion(const SourceLine& l, std::vector<PictureRegionSource>& out) {
  const bool external = !l.args.empty() && (l.args[0] == "jump-file" || l.args[0] == "popup-file");
  if (l.args.size() < 5 || l.args.size() > (external ? 7u : 6u))
    return LineError(l, external ? "region KIND X Y WIDTH HEIGHT TARGET [BYTE]" : "region KIND X Y WIDTH HEIGHT [TARGET]");
  PictureRegionSource r;
  int64_t v[4];
  // The limits match EncodeHotRegions, which stores each of the four numbers in 16 bits.
  for (int i = 0; i < 4; ++i)
    if (!Int(l.args[size_t(i) + 1], v[i]) || v[i] < 0 || v[i] > 0xFFFF)
      return LineError(l, "'" + l.args[size_t(i) + 1] + "' is not a coordinate");
  r.x = int32_t(v[0]);
  r.y = int32_t(v[1]);
  r.width = int32_t(v[2]);
  r.height = int32_t(v[3]);
  const std::string& kind = l.args[0];
  const std::string target = l.args.size() >= 6 ? Utf8ToCp1252(l.args[5]) : std::string();
  if (kind == "jump" || kind == "popup") {
    r.kind = kind == "jump" ? 0xE3 : 0xE2;
    r.target = ContextHash(target);
  } else if (kind == "macro") {
    r.kind = 0xC8;
    r.text = target;
  } else if (kind == "jump-file" || kind == "popup-file") {
    r.kind = kind == "jump-file" ? 0xEB : 0xEA;
    r.text = target;
    // Only the part before the first '>' is hashed, while the full text is kept for the file:
    // "intro>main" hashes "intro" and stores "intro>main".
    const size_t sep = target.find('>');
    r.target = ContextHash(target.substr(0, sep == std::string::npos ? target.size() : sep));
    int64_t lead = 0;
    if (l.args.size() == 7 && (!Int(l.args[6], lead) || lead < 0 || lead > 0xFF))
      return LineError(l, "'" + l.args[6] + "' is not a byte");
    r.leadByte = uint8_t(lead);
  } else if (kind == "plain") {
    r.kind = 0x8A;
  } else {
    // Any other kind must be the command byte itself, such as 0xE3. Its target is then taken as a
    // ready number, not hashed like that of "jump".
    int64_t k = 0;
    if (!Int(kind, k) || k < 0 || k > 0xFF) return LineError(l, "unknown region kind '" + kind + "'");
    r.kind = uint8_t(k);
    int64_t t = 0;
    if (IsTextRegionKind(r.kind)) r.text = target;
    else if (!target.empty() && Int(target, t)) r.target = uint32_t(t);
  }
  out.push_back(std::move(r));
  return Status::success();
}

}  // namespace

namespace {

// A vector drawing: "drawing WIDTH HEIGHT" then shape lines, played in pixels (mapping mode 1).
// Pen and brush each keep one slot of the object table: a new one replaces the old.
struct Drawing {
  MetafileWriter mf{2};
  bool pen = false, brush = false;
};

// Reads three arguments from position at, each 0 to 255, and fails when one is missing. Extra
// arguments are not noticed, so callers check the count. 255 128 0 gives 255 + 128 * 256 = 0x80FF.
bool Colour(const SourceLine& l, size_t at, int& rgb) {
  int64_t c[3];
  for (int i = 0; i < 3; ++i)
    if (at + size_t(i) >= l.args.size() || !Int(l.args[at + size_t(i)], c[i]) || c[i] < 0 || c[i] > 255) return false;
  rgb = int(c[0] | c[1] << 8 | c[2] << 16);  // a colour reference: red in the low byte
  return true;
}

// Coordinates from l.args[at] on, as pairs when `pairs`; all must be signed 16-bit.
bool Coords(const SourceLine& l, size_t at, std::vector<int>& out) {
  for (size_t i = at; i < l.args.size(); ++i) {
    int64_t v = 0;
    // Int already takes "-5"; the second attempt is for negative hexadecimal, where "-0x10" is
    // read as 16 without its sign and then negated to -16.
    if (!Int(l.args[i], v) && !(l.args[i].size() > 1 && l.args[i][0] == '-' && Int(l.args[i].substr(1), v) && (v = -v, true)))
      return false;
    if (v < -32768 || v > 32767) return false;
    out.push_back(int(v));
  }
  return true;
}

// Translates one shape line into metafile records. Pen, brush and text come first because their
// arguments are not all coordinates; the remaining shapes share one Coords call over the whole
// line and then check how many numbers it gave.
Status DrawLine(const SourceLine& l, Drawing& d) {
  const std::string& op = l.directive;
  std::vector<int> c;
  int rgb = 0;
  if (op == "pen") {
    // pen R G B [WIDTH] | pen none
    int64_t width = 1;
    const bool none = l.args.size() == 1 && l.args[0] == "none";
    if (!none && (!Colour(l, 0, rgb) || l.args.size() > 4 || (l.args.size() == 4 && (!Int(l.args[3], width) || width < 0 || width > 100))))
      return LineError(l, "pen R G B [WIDTH] | pen none");
    if (d.pen) d.mf.record(0x01F0, {0});
    // The colour is split into two 16-bit words, low word first: colour 1 2 3 is 0x030201 and goes
    // in as 0x0201, 0x0003.
    d.mf.record(0x02FA, {none ? 5 : 0, int(width), 0, rgb & 0xFFFF, rgb >> 16});  // words as stored
    d.mf.record(0x012D, {0});
    d.pen = true;
    return Status::success();
  }
  if (op == "brush") {
    // brush R G B | brush none
    const bool none = l.args.size() == 1 && l.args[0] == "none";
    if (!none && (l.args.size() != 3 || !Colour(l, 0, rgb))) return LineError(l, "brush R G B | brush none");
    if (d.brush) d.mf.record(0x01F0, {1});
    d.mf.record(0x02FC, {none ? 1 : 0, rgb & 0xFFFF, rgb >> 16, 0});
    d.mf.record(0x012D, {1});
    d.brush = true;
    return Status::success();
  }
  if (op == "text") {
    // text X Y "TEXT" [R G B]
    if (l.args.size() != 3 && l.args.size() != 6) return LineError(l, "text X Y \"TEXT\" [R G B]");
    std::vector<int> at;
    SourceLine xy = l;
    // Cut the copy to X and Y, since Coords reads to the end of the line and would fail on the
    // text.
    xy.args.resize(2);
    if (!Coords(xy, 0, at) || (l.args.size() == 6 && !Colour(l, 3, rgb))) return LineError(l, "text X Y \"TEXT\" [R G B]");
    d.mf.record(0x0102, {1});  // transparent background
    d.mf.record(0x0209, {rgb & 0xFFFF, rgb >> 16});
    d.mf.textOut(at[0], at[1], Utf8ToCp1252(l.args[2]));
    return Status::success();
  }
  if (!Coords(l, 0, c)) return LineError(l, op + ": coordinates are whole numbers from -32768 to 32767");
  if (op == "rect" || op == "ellipse") {
    if (c.size() != 4) return LineError(l, op + " LEFT TOP RIGHT BOTTOM");
    // The parameters go in reverse order, so "rect 10 20 110 70" is recorded as 70, 110, 20, 10.
    d.mf.record(op == "rect" ? 0x041B : 0x0418, {c[3], c[2], c[1], c[0]});
    return Status::success();
  }
  if (op == "line" || op == "polygon") {
    if (c.size() < 4 || c.size() % 2 || c.size() > 2000) return LineError(l, op + " X Y X Y ... (2 to 1000 points)");
    std::vector<uint16_t> words{uint16_t(c.size() / 2)};
    for (int v : c) words.push_back(uint16_t(v));
    d.mf.record(op == "line" ? 0x0325 : 0x0324, words);
    return Status::success();
  }
  return LineError(l, "unknown picture line '" + op + "'");
}

}  // namespace

bool IsTextRegionKind(uint8_t kind) { return layout::IsTextRegion(kind); }

// Collects first and encodes afterwards, because a region line may come after the images it
// applies to. Whether a drawing is open decides if a directive is taken as a shape.
Status DoPictureBlock(SourceContext& ctx, const SourceLine& line) {
  int64_t number = 0;
  if (line.args.size() != 1 || !Int(line.args[0], number) || number < 0 || number > 0x7FFF)
    return LineError(line, "begin picture N (0 to 32767)");
  std::vector<Pending> images;
  std::vector<PictureRegionSource> regions;
  std::optional<Drawing> drawing;  // the drawing being written, the last of `images`
  // Copies the recorded bytes into the last image, which is the drawing only as long as nothing
  // was pushed after it; so this runs before another image starts and once more after the loop.
  // Without an open drawing it does nothing.
  auto endDrawing = [&] {
    if (drawing) images.back().metafile = drawing->mf.bytes();
    drawing.reset();
  };
  for (const SourceLine& l : ctx.block) {
    if (l.directive == "drawing") {
      // drawing WIDTH HEIGHT [packing=N]: a type 8 metafile in pixels (mapping mode 1).
      endDrawing();
      Pending p{};
      p.kind = Pending::Metafile;
      p.mapMode = 1;
      if (l.args.size() < 2 || !Int(l.args[0], p.width) || !Int(l.args[1], p.height) || p.width <= 0 ||
          p.height <= 0 || p.width > 32767 || p.height > 32767)
        return LineError(l, "drawing WIDTH HEIGHT [packing=N] (1 to 32767 pixels)");
      for (size_t i = 2; i < l.args.size(); ++i)
        if (!Option(l.args[i], "packing", p.packing) || p.packing < 0 || p.packing > 255)
          return LineError(l, "unknown option '" + l.args[i] + "'");
      images.push_back(std::move(p));
      drawing.emplace();
      continue;
    }
    if (drawing && l.directive != "image" && l.directive != "metafile" && l.directive != "region") {
      if (Status st = DrawLine(l, *drawing); !st) return st;
      continue;
    }
    if (l.directive == "image" || l.directive == "metafile") {
      endDrawing();
      Pending p{};
      if (l.args.empty()) return LineError(l, l.directive + ": a file name is missing");
      size_t firstOption = 1;
      if (l.directive == "image") {
        p.kind = Pending::Bitmap;
        std::string error;
        auto dib = LoadImageFile((ctx.baseDir / l.args[0]).string(), &error);
        if (!dib) return LineError(l, error);
        p.dib = std::move(*dib);
      } else {
        // metafile PATH MODE WIDTH HEIGHT: the bits as they are, the size in the mode's units.
        p.kind = Pending::Metafile;
        if (l.args.size() < 4 || !Int(l.args[1], p.mapMode) || !Int(l.args[2], p.width) || !Int(l.args[3], p.height))
          return LineError(l, "metafile PATH MODE WIDTH HEIGHT [packing=N]");
        auto bytes = ReadFileBytes(ctx.baseDir / l.args[0]);
        if (!bytes) return LineError(l, "cannot read '" + l.args[0] + "'");
        p.metafile = std::move(*bytes);
        firstOption = 4;
      }
      for (size_t i = firstOption; i < l.args.size(); ++i) {
        if (Option(l.args[i], "packing", p.packing) && p.packing >= 0 && p.packing <= 255) continue;
        if (p.kind == Pending::Bitmap && Option(l.args[i], "type", p.type) && (p.type == 5 || p.type == 6)) continue;
        return LineError(l, "unknown option '" + l.args[i] + "'");
      }
      images.push_back(std::move(p));
    } else if (l.directive == "region") {
      if (Status s = ReadRegion(l, regions); !s) return s;
    } else {
      return LineError(l, "unknown picture line '" + l.directive + "'");
    }
  }
  endDrawing();
  if (images.empty()) return LineError(line, "a picture needs at least one image");
  // Every image of one file carries the same regions, in its own units.
  std::vector<std::vector<uint8_t>> encoded;
  for (const Pending& p : images) {
    if (p.kind == Pending::Bitmap) {
      encoded.push_back(EncodeBitmapImage(p.dib, uint8_t(p.type), uint8_t(p.packing), regions));
    } else {
      encoded.push_back(EncodeMetafileImage(p.metafile, uint16_t(p.mapMode), int16_t(p.width), int16_t(p.height),
                                            uint8_t(p.packing), regions));
    }
  }
  AddBaggage(ctx.builder, "|bm" + std::to_string(number), WritePictureFile(encoded));
  return Status::success();
}

// Unlike a picture block, an empty one is accepted and gives a file without regions.
Status DoHotspotsBlock(SourceContext& ctx, const SourceLine& line) {
  int64_t width = 0, height = 0;
  if (line.args.size() != 3 || line.args[0].empty() || !Int(line.args[1], width) || !Int(line.args[2], height) ||
      width <= 0 || height <= 0 || width > 32767 || height > 32767)
    return LineError(line, "begin hotspots NAME WIDTH HEIGHT");
  std::vector<Ply2Region> regions;
  // Starts at 0 so that negative layers cannot pull it below what the unsigned cast can hold:
  // layers -3 and 2 give 2, -3 alone gives 0.
  int maxLayer = 0;
  for (const SourceLine& l : ctx.block) {
    // SHAPE LAYER NUMBER ... "TEXT": rect L T R B, circle CX CY R, polygon X Y X Y ...
    Ply2Region r;
    int64_t layer = 0, number = 0;
    if (l.args.size() < 3 || !(Int(l.args[0], layer) || (l.args[0].size() > 1 && l.args[0][0] == '-' &&
                                                         Int(l.args[0].substr(1), layer) && (layer = -layer, true))) ||
        layer < -100 || layer > 100 || !Int(l.args[1], number) || number < 0 || number > 0xFFFE)
      return LineError(l, l.directive + " LAYER NUMBER ... \"TEXT\"");
    r.layer = int16_t(layer);
    r.number = uint16_t(number);
    r.text = Utf8ToCp1252(l.args.back());
    SourceLine coords = l;
    // Drops layer, number and the closing text. The check for three arguments above keeps this
    // range valid; with exactly three it is empty, and no shape accepts that.
    coords.args.assign(l.args.begin() + 2, l.args.end() - 1);
    std::vector<int> c;
    if (!Coords(coords, 0, c)) return LineError(l, "coordinates are whole numbers from -32768 to 32767");
    if (l.directive == "rect" && c.size() == 4) {
      r.shape = 0;
      r.bounds = {c[0], c[1], c[2], c[3]};
    } else if (l.directive == "circle" && c.size() == 3 && c[2] >= 0) {
      r.shape = 1;
      r.cx = int16_t(c[0]), r.cy = int16_t(c[1]), r.radius = int16_t(c[2]);
      // The box around the circle: 100 50 20 gives 80, 30, 120, 70.
      r.bounds = {c[0] - c[2], c[1] - c[2], c[0] + c[2], c[1] + c[2]};
    } else if (l.directive == "polygon" && c.size() >= 6 && c.size() % 2 == 0 && c.size() <= 2000) {
      r.shape = 2;
      // Starts from the first point, since a box starting at 0, 0 would drag the origin in. Points
      // 10 40, 60 15, 30 80 end as 10, 15, 60, 80.
      r.bounds = {c[0], c[1], c[0], c[1]};
      for (size_t i = 0; i < c.size(); i += 2) {
        r.points.push_back({c[i], c[i + 1]});
        r.bounds = {std::min(r.bounds.left, c[i]), std::min(r.bounds.top, c[i + 1]),
                    std::max(r.bounds.right, c[i]), std::max(r.bounds.bottom, c[i + 1])};
      }
    } else {
      return LineError(l, "rect LAYER NUMBER L T R B \"TEXT\" | circle LAYER NUMBER CX CY R \"TEXT\" | "
                          "polygon LAYER NUMBER X Y X Y X Y ... \"TEXT\"");
    }
    maxLayer = std::max(maxLayer, int(r.layer));
    regions.push_back(std::move(r));
  }
  AddBaggage(ctx.builder, line.args[0], WriteHotRegionFile(uint32_t(width), uint32_t(height), uint16_t(maxLayer), regions));
  return Status::success();
}

}  // namespace tb::builder
