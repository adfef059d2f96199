#include "layout/copy.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include "common/byte_cursor.h"
#include "common/byte_writer.h"
#include "layout/layout.h"
#include "layout/object_format.h"
#include "title/topic_format.h"

namespace tb::layout {
namespace {

bool Before(const TextPosition& a, const TextPosition& b) {
  return a.fc != b.fc ? a.fc < b.fc : a.pos < b.pos;
}

std::string Printf(const char* fmt, auto... args) {
  char buf[256];
  const int n = std::snprintf(buf, sizeof buf, fmt, args...);
  return std::string(buf, size_t(std::clamp(n, 0, int(sizeof buf) - 1)));
}

const char* Family(uint8_t pitchAndFamily) {
  switch (pitchAndFamily & 0xF0) {
    case 0x10: return "froman";
    case 0x20: return "fswiss";
    case 0x30: return "fmodern";
    case 0x40: return "fscript";
    case 0x50: return "fdecor";
    default: return "fnil";
  }
}

// The rich-text side: the body and the faces its runs used.
class RtfWriter {
 public:
  explicit RtfWriter(const FontTable* fonts) : fonts_(fonts) {}

  void paragraphHeader(const ParagraphFormat& p) {
    const char q = p.alignment() == Alignment::Right ? 'r' : p.alignment() == Alignment::Centred ? 'c' : 'l';
    body += Printf("\\pard\\q%c\\fi%d\\li%d\\ri%d\\sb%d\\sa%d\\sl%d\\plain", q, p.firstIndent, p.leftIndent,
                   p.rightIndent, p.spaceBefore, p.spaceAfter, p.lineSpacing);
  }

  void run(int32_t font, std::string_view chars) {
    if (chars.empty()) return;
    const ResolvedFont* r = resolve(font);
    FontDescriptor d = r ? r->descriptor : FontDescriptor{};
    body += Printf("{\\f%d\\fs%d", d.faceIndex, 2 * std::abs(d.height));
    if (d.weight == 700) body += "\\b";
    if (d.underline) body += "\\ul";
    if (d.italic) body += "\\i";
    if (d.effects & 0x04) body += "\\fcaps";
    if (d.raise > 0) body += Printf("\\up%d", int(d.raise));
    if (d.raise < 0) body += Printf("\\dn%d", -int(d.raise));
    body += ' ';
    body += RtfEscape(chars);
    body += '}';
    if (r) faces.emplace(d.faceIndex, RtfFace{r->faceName, d.pitchAndFamily});
  }

  // Plain text shows each character as the character map of the run's face says (the
  // built-in map keeps every code).
  void plainRun(std::string& out, int32_t font, std::string_view chars) {
    const ResolvedFont* r = resolve(font);
    if (!r) {
      out += chars;
      return;
    }
    const fs::CharMapTable& map = FaceCharMap(*fonts_, r->descriptor.faceIndex);
    for (unsigned char c : chars) out += char(map.display[c]);
  }

  std::string body;
  RtfFaces faces;

 private:
  const ResolvedFont* resolve(int32_t font) {
    if (!fonts_) return nullptr;
    const uint32_t n = font < 0 ? 0 : uint32_t(font);
    if (lastNumber_ == n && last_) return &*last_;  // runs mostly repeat the font before them
    last_ = ResolveFont(*fonts_, n);
    lastNumber_ = n;
    return last_ ? &*last_ : nullptr;
  }

