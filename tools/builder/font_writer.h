#pragma once
// Writes "|FONT" in the current layout, or in the two older layouts (for readers' tests).

#include <cstdint>
#include <string>
#include <vector>

#include "title/font_table.h"

namespace tb::builder {

struct FontTableSource {
  std::vector<std::string> faces;  // as stored: "Arial,0" (current and intermediate), "Arial"
  std::vector<FontDescriptor> descriptors;
  std::vector<FontStyle> styles;            // not in the oldest layout
  std::vector<CharMapEntry> charMaps;       // current layout only
};

// `layout`: kFontLayoutCurrent (40), kFontLayoutOldest (8), or 12 for the intermediate one.
// The oldest layout keeps only what its 11-byte descriptors can hold.
std::vector<uint8_t> WriteFontTable(const FontTableSource& source, uint16_t layout = kFontLayoutCurrent);

}  // namespace tb::builder
