/*
 * Resolves and selects fonts, measures text with the selected one, and keeps laid-out FCs in a
 * doubly linked list whose links are slot indexes. SelectFont sets the device font and the values
 * derived from it, which MeasureText then reads. Freed slots are handed out again by addItem, and
 * the window source hears of an item's windows before its frames are dropped.
 */
#include "layout/layout_context.h"

namespace tb::layout {

// A font table without descriptors counts as no table, so cachedFont can fall back on descriptor 0
// without checking that it exists.
LayoutContext::LayoutContext(platform::Device& device, const FontTable* fonts, LayoutSettings settings)
    : device_(device),
      fonts_(fonts && !fonts->descriptors.empty() ? fonts : nullptr),
      settings_(settings),
      cache_(device, FontCacheSettings{settings.zoom, settings.widthTable, settings.kerning, settings.kerningThreshold}),
      pictures_(&placeholderPictures_),
      windows_(&placeholderWindows_) {}

LayoutContext::~LayoutContext() = default;

void LayoutContext::setPictureSource(PictureSource* source) {
  pictures_ = source ? source : &placeholderPictures_;
}
void LayoutContext::setWindowSource(WindowSource* source) { windows_ = source ? source : &placeholderWindows_; }

std::shared_ptr<const CachedFont> LayoutContext::cachedFont(int32_t number) {
  if (number < 0 || !fonts_) return cache_.system();
  size_t n = size_t(number) < fonts_->descriptors.size() ? size_t(number) : 0;
  if (resolved_.size() <= n) resolved_.resize(n + 1);
  if (!resolved_[n]) {
    auto r = ResolveFont(*fonts_, uint32_t(n));
    // A failed resolve is not stored, so the next request for this number tries again.
    if (!r) return cache_.system();
    resolved_[n] = std::move(*r);
  }
  return cache_.lookup(*resolved_[n]);
}

const SelectedFont& LayoutContext::SelectFont(int32_t number) {
  if (current_.number == number && current_.cached) return current_;
  auto cached = cachedFont(number);
  current_.number = number;
  current_.cached = cached;
  device_.selectFont(cached->font);
  const FontDescriptor& d = cached->resolved.descriptor;
  const bool system = !cached->font;
  // The product is taken in 64 bits before dividing: a raise of 6 at zoom 100 and 96 dpi is 57600
  // / 14400 = 4 pixels.
  current_.raise = system ? 0 : int(int64_t(d.raise) * settings_.zoom * dpiY() / 14400);
  current_.letterSpacing = system ? 0 : int(int64_t(d.letterSpacing) * dpiX() / 1440);
  current_.backgroundColour =
      system || d.backgroundColour == kDefaultColourMark ? settings_.backgroundColour : d.backgroundColour;
  // A text colour that would vanish on the default background takes the default text colour.
  current_.textColour = system || d.textColour == kDefaultColourMark || d.textColour == settings_.backgroundColour
                            ? settings_.textColour
                            : d.textColour;
  return current_;
}

int LayoutContext::fontLineHeight(int32_t number) {
  if (number == current_.number && current_.cached) return current_.lineHeight();
  // Only the cache is consulted; current_ keeps its number and derived values.
  auto c = cachedFont(number);
  // The lookup may have created a font on the device; keep the device on the current one.
  if (current_.cached) device_.selectFont(current_.cached->font);
  return c->metrics.height + c->metrics.externalLeading;
}

int LayoutContext::MeasureText(std::span<const uint8_t> chars, std::vector<int>* widths) {
  if (!current_.cached) SelectFont(-1);
  const CachedFont& f = *current_.cached;
  const int overhang = f.metrics.overhang;
  // Without a width table the device measures the whole run, and widths is left empty to tell the
  // caller there are none per character.
  if (!f.hasWidths) {
    if (widths) widths->clear();
    if (chars.empty()) return 0;
    std::string_view s(reinterpret_cast<const char*>(chars.data()), chars.size());
    return device_.textExtent(s).width - overhang;
  }
  // Spacing and overhang apply to each character: widths 7 and 8 with spacing 2 and overhang 1
  // give 8 + 9 = 17 before kerning.
  const int extra = current_.letterSpacing - overhang;
  int total = 0;
  if (widths) widths->resize(chars.size());
  for (size_t i = 0; i < chars.size(); ++i) {
    int w = f.widths[chars[i]] + extra;
    // A pair's kerning goes into the width of its first character, so the last character gets
    // none.
    if (!f.kerning.empty() && i + 1 < chars.size()) w += f.kerning.amount(chars[i], chars[i + 1]);
    if (widths) (*widths)[i] = w;
    total += w;
  }
  return total;
}

int LayoutContext::addItem(LayoutItem item, bool top) {
  // The limit counts live items, not slots, so freeing one makes room again.
  if (liveItems_ >= kMaxLayoutItems) return -1;
  int index;
  if (!freeSlots_.empty()) {
    index = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    index = int(items_.size());
    // Growing the vector can move the items, so pointers from item() must not be kept across
    // addItem; indexes stay valid.
    items_.emplace_back();
  }
  item.prev = item.next = -1;
  item.serial = ++serials_;
  if (top) {
    item.next = first_;
    if (first_ >= 0) items_[size_t(first_)]->prev = index;
    first_ = index;
    if (last_ < 0) last_ = index;
  } else {
    item.prev = last_;
    if (last_ >= 0) items_[size_t(last_)]->next = index;
    last_ = index;
    if (first_ < 0) first_ = index;
  }
  items_[size_t(index)] = std::move(item);
  ++liveItems_;
  return index;
}

LayoutItem* LayoutContext::item(int index) {
  if (index < 0 || size_t(index) >= items_.size() || !items_[size_t(index)]) return nullptr;
  return &*items_[size_t(index)];
}

const LayoutItem* LayoutContext::item(int index) const { return const_cast<LayoutContext*>(this)->item(index); }

void LayoutContext::windowsRemoved(const LayoutItem& item) {
  for (const Frame& f : item.frames)
    if (f.type == FRAME_WINDOW && f.handle) windows_->removed(f.handle);
}

void LayoutContext::FreeLayoutItem(int index) {
  // A slot already freed gives null here, which keeps its index from entering freeSlots_ twice.
  LayoutItem* item = this->item(index);
  if (!item) return;
  windowsRemoved(*item);
  if (item->prev >= 0) items_[size_t(item->prev)]->next = item->next;
  else first_ = item->next;
  if (item->next >= 0) items_[size_t(item->next)]->prev = item->prev;
  else last_ = item->prev;
  // The slot is emptied, not erased, because the other items' links and callers' indexes refer to
  // positions in items_.
  items_[size_t(index)].reset();
  freeSlots_.push_back(index);
  --liveItems_;
}

void LayoutContext::FreeAllLayoutItems() {
  // The windows are reported while the links and frames still exist. serials_ is not reset, so
  // later items never repeat an earlier serial.
  for (int i = first_; i >= 0; i = items_[size_t(i)]->next) windowsRemoved(*items_[size_t(i)]);
  items_.clear();
  freeSlots_.clear();
  first_ = last_ = -1;
  liveItems_ = 0;
  hotspotCounter = 0;
}

}  // namespace tb::layout
