/*
 * Loads the image an embedded window shows, lays out its caption and notice, and answers the
 * window's messages. `create` parses the properties, then `load` finds, decodes and sizes the
 * image and gathers its hot regions, and `lay` turns that size into the total with its text lines,
 * so the order of the two matters. Painting, printing and copying share the same drawing helpers
 * and read what `load` and `lay` left. Focus, show-all and highlight messages only change state,
 * which the next paint draws from the region store.
 */
#include "layout/image_window.h"

#include <algorithm>
#include <fstream>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/guard.h"
#include "layout/bmp_file.h"
#include "layout/picture_file.h"
#include "layout/picture_source.h"
#include "platform/paths.h"
#include "platform/recording_device.h"
#include "title/media_file.h"
#include "tomebox/baggage.h"

namespace tb::layout {

// Text that does not start with a bracket is a file name as a whole. Otherwise it is read as a row
// of [NAME=value] groups; unknown names are passed over, and a name given twice keeps its last
// value, except that the two flags are set by their name whatever the value.
ImageWindowProperties ParseImageWindowProperties(std::string_view text) {
  ImageWindowProperties p;
  size_t i = 0;
  auto blanks = [&] {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
  };
  blanks();
  if (i >= text.size() || text[i] != '[') {
    p.fileName = std::string(text);
    return p;
  }
  while (i < text.size() && text[i] == '[') {
    ++i;
    const size_t eq = text.find('=', i);
    // Without a further equals sign reading ends, and the properties found so far are kept.
    if (eq == std::string_view::npos) break;
    const std::string name = platform::AsciiUpper(text.substr(i, eq - i));
    i = eq + 1;
    std::string value;
    if (i < text.size() && text[i] == '"') {
      for (++i; i < text.size(); ++i) {
        // A doubled quote stands for one quote and a single one ends the value: "a ""b""" is read
        // as a "b". A closing bracket inside quotes is therefore part of the value, which the
        // unquoted form cannot express.
        if (text[i] == '"') {
          if (i + 1 < text.size() && text[i + 1] == '"') {
            value += '"';
            ++i;
            continue;
          }
          ++i;
          break;
        }
        value += text[i];
      }
      while (i < text.size() && text[i] != ']') ++i;
    } else {
      const size_t close = text.find(']', i);
      value = std::string(text.substr(i, close == std::string_view::npos ? std::string_view::npos : close - i));
      i = close == std::string_view::npos ? text.size() : close;
    }
    if (i < text.size()) ++i;  // the closing bracket
    if (name == "FILENAME") p.fileName = value;
    else if (name == "16COLOR") p.file16Colour = value;
    else if (name == "CAPTION") p.caption = value;
    else if (name == "COPYRIGHT") p.copyright = value;
    else if (name == "HOTMACRO") p.hotMacro = value;
    else if (name == "HOTSPOTS") p.hotSpots = value;
    else if (name == "FORCETYPE") p.forceType = value;
    else if (name == "NOPRINT") p.noPrint = true;
    else if (name == "NOINVERT") p.noInvert = true;
    blanks();
  }
  return p;
}


namespace {

using platform::Point;
using platform::Rect;
using platform::Size;

struct TypeTable {
  std::mutex lock;
  std::vector<ImageType> types;
};
TypeTable& GlobalTypes() {
  static TypeTable table;
  return table;
}
// Each thread has its own list, so it needs no lock; a type registered here is found only by
// windows loading on the same thread.
thread_local std::vector<ImageType> threadTypes;

// Types of the thread come before global ones, and within a list the first registered wins. A
// forced code must equal the type's code, and the file's first bytes are then not looked at. The
// result is a copy, so the caller runs the type's loader after the lock is released, and a loader
// that registers types itself does not block on it.
std::optional<ImageType> FindType(std::span<const uint8_t> file, const std::string& forced) {
  auto matches = [&](const ImageType& t) {
    if (!forced.empty()) return t.code == forced;
    return file.size() >= t.code.size() && std::equal(t.code.begin(), t.code.end(), file.begin());
  };
  for (const ImageType& t : threadTypes)
    if (matches(t)) return t;
  TypeTable& g = GlobalTypes();
  std::lock_guard guard(g.lock);
  for (const ImageType& t : g.types)
    if (matches(t)) return t;
  return std::nullopt;
}

std::optional<std::vector<uint8_t>> ReadRegularFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  // The limit is checked before the buffer is allocated. An empty file is not a failure here: it
  // gives an empty vector.
  if (size < 0 || uint64_t(size) > kMaxPictureBytes) return std::nullopt;
  in.seekg(0);
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size)) return std::nullopt;
  return bytes;
}

