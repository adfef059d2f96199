#pragma once
// The "|FONT" internal file: font descriptors, named styles, face names and the character maps
// that sort keyword keys.
//
// Layout chosen by the 16-bit word at offset 4:
//
// 40 (current)   header: 16-bit face count, descriptor count, face offset (40), descriptor
//                offset, style count, style offset, character-map count, character-map
//                offset, then zeros up to byte 40.
//                face        32 bytes  "name,N" zero-terminated; N (0 when absent) names a map
//                descriptor  42 bytes  FontDescriptor, in memory order (below)
//                style      146 bytes  number 2, based-on 2, descriptor 42, flags 1, unused 1,
//                                      face override 33 (empty: none), unused 65
//                char map    32 bytes  "subfile,N" zero-terminated: map N is in that subfile
// 8 (oldest)     header: face count, descriptor count, face offset (8), descriptor offset.
//                face        20 bytes  name
//                descriptor  11 bytes  attributes (bit 0 bold, 1 italic, 2 underline,
//                                      3 strike-out), size in half-points, family (non-zero:
//                                      pitch-and-family 1), face index 2, text colour 3,
//                                      background colour 3
// other          header: face count, descriptor count, face offset, descriptor offset, style
//  (intermediate)        count, style offset.
//                face        32 bytes
//                descriptor  42 bytes  effects 1, face index 2, text colour 3, background 3,
//                                      raise 1, letter spacing 2, style number 2, height,
//                                      width, escapement, orientation, weight (4 each), then
//                                      the eight one-byte fields
//                style      145 bytes  number 2, based-on 2, flags 1, descriptor 42 (this
//                                      order), face override 33, unused 65
//
// FontDescriptor (42 bytes, current order):
//   0 face index 2 | 2 letter spacing 2 (1/1440 inch, signed) | 4 style number 2 |
//   6 text colour r,g,b | 9 background colour r,g,b  ((1,1,0): the display's default) |
//   12 height 4 (points; negative: character height) | 16 width | 20 escapement |
//   24 orientation | 28 weight | 32 italic | 33 underline | 34 strike-out | 35 character set |
//   36 output precision | 37 clip precision | 38 quality | 39 pitch and family |
//   40 effects (bit 2 small capitals, bit 3 in styles: no underline) | 41 raise, half-points

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/status.h"
#include "container/btree.h"
#include "platform/geometry.h"

namespace tb {

// Error codes of the full-text layer that font loading reports.
constexpr uint16_t FONT_ERR_MISSING = 2001;
constexpr uint16_t FONT_ERR_OUT_OF_MEMORY = 2004;
constexpr uint16_t FONT_ERR_SHORT_READ = 2013;
constexpr uint16_t FONT_ERR_NO_CHAR_TABLE = 2022;

constexpr uint16_t kFontLayoutCurrent = 40;
constexpr uint16_t kFontLayoutOldest = 8;
// (1, 1, 0) in a colour field: use the display object's default colour.
constexpr platform::Colour kDefaultColourMark{1, 1, 0};
constexpr int kMaxStyleDepth = 20;

struct FontDescriptor {
  uint16_t faceIndex = 0;
  int16_t letterSpacing = 0;
  uint16_t styleNumber = 0;
  platform::Colour textColour = kDefaultColourMark;
  platform::Colour backgroundColour = kDefaultColourMark;
  int32_t height = 0;
  int32_t width = 0;
  int32_t escapement = 0;
  int32_t orientation = 0;
  int32_t weight = 0;
  uint8_t italic = 0;
  uint8_t underline = 0;
  uint8_t strikeOut = 0;
  uint8_t charSet = 0;
  uint8_t outPrecision = 0;
  uint8_t clipPrecision = 0;
  uint8_t quality = 0;
  uint8_t pitchAndFamily = 0;
  uint8_t effects = 0;
  int8_t raise = 0;
  bool operator==(const FontDescriptor&) const = default;
};

struct FontStyle {
  uint16_t number = 0;
  uint16_t basedOn = 0;
  FontDescriptor descriptor;
  uint8_t flags = 0;  // bit 0: OR the effects instead of replacing them
  std::string faceOverride;
};

struct CharMapEntry {
  std::string subfile;
  int number = 0;
};

struct FontTable {
  FontTable() = default;
  FontTable(FontTable&&) = default;
  FontTable& operator=(FontTable&&) = default;
  FontTable(const FontTable&) = delete;  // faceTables and tableList point into maps
  FontTable& operator=(const FontTable&) = delete;

  uint16_t layout = kFontLayoutCurrent;
  std::vector<std::string> faces;      // as stored ("Arial,0")
  std::vector<std::string> faceNames;  // the part before the comma
  std::vector<int> faceMaps;           // the number after the comma (0 when absent)
  std::vector<FontDescriptor> descriptors;
  std::vector<FontStyle> styles;
  std::vector<CharMapEntry> charMapEntries;
  // The maps loaded for the faces, each once; the map of each face (built-in when its number
  // names no loaded map); and the list that B-trees of keyword keys take, numbered from 1:
  // entry i + 1 is the map of face i (entry 0 is the built-in map).
  std::vector<fs::CharMapTable> maps;
  std::vector<const fs::CharMapTable*> faceTables;
  fs::CharMapTableList tableList;
};

// Loads a character map from a subfile; nothing when it cannot be had.
using CharMapLoader = std::function<std::optional<fs::CharMapTable>(std::string_view subfile)>;

// Decodes a whole "|FONT" subfile. A count or offset that runs past the data gives
// FONT_ERR_SHORT_READ. Maps named by the current layout come from `loader` (built-in on
// failure, or when no loader is given); only maps some face takes are loaded, and each
// subfile once however many entries name it.
Result<FontTable> DecodeFontTable(std::span<const uint8_t> bytes, const CharMapLoader& loader = {});

struct ResolvedFont {
  std::string faceName;
  FontDescriptor descriptor;  // style number 0, styles applied
};

// The font that font number `font` stands for: numbers past the table become 0, its style
// chain (at most kMaxStyleDepth levels) is applied. Nothing when the table has no descriptors.
std::optional<ResolvedFont> ResolveFont(const FontTable& table, uint32_t font);

// The map of a face for measuring and sorting (built-in when out of range).
const fs::CharMapTable& FaceCharMap(const FontTable& table, uint16_t faceIndex);

}  // namespace tb