  const FontTable* fonts_;
  uint32_t lastNumber_ = 0xFFFFFFFF;
  std::optional<ResolvedFont> last_;
};


}  // namespace

std::string RtfDocument(const RtfFaces& faces, std::string_view body) {
  std::string doc = "{\\rtf\\ansi {\\fonttbl";
  // No space between the entries: a reader takes it as part of the next face's name and loses
  // the face (the runs fall back to a default font).
  for (const auto& [index, face] : faces)
    doc += Printf("{\\f%d\\%s %s}", int(index), Family(face.pitchAndFamily), face.name.c_str());
  doc += "}\r\n";
  doc += body;
  doc += '}';
  return doc;
}

std::vector<uint8_t> PackDib(const platform::Dib& dib) {
  ByteWriter w;
  w.u32(40);
  w.i32(dib.width);
  w.i32(dib.height);
  w.u16(1);
  w.u16(dib.bitCount);
  w.u32(0);  // no compression
  w.u32(uint32_t(dib.bits.size()));
  w.i32(3780);  // 96 pixels per inch
  w.i32(3780);
  w.u32(uint32_t(dib.colours.size()));
  w.u32(0);
  for (const platform::Colour& c : dib.colours) {
    w.u8(c.b);
    w.u8(c.g);
    w.u8(c.r);
    w.u8(0);
  }
  w.bytes(dib.bits);
  return w.take();
}

std::vector<uint8_t> DibMetafile(std::span<const uint8_t> dib) {
  ByteCursor c(dib);
  const uint32_t headerSize = c.u32();
  const int32_t width = c.i32(), height = c.i32();
  if (!c.ok() || headerSize < 40 || width <= 0 || height == 0) return {};
  // Window units are 1/15 pixel; the extent stays within 16 bits.
  const auto extent = [](int32_t v) { return int16_t(std::min<int64_t>(int64_t(v) * 15, 32767)); };
  const int16_t ew = extent(width), eh = extent(std::abs(height));
  ByteWriter records;
  uint32_t largest = 0;
  const auto record = [&](uint16_t function, std::initializer_list<int16_t> params, std::span<const uint8_t> tail = {}) {
    const uint32_t words = uint32_t(3 + params.size() + (tail.size() + 1) / 2);
    largest = std::max(largest, words);
    records.u32(words);
    records.u16(function);
    for (int16_t p : params) records.i16(p);
    records.bytes(tail);
    if (tail.size() % 2) records.u8(0);
  };
  record(0x0103, {8});           // the anisotropic mapping
  record(0x020B, {0, 0});        // window origin
  record(0x020C, {eh, ew});      // window extent (y, x)
  // Stretched copy: the raster operation (two words), colour use, source height, width, y,
  // x, then destination height, width, y, x, then the bitmap.
  record(0x0F43, {0x0020, 0x00CC, 0, int16_t(std::abs(height)), int16_t(width), 0, 0, eh, ew, 0, 0}, dib);
  record(0x0000, {});            // the end
  ByteWriter w;
  w.u16(1);       // in memory
  w.u16(9);       // header words
  w.u16(0x0300);  // version
  w.u32(uint32_t(9 + records.size() / 2));
  w.u16(0);       // objects
  w.u32(largest);
  w.u16(0);
  w.bytes(records.take());
  return w.take();
}

std::string RtfMetafile(std::span<const uint8_t> metafile, int32_t width, int32_t height) {
  std::string out = Printf("{\\pict\\wmetafile8\\picw%d\\pich%d\\picwgoal%d\\pichgoal%d ", width, height, width, height);
  static constexpr char kHex[] = "0123456789ABCDEF";
  out.reserve(out.size() + metafile.size() * 2 + 1);
  for (uint8_t b : metafile) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  out += '}';
  return out;
}

std::string RtfEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (c >= 0x20 && c <= 0x7A && c != '\\')
      out += char(c);
    else
      out += Printf("\\'%02x", unsigned(c));
  }
  return out;
}