// A baggage file through the title I/O procedure ("TITLE.M14+NAME"), bounded like any picture.
std::optional<std::vector<uint8_t>> ReadTitleStream(const std::string& name) {
  auto opened = OpenTitleStream(name);
  if (!opened.ok()) return std::nullopt;
  MediaStream& stream = **opened;
  std::vector<uint8_t> bytes;
  uint8_t chunk[8192];
  for (;;) {
    const int32_t n = stream.read(chunk, int32_t(sizeof chunk));
    if (n < 0) return std::nullopt;
    if (n == 0) return bytes;
    // Checked before appending, so the result never grows past the limit however long the stream
    // turns out to be.
    if (bytes.size() + size_t(n) > kMaxPictureBytes) return std::nullopt;
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
}

// Words of `text` in lines no wider than `width` on the device's current font; a word wider
// than the width stands on its own line.
std::vector<std::string> Wrap(platform::Device& device, const std::string& text, int width) {
  std::vector<std::string> lines;
  std::string line;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    if (i >= text.size()) break;
    const size_t end = std::min(text.find(' ', i), text.size());
    const std::string word = text.substr(i, end - i);
    const std::string joined = line.empty() ? word : line + " " + word;
    // The width is tested only when the line already holds a word, which is how an overlong word
    // gets a line of its own and the loop always moves on. Runs of blanks shrink to one, and empty
    // text gives no lines. The caller must have selected the font that will draw the lines.
    if (!line.empty() && device.textExtent(joined).width > width) {
      lines.push_back(line);
      line = word;
    } else {
      line = joined;
    }
    i = end;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// Writes a packed DIB: the 40-byte header, the colour table as blue, green, red and zero, then the
// pixels. A negative height, meaning rows from the top down, keeps its sign through the cast. The
// resolution of 3780 pixels per metre is about 96 per inch.
std::vector<uint8_t> DibBytes(const platform::Dib& dib) {
  std::vector<uint8_t> out;
  auto put = [&](uint32_t v, int n) {
    for (int k = 0; k < n; ++k) out.push_back(uint8_t(v >> (8 * k)));
  };
  put(40, 4), put(uint32_t(dib.width), 4), put(uint32_t(dib.height), 4), put(1, 2), put(dib.bitCount, 2);
  put(0, 4), put(uint32_t(dib.bits.size()), 4), put(3780, 4), put(3780, 4);
  put(uint32_t(dib.colours.size()), 4), put(0, 4);
  for (const platform::Colour c : dib.colours) out.push_back(c.b), out.push_back(c.g), out.push_back(c.r), out.push_back(0);
  out.insert(out.end(), dib.bits.begin(), dib.bits.end());
  return out;
}

// Lays out a Windows logical palette: version 0x300, the number of entries, then four bytes for
// each. Red comes first here, unlike in the DIB's colour table. With 256 colours the count is
// stored as 00 01 and the whole takes 4 + 1024 = 1028 bytes.
std::vector<uint8_t> PaletteBytes(const std::vector<platform::Colour>& colours) {
  std::vector<uint8_t> out{0x00, 0x03, uint8_t(colours.size()), uint8_t(colours.size() >> 8)};
  for (const platform::Colour c : colours) out.push_back(c.r), out.push_back(c.g), out.push_back(c.b), out.push_back(0);
  return out;
}

}  // namespace

bool RegisterImageType(bool allThreads, ImageType type) {
  return GuardEntry(false, [&] {
    while (!type.code.empty() && type.code.back() == ' ') type.code.pop_back();
    // Trailing blanks are already gone, so an all-blank code is refused as empty. An empty code
    // would match the start of every file.
    if (type.code.empty() || type.code.size() > 4 || !type.load) return false;
    if (!allThreads) {
      threadTypes.push_back(std::move(type));
      return true;
    }
    TypeTable& g = GlobalTypes();
    std::lock_guard guard(g.lock);
    g.types.push_back(std::move(type));
    return true;
  });
}

// The map holds weak references, so it keeps no file in memory by itself: a second request shares
// the bytes only while an earlier holder still has them. A failed read is not remembered, and the
// next request tries again. The map belongs to the thread and needs no lock.
std::shared_ptr<const std::vector<uint8_t>> SharedImageFile(
    const std::string& key, const std::function<std::optional<std::vector<uint8_t>>()>& read) {
  thread_local std::unordered_map<std::string, std::weak_ptr<const std::vector<uint8_t>>> files;
  if (auto held = files[key].lock()) return held;
  auto bytes = read();
  if (!bytes) {
    files.erase(key);
    return nullptr;
  }
  auto shared = std::make_shared<const std::vector<uint8_t>>(std::move(*bytes));
  files[key] = shared;
  return shared;
}

std::unique_ptr<ImageWindow> ImageWindow::create(const EwCreate& create) {
  std::unique_ptr<ImageWindow> w(new ImageWindow());
  w->props_ = ParseImageWindowProperties(create.text);
  w->printer_ = create.printer;
  // Returning nothing means no window at all, unlike a missing image, which still gets a window
  // with a message in it.
  if (w->printer_ && w->props_.noPrint) return nullptr;
  w->text_ = create.textColour;
  w->background_ = create.backgroundColour;
  w->load(create);
  w->lay(create.device);
  return w;
}

std::optional<std::vector<uint8_t>> ImageWindow::readFile(const EwCreate& create, const std::string& name) const {
  if (name.empty()) return std::nullopt;
  if (name[0] == '+') return std::nullopt;  // the program's module carries no bitmap resources
  std::string key;
  std::function<std::optional<std::vector<uint8_t>>()> read;
  if (name[0] == '!') {
    if (!create.title) return std::nullopt;
    // The three kinds of source get keys of different form, "!" for baggage of this title, "+" for
    // baggage of a named title and a plain path for a file, so equal names from different places
    // are not mixed up. Baggage names are upper-cased so that spellings differing only in case
    // share one entry.
    key = "!" + create.titlePath + "\n" + platform::AsciiUpper(name.substr(1));
    // Capturing by reference works because `SharedImageFile` calls the reader before it returns
    // and does not keep it.
    read = [&]() -> std::optional<std::vector<uint8_t>> {
      int32_t got = 0;
      uint16_t error = 0;
      auto bytes = BaggageReadAll(create.title, std::string_view(name).substr(1), true, 0, 0, &got, &error);
      if (!bytes) return std::nullopt;
      bytes->resize(size_t(std::clamp<int32_t>(got, 0, int32_t(bytes->size()))));
      return bytes;
    };
  } else {
    // A file of the title set: never outside the title's folder.
    const std::filesystem::path dir = std::filesystem::path(create.titlePath).parent_path();
    const std::filesystem::path base = dir.empty() ? std::filesystem::path(".") : dir;
    // Example: in "Other.M14+PIC.BMP" the match is at 5, so the title file is the first 5 + 4
    // characters, "Other.M14", and the name inside starts at 5 + 5, "PIC.BMP". The search runs on
    // a lower-case copy, while both parts are cut from the name as written.
    if (const size_t m14 = platform::AsciiLower(name).find(".m14+"); m14 != std::string::npos) {
      // "TITLE.M14+NAME": the baggage file NAME of a title of the set, through the title I/O
      // procedure.
      const auto titleFile = TitleSetFile(base, std::string_view(name).substr(0, m14 + 4));
      const std::string inside = name.substr(m14 + 5);
      if (!titleFile || inside.empty()) return std::nullopt;
      key = "+" + titleFile->string() + "\n" + platform::AsciiUpper(inside);
      read = [stream = titleFile->string() + "+" + inside] { return ReadTitleStream(stream); };
    } else {
      const auto path = TitleSetFile(base, name);
      if (!path) return std::nullopt;
      key = path->string();
      read = [file = *path] { return ReadRegularFile(file); };
    }
  }
  auto shared = SharedImageFile(key, read);
  if (!shared) return std::nullopt;
  return *shared;
}

void ImageWindow::load(const EwCreate& create) {
  std::string name = props_.fileName;
  // Below 8 bits per pixel the 16-colour file replaces the main one: 1 plane of 4 bits gives 4 and
  // takes it, 1 plane of 8 bits does not.
  if (!props_.file16Colour.empty() && create.caps.planes * create.caps.bitsPerPixel < 8) name = props_.file16Colour;
  auto bytes = readFile(create, name);
  if (bytes) {
    const std::span<const uint8_t> file(*bytes);
    // Type codes are four characters, short ones padded with blanks.
    std::string forced = props_.forceType;
    while (!forced.empty() && forced.back() == ' ') forced.pop_back();
    auto is = [&](std::string_view code) {
      return forced.empty() ? file.size() >= code.size() && std::equal(code.begin(), code.end(), file.begin())
                            : forced == code;
    };
    // Registered types are asked before the built-in formats, so one registered for "BM" takes
    // over bitmaps. If its loader yields nothing, the built-in decoders are not tried. The type is
    // kept because `message` passes it the messages this window does not handle.
    if (auto type = FindType(file, forced)) {
      dib_ = type->load(file, type->value);
      type_ = std::move(type);
    } else if (is("BM")) {
      dib_ = DecodeBmpFile(file);
    } else if (is("lp") || is("lP")) {
      // The first image is shown.
      if (auto images = SplitPictureFile(file)) {
        const auto first = images->front();
        // Builds a picture file of one image around the first one's bytes; the 8 is the length of
        // this header, where the image starts.
        std::vector<uint8_t> one{'l', 'p', 1, 0, 8, 0, 0, 0};
        one.insert(one.end(), first.begin(), first.end());
        picture_ = DecodePicture(one, create.caps);
        if (picture_ && picture_->dib) dib_ = picture_->dib;
      }
    }
  }
  if (dib_) {
    // A DIB that cannot be converted is dropped, so `bitmap_` being set implies that `dib_` is
    // too. `drawImage` and the size computation below depend on that.
    bitmap_ = platform::DibToBitmap(*dib_);
    if (!bitmap_) dib_.reset();
  }
  found_ = bitmap_.has_value() || (picture_ && !picture_->metafile.empty());
  if (!found_) {
    picture_.reset();
    return;
  }
  if (picture_) {
    shown_ = picture_->display;
  } else {
    const int r = create.caps.dpiX;
    const int w = dib_->width, h = std::abs(dib_->height);
    // Scaling is by whole factors of 96 dpi: 192 doubles the size, 120 and 72 leave it alone, and
    // 48 halves it. The inner maxima keep a resolution of 0 from dividing by zero.
    shown_ = r / 96 >= 1 ? Size{w * (r / 96), h * (r / 96)} : Size{w / std::max(1, 96 / std::max(r, 1)), h / std::max(1, 96 / std::max(r, 1))};
  }
  // Hot regions: HOTMACRO, the picture's own (screens only), then a hot-region file.
  if (!props_.hotMacro.empty()) regions_ = std::make_unique<RegionStore>(HotMacroStore(props_.hotMacro));
  if (!regions_ && picture_ && !printer_ && !picture_->hot.regions.empty())
    regions_ = std::make_unique<RegionStore>(PictureRegionStore(*picture_, shown_));
  if (!props_.hotSpots.empty()) {
    if (auto ply = readFile(create, props_.hotSpots)) {
      if (auto store = ReadHotRegionFile(*ply)) {
        // Regions gathered so far are merged into the file's store, which then takes their place.
        // If the file cannot be read they stay as they are.
        if (regions_) store->copyFrom(*regions_);
        regions_ = std::make_unique<RegionStore>(std::move(*store));
      }
    }
  }
}

// Can run again for another device: the lines are cleared and the total starts from the image size
// each time, so heights do not add up over calls. Without a device no text is measured and the
// total is the image alone.
void ImageWindow::lay(platform::Device* device) {
  caption_.clear();
  notice_.clear();
  if (!found_) {
    shown_ = total_ = {100, 50};
    return;
  }
  total_ = shown_;
  if ((props_.caption.empty() && props_.copyright.empty()) || !device) return;
  // The system font on screens, the device's default font on printers: the font null selects.
  platform::Device& probe = *device;
  platform::DeviceStateSaver saver(probe);
  probe.selectFont(nullptr);
  lineHeight_ = probe.textMetrics().height;
  caption_ = Wrap(probe, props_.caption, shown_.width);
  notice_ = Wrap(probe, props_.copyright, shown_.width);
  auto grow = [&](const std::vector<std::string>& lines) {
    for (const std::string& l : lines) {
      total_.width = std::max(total_.width, probe.textExtent(l).width);
      // Two caption lines of height 13 under a 200 x 100 image give a total height of 126. The
      // width grows only where a single word is wider than the image.
      total_.height += lineHeight_;
    }
  };
  grow(caption_);
  // On screens the notice is wrapped but left out of the total; `copyData` adds its height when it
  // needs it.
  if (printer_) grow(notice_);
}

void ImageWindow::drawImage(platform::Device& device, Point at) const {
  const Rect dest{at.x, at.y, at.x + shown_.width, at.y + shown_.height};
  if (bitmap_) {
    platform::DeviceStateSaver s(device);
    device.setTextColour(text_);
    device.setBackgroundColour(background_);
    if (!dib_->colours.empty()) {
      device.selectPalette(std::make_shared<const platform::Palette>(platform::Palette{dib_->colours}));
      device.realizePalette();
    }
    // The whole bitmap is stretched to the shown size, which differs from its own at higher or
    // lower resolutions.
    device.drawBitmap(*bitmap_, {0, 0, bitmap_->width, bitmap_->height}, dest);
  } else if (picture_) {
    DrawPicture(device, &*picture_, at, false, text_, background_);
  }
}

// Uses the null font just as `lay` does, so the wrapped lines and `lineHeight_` fit what is drawn.
// Each line is painted on a white strip of the full width and centred: a 120 wide line in a total
// of 200 starts at 40.
void ImageWindow::drawTexts(platform::Device& device, bool notice) const {
  platform::DeviceStateSaver s(device);
  device.selectFont(nullptr);
  device.setTextColour(platform::kBlack);
  device.setBackgroundColour(platform::kWhite);
  device.setBackgroundMode(platform::BackgroundMode::Opaque);
  int y = shown_.height;
  auto lines = [&](const std::vector<std::string>& ls) {
    for (const std::string& l : ls) {
      device.fillRect({0, y, total_.width, y + lineHeight_}, {platform::BrushStyle::Solid, platform::kWhite});
      device.textOut({(total_.width - device.textExtent(l).width) / 2, y}, l);
      y += lineHeight_;
    }
  };
  lines(caption_);
  if (notice) lines(notice_);
}

void ImageWindow::drawRegions(platform::Device& device) const {
  if (!regions_) return;
  auto draw = [&](const ImageRegion& r, bool highlighted) {
    platform::DeviceStateSaver s(device);
    // Polygons through their points; rectangles and circles alike as the bounding rectangle.
    auto figure = [&] {
      if (r.shape == RegionShape::Polygon && !r.points.empty())
        device.polygon(r.points);
      else
        device.rectangle(r.bounds.inflated(1, 1));
    };
    const platform::Colour colour = highlighted ? platform::Colour{128, 0, 0} : platform::Colour{0, 0, 255};
    device.selectPen({platform::PenStyle::Solid, 3, colour});
    if (props_.noInvert) {
      device.selectBrush({platform::BrushStyle::Null, platform::kWhite});
    } else {
      // A white fill through the inverting mix turns the inside over.
      device.setRop2(platform::Rop2::Not);
      device.selectBrush({platform::BrushStyle::Solid, platform::kWhite});
    }
    figure();
    // The second pass puts a thin black outline over the wide one, and needs the normal mix and an
    // empty brush so that it leaves the inside alone.
    device.setRop2(platform::Rop2::CopyPen);
    device.selectPen({platform::PenStyle::Solid, 1, platform::kBlack});
    device.selectBrush({platform::BrushStyle::Null, platform::kWhite});
    figure();
  };
  if (showAll_) {
    // Runs from the highest number down, so where regions overlap the lowest number is drawn last.
    for (int n = regions_->focusRange() - 1; n >= 0; --n)
      if (const ImageRegion* r = regions_->numbered(n); r && r->layer != 1) draw(*r, false);
  } else if (focus_ >= 0) {
    if (const ImageRegion* r = regions_->numbered(focus_)) draw(*r, false);
  }
  for (const int n : highlights_)
    if (const ImageRegion* r = regions_->layerOne(size_t(n))) draw(*r, true);
}

void ImageWindow::paint(platform::Device& device, const Rect&) {
  if (!found_) {
    device.fillRect({0, 0, total_.width, total_.height}, {platform::BrushStyle::Solid, platform::kWhite});
    platform::FontPtr smaller;  // outlives the saver, which selects the previous font again
    platform::DeviceStateSaver s(device);
    device.selectFont(nullptr);
    device.setTextColour(platform::kBlack);
    device.setBackgroundMode(platform::BackgroundMode::Transparent);
    // Centred in the box. A system font too wide for it breaks the text at its blank, and
    // where a line is still too wide a smaller font is taken, rather than cutting off both ends.
    std::vector<std::string_view> lines{kNotFound};
    const auto widest = [&] {
      int w = 0;
      for (const std::string_view line : lines) w = std::max(w, device.textExtent(line).width);
      return w;
    };
    if (widest() > total_.width)
      if (const size_t blank = kNotFound.rfind(' '); blank != std::string_view::npos)
        lines = {kNotFound.substr(0, blank), kNotFound.substr(blank + 1)};
    // Tries one unit less each time and stops at the first height at which both lines fit, or
    // after 6 even if they do not.
    for (int height = device.textMetrics().height - 1; widest() > total_.width && height >= 6; --height) {
      platform::LogFont lf;
      lf.height = height;
      smaller = device.createFont(lf);
      device.selectFont(smaller);
    }
    const int lineHeight = device.textExtent(kNotFound).height;
    // In the 50 high box, two lines of height 13 start at (50 - 26) / 2 = 12.
    int y = (total_.height - lineHeight * int(lines.size())) / 2;
    for (const std::string_view line : lines) {
      device.textOut({(total_.width - device.textExtent(line).width) / 2, y}, line);
      y += lineHeight;
    }
  } else {
    drawImage(device, {0, 0});
    drawTexts(device, printer_);
    if (!printer_ && !device.caps().printer) drawRegions(device);
  }
  if (focused_) device.invertRect({0, 0, total_.width, total_.height});
}

// `which` is -1 for the region under a point, -2 for the focused one, and otherwise a region's
// number. The point comes in through the record's rectangle, which is then overwritten with the
// region's bounds.
intptr_t ImageWindow::hitTest(intptr_t which, EwHotspot* record) const {
  if (!regions_ || !record) return 0;
  const ImageRegion* r = nullptr;
  if (which == -1)
    r = regions_->hitTest({record->rect.left, record->rect.top});
  else if (which == -2)
    r = focus_ >= 0 ? regions_->numbered(focus_) : nullptr;
  else if (which >= 0)
    r = regions_->numbered(int(which));
  if (!r) return 0;
  record->rect = r->bounds;
  record->kind = r->kind;
  // The size includes a terminator: six characters need 7. A caller with a smaller buffer still
  // gets 1 and the needed size but empty text, so it can ask again with enough room.
  record->needed = r->text.size() + 1;
  record->target = 0;
  if ((r->kind == 1 || r->kind == 2) && r->text.size() >= 4)
    record->target = uint32_t(uint8_t(r->text[0])) | uint32_t(uint8_t(r->text[1])) << 8 |
                     uint32_t(uint8_t(r->text[2])) << 16 | uint32_t(uint8_t(r->text[3])) << 24;
  record->text = record->bufferSize >= record->needed ? r->text : std::string();
  return 1;
}

intptr_t ImageWindow::focus(intptr_t how) {
  if (how == 2 || how == 3) {
    showAll_ = how == 2;
    focus_ = -1;
    return 0;
  }
  if (!regions_ || (how != 0 && how != 1)) {
    focus_ = -1;
    return 0;
  }
  const Rect visible = visibleArea.value_or(Rect{0, 0, total_.width, total_.height});
  const int range = regions_->focusRange();
  // 1 moves forwards and 0 backwards; without a focus the walk starts at the matching end. It does
  // not wrap: with a range of 3 and the focus on 2, moving forwards leaves the loop, drops the
  // focus and returns 0, and the next call starts at 0 again. Gaps in the numbering, layer-1
  // regions and regions out of view are stepped over.
  int n = focus_ < 0 ? (how == 1 ? 0 : range - 1) : focus_ + (how == 1 ? 1 : -1);
  for (; n >= 0 && n < range; n += how == 1 ? 1 : -1) {
    const ImageRegion* r = regions_->numbered(n);
    if (r && r->layer != 1 && r->bounds.intersects(visible)) {
      focus_ = n;
      return 1;
    }
  }
  focus_ = -1;
  return 0;
}

void ImageWindow::copyData(intptr_t format, EwCopyData* out) const {
  if (!out || !found_) return;
  std::vector<platform::Colour> palette;
  if (dib_ && dib_->bitCount <= 8) palette = dib_->colours;
  if (format == CLIP_PALETTE) {
    if (!palette.empty()) out->items.push_back({CLIP_PALETTE, PaletteBytes(palette), {}});
    return;
  }
  // Format 0, bitmap and DIB all deliver the same set: the palette and DIB where the image has at
  // most 8 bits per pixel, and a bitmap.
  if (format != 0 && format != CLIP_BITMAP && format != CLIP_DIB) return;
  if (!palette.empty()) out->items.push_back({CLIP_PALETTE, PaletteBytes(palette), {}});
  if (dib_ && dib_->bitCount <= 8) out->items.push_back({CLIP_DIB, DibBytes(*dib_), {}});
  // The image with its caption and notice line, drawn on a memory device of the caller's kind;
  // without one, the image's own pixels on white (the text lines left blank).
  Size size = total_;
  // The notice line is part of the copy though the screen does not show it.
  if (!printer_) size.height += lineHeight_ * int(notice_.size());
  if (out->device) {
    if (auto canvas = out->device->createMemoryDevice(size)) {
      drawImage(*canvas, {0, 0});
      drawTexts(*canvas, true);
      if (auto bits = canvas->snapshot(); bits && bits->valid()) {
        out->items.push_back({CLIP_BITMAP, {}, std::move(*bits)});
        return;
      }
    }
  }
  platform::Bitmap plain = platform::Bitmap::makeColour(size.width, size.height);
  if (bitmap_ && shown_.width > 0 && shown_.height > 0) {
    for (int y = 0; y < std::min(shown_.height, size.height); ++y)
      for (int x = 0; x < std::min(shown_.width, size.width); ++x)
        plain.at(x, y) = platform::PixelColour(*bitmap_, x * bitmap_->width / shown_.width,
                                               y * bitmap_->height / shown_.height, text_, background_)
                             .rgb();
  }
  out->items.push_back({CLIP_BITMAP, {}, std::move(plain)});
}

intptr_t ImageWindow::message(uint32_t message, intptr_t wParam, void* lParam) {
  switch (message) {
    case EW_SIZE:
    case EW_TOTAL_SIZE:
      if (!lParam) return 0;
      // A device in the request causes a new layout first, since the line breaks depend on its
      // font; without one the last total is returned.
      if (auto* s = static_cast<EwSize*>(lParam); s->device) lay(s->device);
      static_cast<EwSize*>(lParam)->size = total_;
      return 1;
    case EW_SHOW:
      return 0;  // never asks to stay hidden
    case EW_PRINT: {
      auto* show = static_cast<EwShow*>(lParam);
      if (!show || !show->device) return 0;
      platform::DeviceStateSaver s(*show->device);
      // The origin moves to the target rectangle because `paint` draws from 0, 0; the saver puts
      // it back.
      show->device->setViewportOrg(show->device->toDevice({show->rect.left, show->rect.top}));
      const bool wasPrinter = printer_;
      // Printing from a screen window borrows the printer state, so that `paint` draws the notice
      // and leaves out the region frames.
      printer_ = true;
      paint(*show->device, {0, 0, total_.width, total_.height});
      printer_ = wasPrinter;
      return 1;
    }
    case EW_HIT_TEST:
      return hitTest(wParam, static_cast<EwHotspot*>(lParam));
    case EW_FOCUS:
      return focus(wParam);
    case EW_REGION_COUNT:
      return regions_ ? regions_->hotCount() : 0;
    case EW_COPY_DATA:
      copyData(wParam, static_cast<EwCopyData*>(lParam));
      return 1;
    case EW_SET_FOCUS:
      focused_ = wParam != 0;
      return 0;
    case EW_HIGHLIGHT: {
      // The number is recorded even if no such region exists; the caller then gets an empty
      // rectangle, and drawing skips it.
      highlights_.push_back(int(wParam));
      const ImageRegion* r = regions_ && wParam >= 0 ? regions_->layerOne(size_t(wParam)) : nullptr;
      if (auto* rect = static_cast<Rect*>(lParam)) *rect = r ? r->bounds : Rect{};
      return 1;
    }
    case EW_CLEAR_HIGHLIGHTS:
      highlights_.clear();
      return 0;
    default:
      // Queries (0x7070) and the rest are the image type's to answer.
      if (message >= 1024 && type_ && type_->message) return type_->message(message, wParam, lParam, type_->value);
      return 0;
  }
}

void RegisterImageWindowClass() {
  RegisterEmbeddedWindowClass("MVIMAGE", [](platform::Window& window, const EmbeddedWindowParams& params) {
    // No device is passed on, so the caption is first laid out when a size message brings one.
    EwCreate c;
    c.title = params.title;
    c.titlePath = params.titlePath;
    c.text = params.text;
    c.textColour = params.textColour;
    c.backgroundColour = params.backgroundColour;
    c.printer = params.flags & 1;
    std::shared_ptr<ImageWindow> w = ImageWindow::create(c);
    if (!w) return false;
    // The window's handlers own it: it lives as long as its window.
    window.setMessageHandler([w](uint32_t m, intptr_t wp, void* lp) { return w->message(m, wp, lp); });
    window.setPaintHandler([w](platform::Device& d, const platform::Rect& r) { w->paint(d, r); });
    return true;
  });
}

platform::Size ImageWindowSize(Title* title, std::string_view data, const platform::DeviceCaps& device) {
  EwCreate c;
  c.title = title;
  c.text = std::string(data);
  c.caps = device;
  if (title) {
    // The first call asks for the length and the second fills the buffer; `c_str` then cuts the
    // path at its first terminator.
    const intptr_t n = TitleGetInfo(title, TI_PATH, 0, nullptr);
    if (n > 0) {
      std::string path(size_t(n), '\0');
      TitleGetInfo(title, TI_PATH, int32_t(n), path.data());
      c.titlePath = path.c_str();
    }
  }
  auto w = ImageWindow::create(c);
  // When no window is made, the answer is the same 100 x 50 that `lay` gives a missing image.
  return w ? w->imageSize() : platform::Size{100, 50};
}

}  // namespace tb::layout
