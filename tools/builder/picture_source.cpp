#include "builder/picture_source.h"

#include <charconv>

#include "builder/baggage_writer.h"
#include "builder/file_io.h"
#include "builder/picture_writer.h"
#include "common/cp1252.h"
#include "title/context_hash.h"

namespace tb::builder {
namespace {

constexpr uint16_t kBadSource = 6;  // FS_BAD_ARGUMENT: the source is at fault

Status LineError(const SourceLine& line, const std::string& message) {
  return Fail(kBadSource, "line " + std::to_string(line.number) + ": " + message);
}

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
  if (arg.size() <= name.size() + 1 || arg.compare(0, name.size(), name) != 0 || arg[name.size()] != '=') return false;
  return Int(std::string_view(arg).substr(name.size() + 1), out);
}

struct Pending {
  enum { Bitmap, Metafile } kind;
  platform::Dib dib;
  std::vector<uint8_t> metafile;
  int64_t type = 6, packing = 0, mapMode = 8, width = 0, height = 0;
};

// region KIND X Y W H [TARGET]
Status ReadRegion(const SourceLine& l, std::vector<PictureRegionSource>& out) {
  if (l.args.size() < 5 || l.args.size() > 6) return LineError(l, "region KIND X Y WIDTH HEIGHT [TARGET]");
  PictureRegionSource r;
  int64_t v[4];
  for (int i = 0; i < 4; ++i)
    if (!Int(l.args[size_t(i) + 1], v[i]) || v[i] < 0 || v[i] > 0xFFFF)
      return LineError(l, "'" + l.args[size_t(i) + 1] + "' is not a coordinate");
  r.x = int32_t(v[0]);
  r.y = int32_t(v[1]);
  r.width = int32_t(v[2]);
  r.height = int32_t(v[3]);
  const std::string& kind = l.args[0];
  const std::string target = l.args.size() == 6 ? Utf8ToCp1252(l.args[5]) : std::string();
  if (kind == "jump" || kind == "popup") {
    r.kind = kind == "jump" ? 0xE3 : 0xE2;
    r.target = ContextHash(target);
  } else if (kind == "macro") {
    r.kind = 0xC8;
    r.text = target;
  } else if (kind == "jump-file" || kind == "popup-file") {
    r.kind = kind == "jump-file" ? 0xEB : 0xEA;
    r.text = target;
    const size_t sep = target.find('>');
    r.target = ContextHash(target.substr(0, sep == std::string::npos ? target.size() : sep));
  } else if (kind == "plain") {
    r.kind = 0x8A;
  } else {
    int64_t k = 0;
    if (!Int(kind, k) || k < 0 || k > 0xFF) return LineError(l, "unknown region kind '" + kind + "'");
    r.kind = uint8_t(k);
    int64_t t = 0;
    if (IsTextRegionKind(r.kind)) r.text = target;
    else if (!target.empty() && Int(target, t)) r.target = uint32_t(t);
  }
  out.push_back(std::move(r));
  return Status::Ok();
}

}  // namespace

bool IsTextRegionKind(uint8_t kind) { return layout::IsTextRegion(kind); }

Status DoPictureBlock(SourceContext& ctx, const SourceLine& line) {
  int64_t number = 0;
  if (line.args.size() != 1 || !Int(line.args[0], number) || number < 0 || number > 0x7FFF)
    return LineError(line, "begin picture N (0 to 32767)");
  std::vector<Pending> images;
  std::vector<PictureRegionSource> regions;
  for (const SourceLine& l : ctx.block) {
    if (l.directive == "image" || l.directive == "metafile") {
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
  return Status::Ok();
}

}  // namespace tb::builder
