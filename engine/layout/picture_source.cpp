/*
 * Supplies the pictures of a title to layout and draws them again later by handle. Layout calls
 * picture or pictureOf, which decode through a cache and answer with a size, regions and a handle;
 * draw and regionTarget then take that handle back to the decoded picture. Numbered pictures live
 * in PictureCache, those carried in their references in a separate list, and finished bitmaps on
 * their background in a third. What cannot be read or decoded becomes a placeholder box.
 */
#include "layout/picture_source.h"

#include <algorithm>
#include <string>

#include "layout/metafile_player.h"
#include "tomebox/baggage.h"

namespace tb::layout {

std::optional<std::vector<uint8_t>> ReadPictureFile(Title* title, int32_t number) {
  if (!title || number < 0) return std::nullopt;
  const std::string name = "|bm" + std::to_string(number);
  // Tries "|bm5" first and then "bm5". Only a not-found error leads to the second name; any other
  // error ends the search.
  for (std::string_view n : {std::string_view(name), std::string_view(name).substr(1)}) {
    int32_t read = 0;
    uint16_t error = 0;
    auto bytes = BaggageReadAll(title, n, true, 0, 0, &read, &error);
    if (bytes) {
      bytes->resize(size_t(std::max(read, 0)));
      return bytes;
    }
    if (error != TITLE_ERR_BAGGAGE_NOT_FOUND) return std::nullopt;
  }
  return std::nullopt;
}

// Handle 0 belongs to no decoded picture, so drawing it gives a box of this same size.
PictureInfo PlaceholderPicture() { return PictureInfo{0, kPlaceholderPictureSide, kPlaceholderPictureSide, {}}; }

PictureInfo PictureInfoOf(const DecodedPicture& picture, uint32_t handle) {
  PictureInfo info{handle, picture.display.width, picture.display.height, {}};
  // The order is kept because regionTarget later takes an index into this list.
  for (const HotRegion& r : picture.displayRegions())
    info.regions.push_back(PictureRegion{r.kind, r.x, r.y, r.width, r.height});
  return info;
}

// A null picture, or one with neither bitmap nor metafile bits, is drawn as the box; the latter at
// its own display size. The saver puts the device's state back on return.
void DrawPicture(platform::Device& device, const DecodedPicture* picture, platform::Point at, bool inverted,
                 platform::Colour text, platform::Colour background) {
  platform::DeviceStateSaver saved(device);
  device.setTextColour(text);
  device.setBackgroundColour(background);
  platform::Rect dest{at.x, at.y, at.x + kPlaceholderPictureSide, at.y + kPlaceholderPictureSide};
  if (picture) dest = {at.x, at.y, at.x + picture->display.width, at.y + picture->display.height};
  if (picture && picture->bitmap) {
    const platform::Bitmap& b = *picture->bitmap;
    device.drawBitmap(b, {0, 0, b.width, b.height}, dest);
  } else if (picture && !picture->metafile.empty()) {
    DrawMetafile(device, picture->metafile, picture->header.mapMode, dest);
  } else {
    // The placeholder: a box in the background colour framed in the text colour.
    device.selectPen(platform::Pen{platform::PenStyle::Solid, 1, text});
    device.selectBrush(platform::Brush{platform::BrushStyle::Solid, background});
    device.rectangle(dest);
  }
  // Comes last, as it inverts the pixels already drawn.
  if (inverted) device.invertRect(dest);
}

// Looks the picture up for the device capabilities it was last laid out with, so it is drawn at
// the size layout was told. The cache decodes it again if it has been pushed out. Embedded handles
// have no entry here and go to `decoded`.
std::shared_ptr<const DecodedPicture> TitlePictureSource::placed(uint32_t handle) {
  auto placed = placedFor_.find(handle);
  if (placed == placedFor_.end()) return decoded(handle);
  return cache_.get(title_, int32_t(handle - 1), placed->second);
}

std::optional<PictureRegionTarget> TitlePictureSource::regionTarget(uint32_t handle, size_t index) {
  auto picture = placed(handle);
  if (!picture || index >= picture->hot.regions.size()) return std::nullopt;
  const HotRegion& r = picture->hot.regions[index];
  // The text is copied into a string because RegionText only gives a view into the picture.
  return PictureRegionTarget{layout::RegionTarget(picture->hot, r), std::string(RegionText(picture->hot, r)),
                             RegionLeadByte(picture->hot, r)};
}

// Bitmaps in colour are composed once on their background and kept at display size, so repeated
// drawing is a plain copy. Inversion is not part of the kept copy; it is applied on the target
// afterwards.
void TitlePictureSource::draw(platform::Device& device, uint32_t handle, platform::Point at, bool inverted,
                              platform::Colour text, platform::Colour background) {
  auto picture = placed(handle);
  if (!picture || !picture->bitmap) {
    DrawPicture(device, picture.get(), at, inverted, text, background);
    return;
  }
  const platform::Rect dest{at.x, at.y, at.x + picture->display.width, at.y + picture->display.height};
  auto it = std::find_if(rendered_.begin(), rendered_.end(), [&](const Rendered& r) { return r.handle == handle; });
  // Each kept copy holds on to its picture, so a new decoding cannot turn up at the same address
  // and pass for the old one.
  if (it != rendered_.end() && (it->picture != picture || it->background != background)) {
    rendered_.erase(it);  // made from another decoding or on another colour
    it = rendered_.end();
  }
  if (it == rendered_.end()) {
    std::optional<platform::Bitmap> copy;
    const bool mono = picture->bitmap->monochrome;
    // Two-colour bitmaps take the text colour, which the kept copies are not matched by, so they
    // are drawn directly each time.
    if (!mono) {
      if (auto memory = device.createMemoryDevice({picture->display.width, picture->display.height})) {
        memory->fillRect({0, 0, picture->display.width, picture->display.height},
                         platform::Brush{platform::BrushStyle::Solid, background});
        DrawPicture(*memory, picture.get(), {0, 0}, false, text, background);
        copy = memory->snapshot();
      }
    }
    // Also reached when no memory device or snapshot could be had.
    if (!copy) {
      DrawPicture(device, picture.get(), at, inverted, text, background);
      return;
    }
    // Copies are dropped in the order they were made; using one does not move it back.
    if (rendered_.size() >= PictureCache::kEntries) rendered_.erase(rendered_.begin());
    rendered_.push_back({handle, picture, background, std::move(*copy)});
    // push_back may have moved the elements, so the iterator is taken anew.
    it = rendered_.end() - 1;
  }
  const platform::Bitmap& b = it->copy;
  device.drawBitmap(b, {0, 0, b.width, b.height}, dest);
  if (inverted) device.invertRect(dest);
}

uint16_t PictureCache::nextStamp() {
  // The counter starts again before it would pass 65,534, and every stamp with it.
  if (counter_ >= 65534) {
    // All entries then rank as equally old, and any stamp given from here on is newer. The highest
    // stamp handed out is 65,533.
    for (Entry& e : entries_) e.stamp = 0;
    counter_ = 1;
  }
  return counter_++;
}

// These are the fields ImageScore and DisplaySize read, so equal values give the same image at the
// same size. A field newly used there must be compared here too.
static bool SameCaps(const platform::DeviceCaps& a, const platform::DeviceCaps& b) {
  return a.dpiX == b.dpiX && a.dpiY == b.dpiY && a.planes == b.planes && a.bitsPerPixel == b.bitsPerPixel;
}

// The title is used only to read a file on a miss and is not compared, so one cache serves one
// title. Failures are not remembered: the next call reads the file again.
std::shared_ptr<const DecodedPicture> PictureCache::get(Title* title, int32_t number,
                                                        const platform::DeviceCaps& device) {
  for (Entry& e : entries_) {
    if (e.used && e.number == number && SameCaps(e.caps, device)) {
      e.stamp = nextStamp();
      return e.picture;
    }
  }
  auto file = ReadPictureFile(title, number);
  if (!file) return nullptr;
  auto decoded = DecodePicture(*file, device);
  if (!decoded) return nullptr;
  Entry* slot = &entries_[0];
  for (Entry& e : entries_) {
    // Takes the first slot that is free or holds this number for another device, else the one with
    // the lowest stamp: of stamps 5, 3 and 9, the second goes. Holders of the replaced picture
    // keep it alive through their shared pointers.
    if (!e.used || (e.used && e.number == number)) {
      slot = &e;
      break;
    }
    if (e.stamp < slot->stamp) slot = &e;
  }
  slot->used = true;
  slot->number = number;
  slot->caps = device;
  slot->picture = std::make_shared<const DecodedPicture>(std::move(*decoded));
  slot->stamp = nextStamp();
  return slot->picture;
}

std::shared_ptr<const DecodedPicture> PictureCache::find(int32_t number) const {
  for (const Entry& e : entries_)
    if (e.used && e.number == number) return e.picture;
  return nullptr;
}

std::optional<PictureInfo> TitlePictureSource::picture(platform::Device& device, int, uint16_t storageKind,
                                                       uint16_t number) {
  // Kind 0 names "|bm<n>"; other kinds carry the file itself, which this interface does not
  // hand over, so they keep the placeholder.
  const int32_t n = int16_t(number);
  // The number is read as signed, so 0xFFFF becomes -1 and gets the placeholder.
  if (storageKind != 0 || n < 0) return PlaceholderPicture();
  auto picture = cache_.get(title_, n, device.caps());
  if (!picture) return PlaceholderPicture();
  // Handles are n + 1, leaving 0 to the placeholder; with n at most 32,767 they stay clear of the
  // top bit. The capabilities are noted for `placed`.
  placedFor_[uint32_t(n) + 1] = device.caps();
  return PictureInfoOf(*picture, uint32_t(n) + 1);
}

namespace {

// Handles of pictures carried in their references have the top bit; those of "|bm<n>" are n + 1.
constexpr uint32_t kEmbeddedHandle = 0x80000000u;

// The 64-bit FNV-1a hash, by which pictureOf recognises a picture it has already decoded.
uint64_t Fnv1a(std::span<const uint8_t> bytes) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (uint8_t b : bytes) h = (h ^ b) * 0x100000001b3ull;
  return h;
}

}  // namespace

