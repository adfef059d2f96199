/*
 * Opens and measures fonts for layout and keeps a fixed set of them for reuse. A request either
 * finds a slot with the same descriptor and face name or fills one, evicting the longest unused
 * when none is free; measuring gathers metrics, widths and kerning once per entry. Entries are
 * shared, so a font a caller still holds outlives its eviction.
 */
#include "layout/font_cache.h"

#include <algorithm>
#include <cstdlib>

#include "title/title_font.h"

namespace tb::layout {

int KerningTable::amount(uint8_t first, uint8_t second) const {
  if (lookup) return lookup(first, second);
  for (size_t i = start[first]; i < start[size_t(first) + 1]; ++i)
    if (pairs[i].second == second) return pairs[i].amount;
  return 0;
}

KerningTable KerningTable::from(std::vector<platform::KerningPair> pairs) {
  KerningTable t;
  std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first < b.first : a.second < b.second;
  });
  // The table is indexed with 16-bit starts; a device reporting more pairs keeps the first ones.
  if (pairs.size() > 0xFFFF) pairs.resize(0xFFFF);
  t.pairs = std::move(pairs);
  size_t i = 0;
  // Runs to 256 so that character 255 has an end too. With first characters 65, 65 and 66,
  // start[65] is 0, start[66] is 2 and start[67] onwards is 3.
  for (int c = 0; c <= 256; ++c) {
    while (i < t.pairs.size() && t.pairs[i].first < c) ++i;
    t.start[size_t(c)] = uint16_t(i);
  }
  return t;
}

void FontCache::measure(CachedFont& entry) {
  device_.selectFont(entry.font);
  entry.metrics = device_.textMetrics();
  entry.hasWidths = settings_.widthTable;
  if (entry.hasWidths) entry.widths = device_.charWidths();
  if (settings_.kerning) {
    // The system entry has no font object, so its height comes from the metrics.
    const int pixelHeight = entry.font ? entry.font->pixelHeight() : entry.metrics.height;
    const int threshold = std::abs(FontPixelHeight(settings_.kerningThreshold, false, settings_.zoom,
                                                   device_.caps().dpiY));
    // A threshold of 0 kerns every font of positive height.
    if (pixelHeight > (settings_.kerningThreshold == 0 ? 0 : threshold)) {
      // Where finding every pair is dear, only the pairs the text meets are asked for.
      if (platform::KerningLookup lookup = device_.kerningLookup()) entry.kerning.lookup = std::move(lookup);
      else entry.kerning = KerningTable::from(device_.kerningPairs());
    }
  }
}

std::shared_ptr<const CachedFont> FontCache::lookup(const ResolvedFont& font) {
  // Ages every filled slot before the search; a hit goes back to 0, so the highest age marks the
  // least recently used.
  for (auto& s : slots_)
    if (s.entry) ++s.age;
  for (auto& s : slots_) {
    if (s.entry && s.entry->resolved.descriptor == font.descriptor && s.entry->resolved.faceName == font.faceName) {
      s.age = 0;
      return s.entry;
    }
  }
  Slot* target = nullptr;
  for (auto& s : slots_)
    if (!s.entry) {
      target = &s;
      break;
    }
  if (!target) {
    target = &slots_[0];
    for (auto& s : slots_)
      if (s.age > target->age) target = &s;
  }
  auto entry = std::make_shared<CachedFont>();
  entry->resolved = font;
  entry->font = device_.createFont(TitleLogFont(device_, font, settings_.zoom));
  ++created_;
  measure(*entry);
  target->entry = std::move(entry);
  target->age = 0;
  return target->entry;
}

std::shared_ptr<const CachedFont> FontCache::system() {
  if (!system_) {
    system_ = std::make_shared<CachedFont>();
    measure(*system_);
  }
  return system_;
}

void FontCache::clear() {
  for (auto& s : slots_) s = Slot{};
  system_.reset();
}

}  // namespace tb::layout
