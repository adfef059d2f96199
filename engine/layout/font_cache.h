#pragma once
// The five fonts a layout context keeps created, with what measuring needs of each: metrics,
// the widths of all 256 characters and, above the kerning threshold, the kerning pairs.
//
// Every lookup ages all entries; a miss creates the font from its descriptor (through the
// device's face enumeration, title/title_font.h) and, when the cache is full, replaces the
// oldest entry.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/device.h"
#include "title/font_table.h"

namespace tb::layout {

constexpr size_t kFontCacheSize = 5;

struct KerningTable {
  // Pairs sorted by first then second character; `start[c]` .. `start[c + 1]` are those of c.
  std::vector<platform::KerningPair> pairs;
  std::array<uint16_t, 257> start{};
  // Or, on a device that finds pairs one at a time, the device's answer for each pair met.
  platform::KerningLookup lookup;
  bool empty() const { return pairs.empty() && !lookup; }
  int amount(uint8_t first, uint8_t second) const;
  static KerningTable from(std::vector<platform::KerningPair> pairs);
};

// A created font and its measurements.
struct CachedFont {
  ResolvedFont resolved;
  platform::FontPtr font;  // null: the system font
  platform::TextMetrics metrics;
  std::array<int, 256> widths{};
  bool hasWidths = false;
  KerningTable kerning;
};

struct FontCacheSettings {
  int zoom = 100;
  bool widthTable = true;      // read the widths of all characters once per font
  bool kerning = true;         // load kerning pairs for fonts above the threshold
  int kerningThreshold = 0;    // points
};

class FontCache {
 public:
  FontCache(platform::Device& device, FontCacheSettings settings) : device_(device), settings_(settings) {}

  // The entry for a resolved font, created on a miss.
  std::shared_ptr<const CachedFont> lookup(const ResolvedFont& font);
  // The device's system font (font -1, or a font that cannot be resolved).
  std::shared_ptr<const CachedFont> system();
  void clear();
  const FontCacheSettings& settings() const { return settings_; }
  // Fonts created so far (for tests of the cache).
  int created() const { return created_; }

 private:
  void measure(CachedFont& entry);

  struct Slot {
    std::shared_ptr<CachedFont> entry;
    uint32_t age = 0;
  };
  platform::Device& device_;
  FontCacheSettings settings_;
  std::array<Slot, kFontCacheSize> slots_;
  std::shared_ptr<CachedFont> system_;
  int created_ = 0;
};

}  // namespace tb::layout
