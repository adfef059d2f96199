// Record-by-record layouts, whole-topic RTF copies and picture files for the diagnostic views.

#include <algorithm>

#include "layout/copy.h"
#include "layout/image_window.h"
#include "layout/layout.h"
#include "layout/metafile_player.h"
#include "layout/picture_file.h"
#include "layout/picture_source.h"
#include "platform/recording_device.h"
#include "title/font_loader.h"
#include "title/title_state.h"
#include "title/topic_title.h"
#include "title/topic_walk.h"
#include "tomebox/diagnostics.h"

namespace tb::diag {
namespace {

// A type not listed here gives "?" instead of failing, so a layout with an unknown frame can still
// be shown; the number itself stays in FrameView::type.
const char* FrameName(uint8_t type) {
  switch (type) {
    case layout::FRAME_TEXT: return "text";
    case layout::FRAME_PICTURE: return "picture";
    case layout::FRAME_PICTURE_HOTSPOT: return "picture-hotspot";
    case layout::FRAME_BORDER: return "border";
    case layout::FRAME_WINDOW: return "window";
    case layout::FRAME_PICTURE_REGION: return "picture-region";
    case layout::FRAME_MARK_PARA_END: return "para-end";
    case layout::FRAME_MARK_LINE_BREAK: return "line-break";
    case layout::FRAME_MARK_TAB: return "tab";
    case layout::FRAME_MARK_LINE_END_EXTRA: return "line-end-extra";
    case layout::FRAME_MARK_NBSP: return "nbsp";
    case layout::FRAME_MARK_SOFT_HYPHEN: return "soft-hyphen";
    case layout::FRAME_MARK_END: return "end";
    case layout::FRAME_COPY_TAB: return "copy-tab";
    case layout::FRAME_COPY_PARA_END: return "copy-para-end";
    case layout::FRAME_COPY_TOPIC_END: return "copy-topic-end";
    case layout::FRAME_COPY_CELL_END: return "copy-cell-end";
    case layout::FRAME_COPY_ROW_END: return "copy-row-end";
    case layout::FRAME_COPY_LINE_BREAK: return "copy-line-break";
    case layout::FRAME_COPY_NBSP: return "copy-nbsp";
    default: return "?";
  }
}

// Copies what the view needs out of the item, since the layout item is freed before the next
// record is laid out.
FrameView ViewOf(const layout::LayoutItem& item, const layout::Frame& f) {
  FrameView v;
  v.type = f.type;
  v.typeName = FrameName(f.type);
  v.marker = f.marker();
  v.flags = f.flags;
  v.x = f.x;
  v.y = f.y;
  v.width = f.width;
  v.height = f.height;
  v.ascent = f.ascent;
  v.hotspot = f.hotspot;
  v.hotspotCmd = f.hotspotCmd;
  v.firstPos = f.firstPos;
  v.charPos = f.charPos;
  v.lastPos = f.lastPos;
  v.textOffset = f.textOffset;
  v.count = f.count;
  v.font = f.font;
  v.border = f.border;
  v.kind = f.kind;
  if (f.type == layout::FRAME_TEXT) {
    // The characters of the frame, from the FC's text block.
    const auto text = item.fc.text();
    // The count is compared with what remains after the offset, so a large offset and count cannot
    // wrap around in a sum. With 100 bytes of text, offset 90 and count 20, only 10 remain and the
    // text stays empty.
    if (f.textOffset <= text.size() && f.count <= text.size() - f.textOffset)
      v.text.assign(reinterpret_cast<const char*>(text.data()) + f.textOffset, f.count);
  }
  return v;
}

}  // namespace

bool FrameView::isText() const { return type == layout::FRAME_TEXT; }
bool FrameView::isBorder() const { return type == layout::FRAME_BORDER; }
bool FrameView::isPictureRegion() const {
  return type == layout::FRAME_PICTURE_HOTSPOT || type == layout::FRAME_PICTURE_REGION;
}

// Lays out every record of the wanted topics one at a time and hands each finished topic to the
// callback. An unreadable chain or record ends the run with false, but topics already handed over
// stay delivered.
bool LayOutRecordsAlone(Title* title, platform::Device& device, const RecordLayoutSettings& settings,
                        const std::set<uint32_t>& wanted, const std::function<void(const TopicLayoutView&)>& each,
                        DiagFailure* failure) {
  const FontTable* fonts = TitleIsValid(title) ? TitleFontTable(title) : nullptr;
  // Runs before the store is fetched: for an invalid title it fills in failure and returns
  // nothing, so TitleTopicStore below is reached only with a valid title.
  auto topics = ListTitleTopics(title, failure);
  if (!topics) return false;
  TopicStore* store = TitleTopicStore(title);
  if (!store || !fonts) {
    if (failure) *failure = {TITLE_ERR_BAD_TITLE, "the title has no topics or no fonts"};
    return false;
  }
  layout::LayoutSettings ls;
  ls.width = settings.width;
  ls.zoom = settings.zoom;
  // The context keeps only pointers to the picture and window sources, so these stay in scope for
  // the whole loop over the topics.
  layout::LayoutContext ctx(device, fonts, ls);
  layout::TitlePictureSource pictures(title);
  ctx.setPictureSource(&pictures);
  layout::TitleWindowSource windows(title);
  ctx.setWindowSource(&windows);
  for (const TopicSummary& t : *topics) {
    // An empty set means all topics; otherwise topics whose number is not in it are passed over
    // without a callback.
    if (!wanted.empty() && !wanted.count(t.number)) continue;
    TopicLayoutView view;
    view.number = t.number;
    view.title = t.title;
    // Pairs each region's address range with the list it fills, so one loop serves both. With
    // starts at 100 and 300 and a topic end of 900, the ranges are 100 to 300 and 300 to 900.
    const struct {
      uint32_t from, to;
      std::vector<RecordLayoutView>* out;
    } regions[] = {{t.nonScrolling, t.nonScrollingEnd, &view.nonScrolling}, {t.scrolling, t.topicEnd, &view.scrolling}};
    for (const auto& region : regions) {
      if (region.from == kNoAddress) continue;
      auto chain = RecordChain(*store, region.from, region.to);
      if (!chain) {
        if (failure) *failure = {chain.code(), "|TOPIC: " + chain.status().where};
        return false;
      }
      for (RecordAddress r : *chain) {
        auto fc = store->LoadFcObject(r);
        if (!fc) {
          if (failure) *failure = {fc.code(), "|TOPIC record " + std::to_string(r)};
          return false;
        }
        RecordLayoutView rec;
        rec.recordAddress = r;
        // Type and count are read now because the record is moved into LayOutFC below.
        rec.type = fc->object.type;
        rec.count = fc->object.count;
        ctx.FreeAllLayoutItems();  // each record alone, in a fresh context
        const int index = layout::LayOutFC(ctx, std::move(*fc), false, settings.extraction);
        // A record that cannot be laid out does not end the run: it is listed with its error and
        // no frames, and the next one follows.
        if (index < 0) {
          rec.error = layout::LAYOUT_ERR_OUT_OF_MEMORY;
          region.out->push_back(std::move(rec));
          continue;
        }
        const layout::LayoutItem& item = *ctx.item(index);
        rec.width = item.width;
        rec.height = item.height;
        rec.endY = item.endY;
        rec.positions = item.positions;
        rec.hotspots = item.hotspotsEnd;
        rec.frames.reserve(item.frames.size());
        for (const layout::Frame& f : item.frames) rec.frames.push_back(ViewOf(item, f));
        region.out->push_back(std::move(rec));
      }
    }
    each(view);
  }
  return true;
}

// Copies both regions of a topic as RTF bodies and wraps them once at the end, so the result is
// one document and not two joined ones. A region that fails to copy gives no document at all, even
// if the first one succeeded.
std::optional<std::string> TopicRtfDocument(Title* title, const TopicSummary& topic, DiagFailure* failure) {
  TopicStore* store = TitleIsValid(title) ? TitleTopicStore(title) : nullptr;
  if (!store) {
    if (failure) *failure = {TITLE_ERR_BAD_TITLE, "the title has no topics"};
    return std::nullopt;
  }
  const FontTable* fonts = TitleFontTable(title);
  // Copying needs a device to measure on but no visible output, so a recording device takes the
  // place of a window.
  platform::RecordingDevice device;
  layout::LayoutSettings settings;
  settings.width = 2000;  // copy lays out with no window: a 2,000-pixel rectangle
  layout::LayoutContext ctx(device, fonts, settings);
  layout::TitlePictureSource pictures(title);
  ctx.setPictureSource(&pictures);
  layout::TitleWindowSource windows(title);
  ctx.setWindowSource(&windows);
  // One document for the whole topic: the non-scrolling region, then the scrolling one.
  layout::RtfFaces faces;
  std::string body;
  const std::pair<uint32_t, uint32_t> regions[] = {{topic.nonScrolling, topic.nonScrollingEnd},
                                                   {topic.scrolling, topic.topicEnd}};
  for (const auto& [from, to] : regions) {
    if (from == kNoAddress) continue;
    layout::CopySource source{[store](RecordAddress a) { return store->LoadFcObject(a); }, fonts, from, to,
                              &windows};
    // No selection is passed, so the copy covers the source's whole range from "from" to "to".
    auto copied = layout::CopyRange(ctx, source, std::nullopt, layout::CopyFormat::RtfOnly);
    if (!copied) {
      if (failure) *failure = {copied.code(), copied.status().where};
      return std::nullopt;
    }
    // Faces are gathered from both regions before the document is built, because the single header
    // has to serve both bodies.
    faces.insert(copied->faces.begin(), copied->faces.end());
    body += copied->rtfBody;
  }
  return layout::RtfDocument(faces, body);
}

// Reads and decodes one picture file. A missing file or a failed decode gives a message and no
// view; a metafile that cannot be played still gives a view, only without pixels.
std::optional<PictureView> DecodeTitlePicture(Title* title, int32_t number, platform::Device& device,
                                              platform::Device* canvas, std::string* message) {
  auto file = TitleIsValid(title) ? layout::ReadPictureFile(title, number) : std::nullopt;
  if (!file) {
    if (message) *message = "the title has no picture file " + std::to_string(number);
    return std::nullopt;
  }
  auto picture = layout::DecodePicture(*file, device.caps());
  if (!picture) {
    if (message) *message = "picture file " + std::to_string(number) + " cannot be decoded";
    return std::nullopt;
  }
  PictureView v;
  v.image = picture->image;
  v.type = picture->header.type;
  v.width = picture->header.width;
  v.height = picture->header.height;
  v.coloursUsed = int(picture->header.coloursUsed);
  v.bitsPerPixel = picture->header.bitsPerPixel;
  v.display = picture->display;
  // This counts the regions held in the file's hotspot data, while the list below is taken from
  // displayRegions().
  v.storedRegions = picture->hot.regions.size();
  for (const layout::HotRegion& r : picture->displayRegions()) {
    PictureRegionView g{r.kind, r.x, r.y, r.width, r.height, layout::RegionTarget(picture->hot, r), std::nullopt};
    // Only text regions get a text; for the other kinds it stays unset, which differs from a
    // region whose text is empty.
    if (layout::IsTextRegion(r.kind)) g.text = std::string(layout::RegionText(picture->hot, r));
    v.regions.push_back(std::move(g));
  }
  v.pixels = picture->bitmap;
  // A picture without a bitmap is taken to be a metafile. This is fixed before playing, so the
  // flag stays true even after pixels has been filled from the canvas.
  v.metafile = !picture->bitmap;
  if (v.metafile && canvas) {
    // Played at the display size on an image that can be read back.
    const platform::Size size{std::max(1, v.display.width), std::max(1, v.display.height)};
    // Each side is at least 1, so a display size of 0 by 40 is played on a 1 by 40 image.
    if (auto memory = canvas->createMemoryDevice(size)) {
      layout::DrawMetafile(*memory, picture->metafile, picture->header.mapMode, {0, 0, size.width, size.height});
      v.pixels = memory->snapshot();
    }
  }
  return v;
}

}  // namespace tb::diag
