/*
 * Turns the bytes of "|FONT" into a FontTable and later works out the finished font behind a font
 * number. Decoding picks one of three layouts from the face offset, reads the records through
 * bounds-checked cursors, then ties each face to a character map. ResolveFont starts from a
 * descriptor and lays its style chain over it, base styles first. The table holds pointers into
 * its own maps, so that vector must not grow once decoding is done.
 */
#include "title/font_table.h"

#include <charconv>
#include <map>
#include <set>

#include "common/byte_cursor.h"
#include "title/char_map_table.h"

namespace tb {
namespace {

// Record sizes in the file, in bytes. Each reader below must consume exactly its record's size, or
// the records after it are read shifted.
constexpr size_t kFaceSize = 32;
constexpr size_t kOldFaceSize = 20;
constexpr size_t kDescriptorSize = 42;
constexpr size_t kOldDescriptorSize = 11;
constexpr size_t kStyleSize = 146;
constexpr size_t kMidStyleSize = 145;
constexpr size_t kCharMapEntrySize = 32;
constexpr size_t kFaceOverrideSize = 33;

Status Short(std::string what) { return Corrupt(FONT_ERR_SHORT_READ, "|FONT " + std::move(what)); }

// A zero-terminated text in a fixed field (the whole field when it has no terminator).
std::string FixedText(std::span<const uint8_t> field) {
  size_t n = 0;
  while (n < field.size() && field[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(field.data()), n);
}

// "name,N": the name and N (0 when absent or not a number).
std::pair<std::string, int> SplitAtComma(const std::string& text) {
  const size_t comma = text.find(',');
  if (comma == std::string::npos) return {text, 0};
  int n = 0;
  const char* first = text.data() + comma + 1;
  // Parsing starts right after the comma and skips no spaces, so "Arial, 2" gives 0, while
  // "Arial,2x" gives 2. A number too large for int leaves n at 0 as well.
  std::from_chars(first, text.data() + text.size(), n);
  return {text.substr(0, comma), n};
}

platform::Colour ReadColour(ByteCursor& c) {
  platform::Colour col;
  col.r = c.u8();
  col.g = c.u8();
  col.b = c.u8();
  return col;
}

// The 28 bytes that both 42-byte descriptor layouts share: five 4-byte numbers, then eight single
// bytes. Only the 14 bytes around them differ in order.
void ReadLogFontPart(ByteCursor& c, FontDescriptor& d) {
  d.height = c.i32();
  d.width = c.i32();
  d.escapement = c.i32();
  d.orientation = c.i32();
  d.weight = c.i32();
  d.italic = c.u8();
  d.underline = c.u8();
  d.strikeOut = c.u8();
  d.charSet = c.u8();
  d.outPrecision = c.u8();
  d.clipPrecision = c.u8();
  d.quality = c.u8();
  d.pitchAndFamily = c.u8();
}

FontDescriptor ReadCurrentDescriptor(ByteCursor& c) {
  FontDescriptor d;
  d.faceIndex = c.u16();
  d.letterSpacing = c.i16();
  d.styleNumber = c.u16();
  d.textColour = ReadColour(c);
  d.backgroundColour = ReadColour(c);
  ReadLogFontPart(c, d);
  d.effects = c.u8();
  d.raise = c.i8();
  return d;
}

FontDescriptor ReadIntermediateDescriptor(ByteCursor& c) {
  FontDescriptor d;
  d.effects = c.u8();
  d.faceIndex = c.u16();
  d.textColour = ReadColour(c);
  d.backgroundColour = ReadColour(c);
  d.raise = c.i8();
  d.letterSpacing = c.i16();
  d.styleNumber = c.u16();
  ReadLogFontPart(c, d);
  return d;
}

FontDescriptor ReadOldestDescriptor(ByteCursor& c) {
  FontDescriptor d;
  const uint8_t attributes = c.u8();
  const uint8_t halfPoints = c.u8();
  const uint8_t family = c.u8();
  d.faceIndex = c.u16();
  d.textColour = ReadColour(c);
  d.backgroundColour = ReadColour(c);
  // Negative marks a character height. The division drops an odd half-point: 21 becomes -10.
  d.height = -(halfPoints / 2);
  d.weight = (attributes & 1) ? 700 : 400;
  d.italic = (attributes >> 1) & 1;
  d.underline = (attributes >> 2) & 1;
  d.strikeOut = (attributes >> 3) & 1;
  d.pitchAndFamily = family ? 1 : 0;
  return d;
}

// A cursor over `count` records of `size` bytes at `offset`, or nothing when they do not fit.
std::optional<ByteCursor> Records(std::span<const uint8_t> bytes, size_t offset, size_t count, size_t size) {
  // Testing the offset first keeps the subtraction from wrapping. Counts come from 16-bit words,
  // so the product stays small: 65535 styles of 146 bytes are 9568110.
  if (offset > bytes.size() || count * size > bytes.size() - offset) return std::nullopt;
  return ByteCursor(bytes.subspan(offset, count * size));
}

Status ReadFaces(std::span<const uint8_t> bytes, size_t offset, size_t count, size_t size, FontTable& t) {
  auto c = Records(bytes, offset, count, size);
  if (!c) return Short("faces");
  for (size_t i = 0; i < count; ++i) {
    // Takes the full record even when the text ends early, so the cursor lands on the next face.
    std::string stored = FixedText(c->bytes(size));
    auto [name, map] = SplitAtComma(stored);
    // The oldest layout stores bare names: every face then uses the built-in map.
    t.faces.push_back(stored);
    t.faceNames.push_back(size == kOldFaceSize ? stored : name);
    t.faceMaps.push_back(size == kOldFaceSize ? 0 : map);
  }
  return Status::success();
}

}  // namespace

Result<FontTable> DecodeFontTable(std::span<const uint8_t> bytes, const CharMapLoader& loader) {
  ByteCursor h(bytes);
  const uint16_t faceCount = h.u16();
  const uint16_t descriptorCount = h.u16();
  const uint16_t faceOffset = h.u16();
  const uint16_t descriptorOffset = h.u16();
  if (!h.ok()) return Short("header");

  FontTable t;
  // The face offset doubles as the layout's number: 40 and 8 are the named layouts, and any other
  // value is read as the intermediate one.
  t.layout = faceOffset;
  if (faceOffset == kFontLayoutOldest) {
    if (Status s = ReadFaces(bytes, faceOffset, faceCount, kOldFaceSize, t); !s) return s;
    auto c = Records(bytes, descriptorOffset, descriptorCount, kOldDescriptorSize);
    if (!c) return Short("descriptors");
    for (size_t i = 0; i < descriptorCount; ++i) t.descriptors.push_back(ReadOldestDescriptor(*c));
  } else {
    const uint16_t styleCount = h.u16();
    const uint16_t styleOffset = h.u16();
    uint16_t mapCount = 0, mapOffset = 0;
    const bool current = faceOffset == kFontLayoutCurrent;
    if (current) {
      mapCount = h.u16();
      mapOffset = h.u16();
    }
    if (!h.ok()) return Short("header");
    if (Status s = ReadFaces(bytes, faceOffset, faceCount, kFaceSize, t); !s) return s;

    auto d = Records(bytes, descriptorOffset, descriptorCount, kDescriptorSize);
    if (!d) return Short("descriptors");
    for (size_t i = 0; i < descriptorCount; ++i)
      t.descriptors.push_back(current ? ReadCurrentDescriptor(*d) : ReadIntermediateDescriptor(*d));

    auto s = Records(bytes, styleOffset, styleCount, current ? kStyleSize : kMidStyleSize);
    if (!s) return Short("styles");
    for (size_t i = 0; i < styleCount; ++i) {
      FontStyle st;
      st.number = s->u16();
      st.basedOn = s->u16();
      // The current record has flags and an unused byte after the descriptor. The intermediate one
      // has flags before it and no unused byte, hence 145 bytes and not 146.
      if (current) {
        st.descriptor = ReadCurrentDescriptor(*s);
        st.flags = s->u8();
        s->skip(1);
      } else {
        st.flags = s->u8();
        st.descriptor = ReadIntermediateDescriptor(*s);
      }
      st.faceOverride = FixedText(s->bytes(kFaceOverrideSize));
      s->skip(65);
      t.styles.push_back(std::move(st));
    }

    if (current) {
      auto m = Records(bytes, mapOffset, mapCount, kCharMapEntrySize);
      if (!m) return Short("character maps");
      for (size_t i = 0; i < mapCount; ++i) {
        auto [subfile, number] = SplitAtComma(FixedText(m->bytes(kCharMapEntrySize)));
        t.charMapEntries.push_back({subfile, number});
      }
    }
  }

  // Each face takes the map whose number matches its own; the first entry of a number wins.
  // Entries may be many and may all name one large subfile: load only what a face takes,
  // each subfile once, and match faces to maps by number rather than entry by entry.
  const std::set<int> wanted(t.faceMaps.begin(), t.faceMaps.end());
  // Both lookups hold indexes, not addresses, because t.maps may reallocate while it grows.
  std::map<int, size_t> byNumber;  // map number -> index in t.maps
  std::map<std::string, size_t, std::less<>> bySubfile;
  for (const auto& e : t.charMapEntries) {
    // With faces wanting 1 and 2 and entries "a,1", "b,1", "a,2", the second entry is skipped, "b"
    // is never loaded, and both numbers share index 0.
    if (!wanted.count(e.number) || byNumber.count(e.number)) continue;
    auto loaded = bySubfile.find(e.subfile);
    if (loaded == bySubfile.end()) {
      std::optional<fs::CharMapTable> table = loader ? loader(e.subfile) : std::nullopt;
      // A subfile that cannot be loaded still gets a place, filled with a copy of the built-in
      // map, so another number naming it does not try again.
      t.maps.push_back(table ? std::move(*table) : BuiltInCharMapTable());
      loaded = bySubfile.emplace(e.subfile, t.maps.size() - 1).first;
    }
    byNumber.emplace(e.number, loaded->second);
  }
  // Addresses into t.maps are taken only now, after its last push_back. Returning t moves the
  // vector's buffer along, so they still hold in the caller's table.
  t.faceTables.reserve(t.faceMaps.size());
  for (int number : t.faceMaps) {
    auto found = byNumber.find(number);
    t.faceTables.push_back(found == byNumber.end() ? &BuiltInCharMapTable() : &t.maps[found->second]);
  }
  t.tableList.push_back(&BuiltInCharMapTable());
  t.tableList.insert(t.tableList.end(), t.faceTables.begin(), t.faceTables.end());
  return t;
}

namespace {

// Lays a style over r, its base first so that the nearer style wins. If style 3 is based on style
// 1, and 1 sets height 12 and weight 700 while 3 sets only weight 400, r ends with height 12 and
// weight 400. The depth starts at 1 and stops at kMaxStyleDepth, which also ends a chain that
// loops back on itself.
void ApplyStyle(const FontTable& t, uint16_t number, int depth, ResolvedFont& r) {
  const FontStyle* style = nullptr;
  // The first style with the number is taken. An unknown number leaves r as it is.
  for (const auto& s : t.styles)
    if (s.number == number) {
      style = &s;
      break;
    }
  if (!style) return;
  if (style->basedOn != 0 && depth < kMaxStyleDepth) ApplyStyle(t, style->basedOn, depth + 1, r);

  const FontDescriptor& s = style->descriptor;
  FontDescriptor& d = r.descriptor;
  // Unlike the fields below, a zero here does replace. With 0x04 so far and 0x01 in the style,
  // flag bit 0 set gives 0x05, clear gives 0x01.
  d.effects = (style->flags & 1) ? uint8_t(d.effects | s.effects) : s.effects;
  if (s.faceIndex != 0) {
    d.faceIndex = s.faceIndex;
    // The face name goes with the face: a new face index with the old name would draw in
    // the old face while sorting with the new face's map.
    if (s.faceIndex < t.faceNames.size()) r.faceName = t.faceNames[s.faceIndex];
  }
  // Not set is the (1,1,0) mark here, not zero, so a style can still ask for black.
  if (s.textColour != kDefaultColourMark) d.textColour = s.textColour;
  if (s.backgroundColour != kDefaultColourMark) d.backgroundColour = s.backgroundColour;
  if (s.raise != 0) d.raise = s.raise;
  if (s.letterSpacing != 0) d.letterSpacing = s.letterSpacing;
  // Zero means the style does not set the field, so a style cannot bring a value back to 0 this
  // way.
  auto take = [](auto& field, auto value) {
    if (value != 0) field = value;
  };
  take(d.height, s.height);
  take(d.width, s.width);
  take(d.escapement, s.escapement);
  take(d.orientation, s.orientation);
  take(d.weight, s.weight);
  take(d.italic, s.italic);
  take(d.underline, s.underline);
  take(d.strikeOut, s.strikeOut);
  take(d.charSet, s.charSet);
  take(d.outPrecision, s.outPrecision);
  take(d.clipPrecision, s.clipPrecision);
  take(d.quality, s.quality);
  take(d.pitchAndFamily, s.pitchAndFamily);
  // Must follow the underline step above, where a zero cannot clear an inherited underline. A
  // style nearer the font can switch it on again.
  if (s.effects & 0x08) d.underline = 0;
  // Comes last so that it beats the name set with the face index. The index stays, and with it the
  // character map.
  if (!style->faceOverride.empty()) r.faceName = style->faceOverride;
}

}  // namespace

std::optional<ResolvedFont> ResolveFont(const FontTable& table, uint32_t font) {
  if (table.descriptors.empty()) return std::nullopt;
  if (font >= table.descriptors.size()) font = 0;
  ResolvedFont r;
  r.descriptor = table.descriptors[font];
  // An index past the faces leaves the name empty unless a style supplies one.
  if (r.descriptor.faceIndex < table.faceNames.size()) r.faceName = table.faceNames[r.descriptor.faceIndex];
  if (r.descriptor.styleNumber != 0) ApplyStyle(table, r.descriptor.styleNumber, 1, r);
  // The styles are now part of the descriptor. With the number cleared, equal results compare
  // equal whichever style they came through.
  r.descriptor.styleNumber = 0;
  return r;
}

// A map loaded from a subfile lives inside the table, so the reference must not outlive it.
const fs::CharMapTable& FaceCharMap(const FontTable& table, uint16_t faceIndex) {
  return faceIndex < table.faceTables.size() ? *table.faceTables[faceIndex] : BuiltInCharMapTable();
}

}  // namespace tb