namespace {

// A drawn bitmap as a 24-bit device-independent bitmap (rows from the bottom).
platform::Dib BitmapToDib(const platform::Bitmap& bitmap) {
  platform::Dib dib;
  if (!bitmap.valid()) return dib;
  dib.width = bitmap.width;
  dib.height = bitmap.height;
  dib.bitCount = 24;
  const size_t row = platform::Dib::rowBytes(dib.width, 24);
  dib.bits.assign(row * size_t(dib.height), 0);
  for (int y = 0; y < bitmap.height; ++y) {
    uint8_t* out = dib.bits.data() + row * size_t(bitmap.height - 1 - y);
    for (int x = 0; x < bitmap.width; ++x) {
      const platform::Colour c = platform::PixelColour(bitmap, x, y, platform::kBlack, platform::kWhite);
      *out++ = c.b, *out++ = c.g, *out++ = c.r;
    }
  }
  return dib;
}

// A packed bitmap as an RTF metafile picture of its size in twips; nothing when it is damaged.
std::string RtfPicture(std::span<const uint8_t> packed) {
  const auto metafile = DibMetafile(packed);
  if (metafile.empty()) return {};
  ByteCursor c(packed);
  c.skip(4);
  const int32_t w = c.i32(), h = c.i32();
  const auto extent = [](int32_t v) { return int32_t(std::min<int64_t>(std::abs(int64_t(v)) * 15, 32767)); };
  return RtfMetafile(metafile, extent(w), extent(h));
}

// An embedded window's data: its text to the plain text, its rich text to the rich text, any
// other format to the copy's further data.
void CopyWindowData(EmbeddedWindows& windows, uint32_t handle, CopyFormat format, std::string* plain,
                    std::string* rtf, std::vector<EwClipItem>& extra) {
  EwCopyData data;
  // Rich text asks for everything: a window's bitmap goes into it as a picture.
  const intptr_t asked = format == CopyFormat::PlainOnly ? CLIP_TEXT : 0;
  if (!windows.send(handle, EW_COPY_DATA, asked, &data)) return;
  // A bitmap also goes into the rich text, as a metafile that stretches it: the window's
  // device-independent bitmap when it gives one, else its drawn bitmap.
  const bool hasDib = std::any_of(data.items.begin(), data.items.end(),
                                  [](const EwClipItem& i) { return i.format == CLIP_DIB; });
  for (EwClipItem& item : data.items) {
    if (item.format == CLIP_TEXT) {
      if (plain) plain->append(item.data.begin(), std::find(item.data.begin(), item.data.end(), uint8_t(0)));
    } else if (item.format == CLIP_RICH_TEXT) {
      if (rtf) rtf->append(item.data.begin(), item.data.end());
    } else {
      if (rtf && (item.format == CLIP_DIB || (item.format == CLIP_BITMAP && !hasDib))) {
        const std::vector<uint8_t> packed =
            item.format == CLIP_DIB ? item.data : PackDib(BitmapToDib(item.bitmap));
        *rtf += RtfPicture(packed);
      }
      extra.push_back(std::move(item));
    }
  }
}

}  // namespace