std::optional<PictureInfo> TitlePictureSource::pictureOf(platform::Device& device, int zoom, uint16_t storageKind,
                                                         std::span<const uint8_t> rest) {
  // The base version reads the number from `rest` and calls `picture` above.
  if (storageKind == 0) return PictureSource::pictureOf(device, zoom, storageKind, rest);
  const platform::DeviceCaps caps = device.caps();
  const uint64_t hash = Fnv1a(rest);
  // The file's bytes are not kept; hash, length and device capabilities identify it.
  auto same = [&](const Embedded& e) { return e.hash == hash && e.size == rest.size() && SameCaps(e.caps, caps); };
  auto it = std::find_if(embedded_.begin(), embedded_.end(), same);
  if (it != embedded_.end()) {
    // With A, B, C, D and a hit on B the list becomes A, C, D, B, so the front is always the next
    // to go.
    std::rotate(it, it + 1, embedded_.end());  // most recently used last
  } else {
    auto decoded = DecodePicture(rest, caps);
    if (!decoded) return PlaceholderPicture();
    if (embedded_.size() >= kEmbeddedKept) embedded_.erase(embedded_.begin());
    // The mask keeps the counter to 31 bits, so the handle's top bit is only ever the embedded
    // mark.
    nextEmbedded_ = (nextEmbedded_ + 1) & ~kEmbeddedHandle;
    embedded_.push_back({hash, rest.size(), caps, kEmbeddedHandle | nextEmbedded_,
                         std::make_shared<const DecodedPicture>(std::move(*decoded))});
  }
  // Both branches leave the wanted picture at the back of the list.
  return PictureInfoOf(*embedded_.back().picture, embedded_.back().handle);
}

// Only looks pictures up and never decodes, so a handle whose picture is no longer kept gives
// null.
std::shared_ptr<const DecodedPicture> TitlePictureSource::decoded(uint32_t handle) const {
  if (handle == 0) return nullptr;
  if (handle & kEmbeddedHandle) {
    for (const Embedded& e : embedded_)
      if (e.handle == handle) return e.picture;
    return nullptr;
  }
  return cache_.find(int32_t(handle - 1));
}

}  // namespace tb::layout