Result<CopyResult> CopyRange(LayoutContext& ctx, const CopySource& source,
                             const std::optional<CopySelection>& selection, CopyFormat format) {
  TextPosition from{source.regionStart, 0}, to{kNoAddress, kEndOfRegion};
  if (selection) {
    from = selection->start;
    to = selection->end;
    if (Before(to, from)) std::swap(from, to);
  }
  const bool wantPlain = format != CopyFormat::RtfOnly, wantRtf = format != CopyFormat::PlainOnly;
  CopyResult out;
  RtfWriter rtf(source.fonts);

  RecordAddress at = from.fc;
  while (at != kNoAddress && at != source.regionEnd) {
    if (to.fc != kNoAddress && at > to.fc) break;
    auto fc = source.fetch(at);
    if (!fc) return Fail(COPY_ERR_FAILED, "copy: record " + std::to_string(at));
    const RecordAddress next = fc->next;
    const ObjectKind kind = KindOf(fc->object.type);
    const bool inTable = kind == ObjectKind::Table;
    if (wantRtf) {
      ParagraphFormat para;
      bool header = false;
      if (kind == ObjectKind::Text) {
        ByteCursor c(fc->part1());
        ObjectHeader h;
        header = ReadObjectHeader(c, &h) && ReadParagraphFormat(c, &para);
      }
      if (header)
        rtf.paragraphHeader(para);
      else
        rtf.body += "\\pard";
    }

    ctx.FreeAllLayoutItems();
    const int index = LayOutFC(ctx, std::move(*fc), false, true);
    if (index < 0) return Fail(COPY_ERR_FAILED, "copy: layout of record " + std::to_string(at));
    const LayoutItem& item = *ctx.item(index);
    const int32_t lo = item.fc.address == from.fc ? from.pos : 0;
    const int32_t hi = item.fc.address == to.fc ? to.pos : kEndOfRegion;  // exclusive
    const auto text = item.fc.text();
    bool afterWindow = false;
    for (const Frame& f : item.frames) {
      if (f.lastPos < lo || f.charPos >= hi) {
        if (f.type != FRAME_MARK_NONE) afterWindow = f.type == FRAME_WINDOW;
        continue;
      }
      switch (f.type) {
        case FRAME_TEXT: {
          if (f.inserted || f.textOffset > text.size()) break;
          const int32_t first = std::max(lo, f.charPos), last = std::min(hi - 1, f.charPos + int32_t(f.count) - 1);
          if (last < first) break;
          const size_t skip = size_t(first - f.charPos);
          const size_t n = std::min<size_t>(size_t(last - first + 1), text.size() - f.textOffset - skip);
          const std::string_view chars(reinterpret_cast<const char*>(text.data()) + f.textOffset + skip, n);
          if (wantPlain) rtf.plainRun(out.plain, f.font, chars);
          if (wantRtf) rtf.run(f.font, chars);
          break;
        }
        case FRAME_COPY_TAB:
        case FRAME_COPY_CELL_END:
          if (wantPlain) out.plain += '\t';
          if (wantRtf) rtf.body += "\\tab";
          break;
        case FRAME_COPY_PARA_END:
        case FRAME_COPY_LINE_BREAK:
          // A table ends its rows itself; an embedded window's data ends its own line.
          if (wantPlain && !inTable && !afterWindow) out.plain += "\r\n";
          if (wantRtf) {
            if (f.type == FRAME_COPY_LINE_BREAK)
              rtf.body += "\\line";
            else if (!inTable)
              rtf.body += "\\par";
          }
          break;
        case FRAME_COPY_ROW_END:
          if (wantPlain) out.plain += "\r\n";
          if (wantRtf) rtf.body += "\\par";
          break;
        case FRAME_WINDOW:
          if (source.windows) CopyWindowData(*source.windows, f.handle, format, wantPlain ? &out.plain : nullptr,
                                             wantRtf ? &rtf.body : nullptr, out.windowData);
          break;
        case FRAME_COPY_NBSP:
          if (wantPlain) out.plain += ' ';
          if (wantRtf) rtf.body += "\\~";
          break;
        default:
          break;  // pictures, regions, borders, markers and the topic end add nothing
      }
      // Markers do not stand between a window and the line end that follows it.
      if (f.type == FRAME_WINDOW)
        afterWindow = true;
      else if (f.type == FRAME_TEXT || f.type == FRAME_PICTURE || f.type == FRAME_COPY_TAB ||
               f.type == FRAME_COPY_CELL_END || f.type == FRAME_COPY_NBSP || f.type == FRAME_COPY_PARA_END ||
               f.type == FRAME_COPY_LINE_BREAK || f.type == FRAME_COPY_ROW_END)
        afterWindow = false;
    }
    ctx.FreeLayoutItem(index);
    if (to.fc != kNoAddress && at == to.fc) break;
    at = next;
  }
  if (wantRtf) {
    out.rtf = RtfDocument(rtf.faces, rtf.body);
    out.rtfBody = std::move(rtf.body);
    out.faces = std::move(rtf.faces);
  }
  return out;
}

}  // namespace tb::layout
