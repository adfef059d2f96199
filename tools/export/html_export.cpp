/*
 * Exports a title as a static web site: topic pages, a contents page, a topic list, a search page
 * with its data and script, and a style sheet. ExportTitleSet opens the title and passes it to
 * Exporter, whose run method indexes the topics, lays out their records on a recording device and
 * has HtmlWriter turn the frames into markup. HtmlWriter calls back into Exporter for link
 * targets, notes, picture files, fonts and search words. Topic pages must come before the search
 * data and style sheet, which are built from what the pages collected.
 */
#include "export/html_export.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "titleset/groups.h"
#include "bookmarks/core/db_disp_list.h"
#include "bookmarks/core/disp_list.h"
#include "common/byte_cursor.h"
#include "common/cp1252.h"
#include "export/picture_png.h"
#include "layout/layout.h"
#include "layout/object_format.h"
#include "layout/picture_source.h"
#include "platform/recording_device.h"
#include "title/context_hash.h"
#include "title/font_loader.h"
#include "title/title_state.h"
#include "title/topic_title.h"
#include "title/topic_walk.h"
#include "tomebox/search.h"
#include "tomebox/title.h"

namespace tb::exporter {

// Escapes the five characters that matter in HTML, both kinds of quote included, so the result
// fits element text and quoted attributes alike. Control bytes other than tab are dropped, line
// feeds among them.
std::string HtmlText(std::string_view cp1252) {
  std::string out;
  out.reserve(cp1252.size());
  for (unsigned char c : cp1252) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default:
        if ((c < 0x20 && c != '\t') || c == 0x7F) break;
        // The undefined bytes of Windows-1252 come out as C1 controls: drop them too.
        if (const char32_t u = Cp1252ToUnicode(c); u >= 0x80 && u < 0xA0) break;
        out += Cp1252ToUtf8(std::string_view(reinterpret_cast<const char*>(&c), 1));
    }
  }
  return out;
}

namespace {

using layout::Frame;
using layout::LayoutItem;

// Formats into 256 bytes: longer output is cut to 255 characters and a failed snprintf gives an
// empty string. Text of unknown length is therefore joined on by the callers and not passed
// through here.
std::string Printf(const char* fmt, auto... args) {
  char buf[256];
  const int n = std::snprintf(buf, sizeof buf, fmt, args...);
  return std::string(buf, size_t(std::clamp(n, 0, int(sizeof buf) - 1)));
}

std::string PageName(uint32_t topic) { return "t" + std::to_string(topic) + ".html"; }

// A measurement of `upi` units per inch in points.
std::string Points(int32_t v, int upi) { return Printf("%.1fpt", double(v) * 72.0 / upi); }

// Builds the inline style of a paragraph from its non-default fields. Measurements are 1/1440 inch
// with fine units and 1/144 inch without, so a left indent of 72 becomes 3.6pt or 36.0pt.
std::string ParagraphStyle(const layout::ParagraphFormat& p) {
  const int upi = p.fineUnits ? 1440 : 144;
  std::string s;
  if (p.alignment() == layout::Alignment::Centred) s += "text-align:center;";
  if (p.alignment() == layout::Alignment::Right) s += "text-align:right;";
  if (p.leftIndent) s += "margin-left:" + Points(p.leftIndent, upi) + ";";
  if (p.rightIndent) s += "margin-right:" + Points(p.rightIndent, upi) + ";";
  if (p.firstIndent) s += "text-indent:" + Points(p.firstIndent, upi) + ";";
  if (p.spaceBefore) s += "margin-top:" + Points(p.spaceBefore, upi) + ";";
  if (p.spaceAfter) s += "margin-bottom:" + Points(p.spaceAfter, upi) + ";";
  // Only a negative line spacing becomes a fixed line height, with its sign removed: -24 at 144
  // units per inch gives 12.0pt. Zero and positive values leave the height to the browser.
  if (p.lineSpacing < 0) s += "line-height:" + Points(-p.lineSpacing, upi) + ";";
  if (p.noWrap()) s += "white-space:nowrap;";
  if (p.hasBorder) {
    const std::pair<const char*, int> sides[] = {{"top", p.borderTop()}, {"left", p.borderLeft()},
                                                 {"bottom", p.borderBottom()}, {"right", p.borderRight()}};
    // A side with no width gets neither border nor padding, and a wide border is capped at 3
    // pixels.
    for (const auto& [side, width] : sides)
      if (width > 0) s += Printf("border-%s:%dpx solid;padding-%s:2px;", side, std::min(width, 3), side);
  }
  return s;
}

std::string CssColour(platform::Colour c) { return Printf("#%02x%02x%02x", c.r, c.g, c.b); }

// A face name inside a CSS string: only letters, digits, blanks, hyphens and underscores, so
// that no face name can end the string or the rule.
std::string CssFace(std::string_view face) {
  std::string out;
  for (unsigned char c : face)
    if (std::isalnum(c) || c == ' ' || c == '-' || c == '_') out += char(c);
  return out;
}

// The high nibble is the Windows font family. When it names none of the five, the low two bits
// decide, where 1 is fixed pitch: 0x22 gives sans-serif, 0x01 gives monospace and 0x00 falls back
// to serif.
const char* GenericFamily(uint8_t pitchAndFamily) {
  switch (pitchAndFamily & 0xF0) {
    case 0x10: return "serif";
    case 0x20: return "sans-serif";
    case 0x30: return "monospace";
    case 0x40: return "cursive";
    case 0x50: return "fantasy";
    default: return (pitchAndFamily & 0x03) == 1 ? "monospace" : "serif";
  }
}

// The fixed part of style.css, to which run appends the font rules from fontCss. The class names
// are the ones HtmlWriter and Exporter write into the pages, so a rename has to be made in both
// places.
constexpr const char* kBaseCss = R"(body{font-family:serif;margin:0;color:#000;background:#fff}
nav.browse{display:flex;gap:1em;padding:.4em 1em;background:#e8e8e8;border-bottom:1px solid #bbb;font-family:sans-serif;font-size:10pt}
nav.browse.bottom{border-top:1px solid #bbb;border-bottom:none}
nav.browse .off{color:#999}
main{padding:0 1em}
.nsr{background:#f4f1e6;border-bottom:2px solid #bbb;margin:0 -1em;padding:.5em 1em}
.sr{padding:.5em 0}
.p{margin:0;min-height:1em}
.tab{display:inline-block;min-width:2em;white-space:pre}
a.jump{color:#060;text-decoration:underline}
a.popup{color:#060;text-decoration:underline dotted}
.macro,.external,.broken{color:#555}
.window{display:inline-block;border:1px dashed #999;padding:0 .3em;font-family:sans-serif;font-size:9pt;color:#666}
table.tb{border-collapse:collapse;width:100%;margin:.3em 0}
table.tb td{vertical-align:top;padding:1px 0}
img{vertical-align:bottom}
section.notes{margin:1em;padding-top:.5em;border-top:1px solid #bbb}
section.notes details{margin:.3em 0;padding:.2em .5em;background:#fafaf3;border:1px solid #ddd}
section.notes summary{cursor:pointer;font-family:sans-serif;font-size:10pt}
ul.contents{list-style:none;padding-left:1.2em}
ul.contents li{margin:.15em 0}
.folder{font-weight:bold}
.annotation{color:#555;font-size:90%}
.snippet{color:#444;font-size:90%;margin:.1em 0 .5em}
h1,h2{font-family:sans-serif}
)";

// Windows-1252 text as a JavaScript string literal. Besides quotes and backslashes, <, > and &
// are escaped, so the data stays data wherever it is embedded.
std::string JsString(std::string_view cp1252) {
  std::string out = "\"";
  for (unsigned char c : cp1252) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c == '<' || c == '>' || c == '&' || c < 0x20 || c == 0x7F) {
      out += Printf("\\u%04x", unsigned(c));
    } else if (const char32_t u = Cp1252ToUnicode(c); u >= 0x80 && u < 0xA0) {
      continue;  // undefined in Windows-1252
    } else {
      out += Cp1252ToUtf8(std::string_view(reinterpret_cast<const char*>(&c), 1));
    }
  }
  return out + "\"";
}

// The search page's script: every word of the query must occur in the topic's title or text.
// Results are made with textContent only, so no title text is ever parsed as markup.
constexpr const char* kSearchScript = R"(// Full-text search over the exported topics, in the browser, without a server.
(function () {
  var input = document.getElementById('q');
  var list = document.getElementById('results');
  var status = document.getElementById('status');
  var q = new URLSearchParams(window.location.search).get('q') || '';
  input.value = q;
  var words = q.toLowerCase().split(/\s+/).filter(function (w) { return w.length > 0; });
  if (!words.length) return;
  var found = 0;
  TOMEBOX_TOPICS.forEach(function (t) {
    var text = t.text.toLowerCase();
    var title = t.title.toLowerCase();
    if (!words.every(function (w) { return text.indexOf(w) >= 0 || title.indexOf(w) >= 0; })) return;
    var li = document.createElement('li');
    var a = document.createElement('a');
    a.href = 't' + Number(t.n) + '.html';
    a.textContent = t.title;
    li.appendChild(a);
    var at = text.indexOf(words[0]);
    if (at >= 0) {
      var snippet = document.createElement('div');
      snippet.className = 'snippet';
      snippet.textContent = '\u2026 ' + t.text.substr(Math.max(0, at - 60), 160) + ' \u2026';
      li.appendChild(snippet);
    }
    list.appendChild(li);
    found++;
  });
  status.textContent = found + (found === 1 ? ' topic contains ' : ' topics contain ') + 'every word of \u201c' + q + '\u201d.';
})();
)";

// Security headers for every page: the site runs no script and embeds no objects.
constexpr const char* kHead =
    "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
    "<meta http-equiv=\"Content-Security-Policy\" content=\"script-src 'none'; object-src 'none'; "
    "base-uri 'none'; form-action 'none'\">\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
    "<link rel=\"stylesheet\" href=\"style.css\">\n";

constexpr int kLayoutWidth = 100000;

// A topic with the record lists of its two regions, worked out once in run. readable turns false
// when a region's chain could not be followed, and href then leaves out record anchors for the
// page.
struct TopicPage {
  TopicEntry entry;
  std::vector<RecordAddress> nsr, sr;  // the records of each region
  bool readable = true;
};

// Where a link leads.
struct Target {
  // Points into Exporter::pages_, so it is good only while that vector does not grow. run fills
  // the vector completely before it writes the first page.
  const TopicPage* page = nullptr;
  // kNoAddress stands for the page as a whole, which href turns into an address without an anchor.
  RecordAddress record = kNoAddress;
};

// A popup topic shown at the foot of the current page. Its place in notes_, counted from 1, is the
// number in its anchor.
struct Note {
  uint32_t topic = 0;
  std::string summary;  // escaped
};

class Exporter;

// What one region, cell or note is written into.
class HtmlWriter {
 public:
  HtmlWriter(Exporter& ex, bool inNote) : ex_(ex), inNote_(inNote) {}

  // Only stores the style. The paragraph element is opened by openPara when the first content
  // arrives, so every paragraph of the object gets the same style and an object without content
  // writes none. Call beginObject, frames and endObject in that order.
  void beginObject(const std::string& paragraphStyle) {
    style_ = paragraphStyle;
    paraOpen_ = false;
  }
  void frames(const LayoutItem& item, size_t first, size_t end);
  // The link is closed before the paragraph because it was opened inside it; the other order would
  // nest the tags wrongly.
  void endObject() {
    closeLink();
    if (paraOpen_) out += "</div>\n";
    paraOpen_ = false;
  }

  std::string out;

 private:
  void openPara() {
    if (paraOpen_) return;
    out += style_.empty() ? "<div class=\"p\">" : "<div class=\"p\" style=\"" + style_ + "\">";
    paraOpen_ = true;
  }
  void closeLink() {
    if (!linkClose_.empty()) out += linkClose_;
    linkClose_.clear();
    linkHotspot_ = 0;
  }
  void link(const LayoutItem& item, const Frame& f);
  void picture(const Frame& f);

  Exporter& ex_;
  bool inNote_;
  std::string style_;
  bool paraOpen_ = false;
  // The hotspot whose element is open now, or 0 for none, while linkClose_ holds the tag that ends
  // it. closeLink resets the two together, so a later frame with the same hotspot opens a new
  // element.
  uint32_t linkHotspot_ = 0;
  std::string linkClose_;
};

class Exporter {
 public:
  Exporter(Title* title, std::filesystem::path setDir, std::filesystem::path outDir, ExportSummary* summary)
      : title_(title),
        store_(TitleTopicStore(title)),
        fonts_(TitleFontTable(title)),
        setDir_(std::move(setDir)),
        outDir_(std::move(outDir)),
        summary_(summary),
        pictures_(title) {}

  bool run(std::string* error);

  // ---- used by HtmlWriter ----
  std::optional<Target> targetOfHash(uint32_t hash) {
    // A link names its target by a hash of the context string. The title maps the hash to a topic
    // address, and from there the lookup is the same as for links that carry an address.
    const TopicAddress a = LookupContext(title_, hash);
    if (a == kNoAddress) return std::nullopt;
    return targetOfAddress(a);
  }
  std::optional<Target> targetOfAddress(TopicAddress a) {
    // A topic's own address leads to the top of its page. An address inside a topic is turned into
    // a record, so that the link can carry an anchor to it.
    if (auto it = byAddress_.find(a); it != byAddress_.end()) return Target{&pages_[it->second], kNoAddress};
    const auto [record, rest] = store_->AddressToRecord(a);
    (void)rest;
    if (record == kNoAddress) return std::nullopt;
    return targetOfRecord(record);
  }
  std::optional<Target> targetOfRecord(RecordAddress r) {
    // Topics lie in file order: the last header at or before the record.
    auto it = byHeader_.upper_bound(r);
    // A record before the first header belongs to no topic. Otherwise, with headers at 100 and
    // 500, record 300 makes upper_bound stop at 500, and one step back gives the topic at 100.
    if (it == byHeader_.begin()) return std::nullopt;
    return Target{&pages_[std::prev(it)->second], r};
  }
  // The page of a target, with the anchor of its record when that is not where the page starts.
  std::string href(const Target& t) const {
    std::string href = PageName(t.page->entry.number);
    const auto has = [&](const std::vector<RecordAddress>& v) { return std::find(v.begin(), v.end(), t.record) != v.end(); };
    // The page starts with the non-scrolling region, so its first record is the start of the page.
    // The first scrolling record counts as the start only when the other region is empty.
    const bool first = (!t.page->nsr.empty() && t.page->nsr.front() == t.record) ||
                       (t.page->nsr.empty() && !t.page->sr.empty() && t.page->sr.front() == t.record);
    // A record in neither list gets the plain page address, since no element of the page carries
    // its id. Otherwise record 300 gives an address ending in #r300.
    if (t.page->readable && !first && (has(t.page->nsr) || has(t.page->sr))) href += "#r" + std::to_string(t.record);
    return href;
  }
  // The note of the current page that shows `topic`; its number for "#n<k>".
  size_t noteFor(const TopicPage& page) {
    // A topic is noted once per page, so two popups to it share one note. A new entry takes the
    // next number, and topicPage empties the list before each page.
    for (size_t i = 0; i < notes_.size(); ++i)
      if (notes_[i].topic == page.entry.number) return i + 1;
    notes_.push_back({page.entry.number, titleOf(page)});
    return notes_.size();
  }
  // The page's words for the search page; notes belong to their own topics' pages.
  void addPlain(std::string_view chars) {
    if (!inNote_) plain_ += chars;
  }
  // Negative font numbers count as font 0, matching the class name that frames writes. The set
  // decides which rules fontCss produces.
  void useFont(int32_t font) { usedFonts_.insert(font < 0 ? 0 : font); }
  // The PNG of picture `handle` (number + 1 as the picture source gives it), written once;
  // empty when it cannot be had.
  std::string pictureFile(uint32_t handle, const layout::DecodedPicture** decoded);
  // Numbers the image maps within one page, starting again at 1 because topicPage resets the
  // counter.
  int nextMapNumber() { return ++maps_; }
  // Notes repeat the records of other topics, and a topic may even be noted on its own page.
  // Leaving the ids out of notes keeps a record id from occurring twice in one document.
  bool anchorsOn() const { return !inNote_; }
  // The result is already escaped and goes into markup as it is; escaping it again would show the
  // entities to the reader.
  std::string titleOf(const TopicPage& p) const {
    return p.entry.title.empty() ? "Topic " + std::to_string(p.entry.number) : HtmlText(p.entry.title);
  }

 private:
  friend class HtmlWriter;
  bool writeFile(const std::string& name, const std::string& text, std::string* error);
  void warn(std::string w) { summary_->warnings.push_back(std::move(w)); }
  std::string region(const TopicPage& page, const std::vector<RecordAddress>& records, bool inNote);
  void record(HtmlWriter& w, const TopicPage& page, RecordAddress r);
  void table(HtmlWriter& w, const LayoutItem& item, std::span<const uint8_t> objectData);
  std::string topicPage(const TopicPage& page);
  std::string browseBar(const TopicPage& page, bool bottom);
  const TopicPage* browseTarget(const TopicPage& page, bool next);
  std::string indexPage();
  std::string topicsPage();
  void contentsItems(const app::CDispList& parent, std::string& out);
  std::string topicLink(const TopicPage& p) const {
    return "<a href=\"" + PageName(p.entry.number) + "\">" + titleOf(p) + "</a>";
  }
  // Takes a signed 64-bit number so that list entries and a neighbour's number, one up or down,
  // can be range checked before the cast. A number out of range or without a page gives null.
  const TopicPage* pageOfNumber(int64_t n) const {
    if (n < 0 || n > int64_t(UINT32_MAX)) return nullptr;
    auto it = byNumber_.find(uint32_t(n));
    return it == byNumber_.end() ? nullptr : &pages_[it->second];
  }
  std::string captionText();
  void addSearchEntry(const TopicPage& page);
  std::string searchPage();
  std::string fontCss();

  Title* title_;
  TopicStore* store_;
  const FontTable* fonts_;
  std::filesystem::path setDir_, outDir_;
  ExportSummary* summary_;
  platform::RecordingDevice device_;
  layout::TitlePictureSource pictures_;
  // Holds a pointer to pictures_ and is declared after it, so that it is destroyed first.
  std::unique_ptr<layout::LayoutContext> ctx_;
  // The maps below hold indexes and not pointers, because this vector may move its elements while
  // run is still filling it.
  std::vector<TopicPage> pages_;
  std::map<uint32_t, size_t> byNumber_;           // indexes into pages_
  std::map<TopicAddress, size_t> byAddress_;
  std::map<RecordAddress, size_t> byHeader_;
  std::vector<Note> notes_;
  std::set<int32_t> usedFonts_;
  std::map<uint32_t, std::string> pictureFiles_;  // by handle; "" when it failed
  int maps_ = 0;
  // True while region writes a note. addPlain, anchorsOn and the cell writers made by table all
  // read it, so region sets it before the first record and restores it after the last.
  bool inNote_ = false;
  std::string plain_;  // Windows-1252
  std::string searchData_;
};

// Opens, keeps or closes the link element for one frame. A frame with the hotspot already open
// changes nothing, so a link spread over several frames with different fonts becomes one element.
// A different hotspot, or none, closes the open element first.
void HtmlWriter::link(const LayoutItem& item, const Frame& f) {
  const uint32_t hot = (f.flags & layout::FRAME_FLAG_HOT) ? f.hotspot : 0;
  if (hot == linkHotspot_) return;
  closeLink();
  if (!hot) return;
  linkHotspot_ = hot;
  if (f.hotspotCmd < 0 || size_t(f.hotspotCmd) > item.fc.part2Offset) {
    out += "<span class=\"broken\">";
    linkClose_ = "</span>";
    return;
  }
  const auto part1 = item.fc.part1();
  // hotspotCmd counts back from the end of part 1: with 200 bytes and a value of 50, the command
  // starts at byte 150.
  ByteCursor c(part1.subspan(part1.size() - size_t(f.hotspotCmd)));
  const uint8_t b = c.u8();
  uint32_t value = 0;
  std::string text;
  // A first byte with bits 7 and 6 set and bits 4 and 3 clear is followed by a 32-bit value. 0xE3
  // passes this test, while 0xC8 and 0xEA have bit 3 set and are followed by a 16-bit length and a
  // string.
  if ((b & 0xD8) == 0xC0) {
    value = c.u32();
  } else {
    const uint16_t n = c.u16();
    const auto bytes = c.bytes(n);
    text.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // The counted string may hold a NUL before its end; only the part in front of it is shown.
    if (const auto nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
  }
  std::optional<Target> target;
  bool popup = false;
  // 0xE2, 0xE3, 0xE6 and 0xE7 carry a context hash, 0xE0 and 0xE1 a topic address, and the even
  // ones of these six are popups. A command cut short fails c.ok() and ends as a broken link, not
  // as a link to a half-read value.
  switch (b) {
    case 0xE3: case 0xE7: target = c.ok() ? ex_.targetOfHash(value) : std::nullopt; break;
    case 0xE2: case 0xE6: target = c.ok() ? ex_.targetOfHash(value) : std::nullopt, popup = true; break;
    case 0xE1: target = c.ok() ? ex_.targetOfAddress(value) : std::nullopt; break;
    case 0xE0: target = c.ok() ? ex_.targetOfAddress(value) : std::nullopt, popup = true; break;
    // A macro has no counterpart in a static page, so its text is kept as a tooltip on a plain
    // span. The group after it, external links, is treated the same way under its own class.
    case 0xC8: case 0xCC:
      out += "<span class=\"macro\" title=\"" + HtmlText(text) + "\">";
      linkClose_ = "</span>";
      return;
    case 0xEA: case 0xEB: case 0xEE: case 0xEF:
      out += "<span class=\"external\" title=\"" + HtmlText(text) + "\">";
      linkClose_ = "</span>";
      return;
    default: break;
  }
  if (!target) {
    out += "<span class=\"broken\">";
    linkClose_ = "</span>";
    return;
  }
  // On a topic page a popup leads to a note further down, which noteFor adds on first use. Inside
  // a note it keeps the popup look but leads to the target's own page.
  if (popup && !inNote_) {
    out += "<a class=\"popup\" href=\"#n" + std::to_string(ex_.noteFor(*target->page)) + "\">";
  } else {
    out += std::string("<a class=\"") + (popup ? "popup" : "jump") + "\" href=\"" + ex_.href(*target) + "\">";
  }
  linkClose_ = "</a>";
}

// Writes an image with its hot regions as an image map. When there is no picture or no file for
// it, a box of the frame's size takes its place, so the text around it keeps its layout.
void HtmlWriter::picture(const Frame& f) {
  const layout::DecodedPicture* decoded = nullptr;
  const std::string file = ex_.pictureFile(f.handle, &decoded);
  if (file.empty() || !decoded) {
    out += Printf("<span class=\"window\" style=\"width:%dpx;height:%dpx\">picture</span>", f.width, f.height);
    return;
  }
  // Hot regions as an image map; popups lead to the page's notes, jumps to their pages.
  std::string areas;
  for (const layout::HotRegion& r : decoded->displayRegions()) {
    const uint32_t target = layout::RegionTarget(decoded->hot, r);
    std::optional<Target> t;
    bool popup = false;
    switch (r.kind) {
      case 0xE3: case 0xE7: t = ex_.targetOfHash(target); break;
      case 0xE2: case 0xE6: t = ex_.targetOfHash(target), popup = true; break;
      case 0xE1: t = ex_.targetOfAddress(target); break;
      case 0xE0: t = ex_.targetOfAddress(target), popup = true; break;
      default: break;
    }
    // A region of another kind, or one whose target has no page, gets no area and stays plain
    // picture.
    if (!t) continue;
    const std::string href =
        popup && !inNote_ ? "#n" + std::to_string(ex_.noteFor(*t->page)) : ex_.href(*t);
    // A rect area takes left, top, right and bottom, so the size is added to the corner: a region
    // at 10,5 that is 40 by 20 gives 10,5,50,25.
    areas += Printf("<area shape=\"rect\" coords=\"%d,%d,%d,%d\" href=\"", r.x, r.y, r.x + r.width, r.y + r.height) +
             href + "\" alt=\"" + ex_.titleOf(*t->page) + "\" title=\"" + ex_.titleOf(*t->page) + "\">";
  }
  out += Printf("<img src=\"%s\" width=\"%d\" height=\"%d\" alt=\"\"", file.c_str(), decoded->display.width,
                decoded->display.height);
  if (areas.empty()) {
    out += ">";
    return;
  }
  // Notes draw their numbers from the same counter as the page body, so map names stay unique in
  // the document. A picture without areas uses up no number.
  const std::string map = "m" + std::to_string(ex_.nextMapNumber());
  out += " usemap=\"#" + map + "\"><map name=\"" + map + "\" id=\"" + map + "\">" + areas + "</map>";
}

// Turns the frames from first up to, but not including, end into markup. A case may open a
// paragraph, end the link or add search words, and frame types without a case write nothing. The
// range lets table pass the frames of a single cell.
void HtmlWriter::frames(const LayoutItem& item, size_t first, size_t end) {
  const auto text = item.fc.text();
  for (size_t i = first; i < end && i < item.frames.size(); ++i) {
    const Frame& f = item.frames[i];
    switch (f.type) {
      case layout::FRAME_TEXT: {
        if (f.inserted || f.textOffset > text.size()) break;
        // Limits the count to what the text holds: offset 95 and count 10 in 100 bytes leave 5
        // characters.
        const size_t n = std::min<size_t>(f.count, text.size() - f.textOffset);
        if (!n) break;
        openPara();
        link(item, f);
        ex_.useFont(f.font);
        out += "<span class=\"f" + std::to_string(f.font < 0 ? 0 : f.font) + "\">";
        const std::string_view chars(reinterpret_cast<const char*>(text.data()) + f.textOffset, n);
        out += HtmlText(chars);
        out += "</span>";
        // The search words take the raw Windows-1252 characters, since JsString converts and
        // escapes them later.
        ex_.addPlain(chars);
        break;
      }
      case layout::FRAME_PICTURE:
        openPara();
        link(item, f);
        picture(f);
        break;
      case layout::FRAME_WINDOW:
        openPara();
        closeLink();
        out += "<span class=\"window\">embedded window</span>";
        break;
      case layout::FRAME_MARK_TAB: {
        openPara();
        // As wide as the layout made it: from the content before the tab to the content after
        // it on the same line; the default width where either is missing.
        const Frame* before = nullptr;
        // The test comes before the step, so the scan begins at i - 1, ends with first and cannot
        // wrap below zero.
        for (size_t k = i; k-- > first;) {
          const Frame& b = item.frames[k];
          // Content of an earlier line says nothing about this tab's width, so the search ends at
          // the line's start.
          if (b.type == layout::FRAME_MARK_PARA_END || b.type == layout::FRAME_MARK_LINE_BREAK) break;
          if (b.type == layout::FRAME_TEXT || b.type == layout::FRAME_PICTURE) {
            before = &b;
            break;
          }
        }
        const Frame* after = nullptr;
        for (size_t k = i + 1; k < end && k < item.frames.size() && !after; ++k) {
          const Frame& a = item.frames[k];
          if (a.type == layout::FRAME_TEXT || a.type == layout::FRAME_PICTURE) after = &a;
        }
        // Text ending at x 40 and text starting at x 100 on the same line make the tab 60 pixels
        // wide. Comparing y rules out content that the layout put on another line.
        if (before && after && after->y == before->y && after->x > before->right())
          out += Printf("<span class=\"tab\" style=\"min-width:%dpx\">\t</span>", after->x - before->right());
        else
          out += "<span class=\"tab\">\t</span>";
        // The blank keeps the words on either side of the tab apart in the search data. The marks
        // below add one for the same reason.
        ex_.addPlain(" ");
        break;
      }
      case layout::FRAME_MARK_NBSP:
        openPara();
        out += "&nbsp;";
        ex_.addPlain(" ");
        break;
      case layout::FRAME_MARK_LINE_BREAK:
      case layout::FRAME_MARK_LINE_END_EXTRA:
        openPara();
        // The link ends before the break, and the next frame with the same hotspot opens it again,
        // so a link over two lines becomes two elements.
        closeLink();
        out += "<br>";
        ex_.addPlain(" ");
        break;
      case layout::FRAME_MARK_PARA_END:
        closeLink();
        openPara();  // an empty paragraph still takes its line
        out += "</div>\n";
        paraOpen_ = false;
        ex_.addPlain(" ");
        break;
      default:
        break;
    }
  }
}

std::string Exporter::pictureFile(uint32_t handle, const layout::DecodedPicture** decoded) {
  // The decoded picture is fetched even when its file was written earlier, because the caller
  // needs its size and hot regions on every use.
  auto picture = pictures_.decoded(handle);
  *decoded = picture.get();
  if (!picture) return {};
  if (auto it = pictureFiles_.find(handle); it != pictureFiles_.end()) return it->second;
  // Handles are picture numbers plus 1, so handle 6 is written as p5.png.
  const std::string name = "p" + std::to_string(handle - 1) + ".png";
  // The lookup stores an empty name before the write is tried. A failure leaves it empty, so the
  // picture is neither written nor warned about again on later uses.
  std::string& file = pictureFiles_[handle];
  if (WritePicturePng(*picture, outDir_ / name)) {
    file = name;
    ++summary_->pictures;
  } else {
    warn("picture " + std::to_string(handle - 1) + " could not be written as PNG");
  }
  return file;
}

// Writes a table record in three passes. The first reads the cells with their character ranges and
// styles, the second renders the frames that fall in each range through a writer of its own, and
// the third puts the cells into rows. A format that cannot be read, or has no columns, writes
// nothing.
void Exporter::table(HtmlWriter& w, const LayoutItem& item, std::span<const uint8_t> objectData) {
  ByteCursor c(objectData);
  layout::TableFormat format;
  if (!layout::ReadTableFormat(c, &format) || format.columns.empty()) return;
  struct Cell {
    uint16_t column = 0;
    int32_t from = 0, to = 0;  // character positions
    std::string style;
    std::string html;
  };
  std::vector<Cell> cells;
  int32_t pos = 0;
  while (true) {
    const uint16_t column = c.u16();
    // Stops at the end mark, when the data runs out, or at a column the format does not have. The
    // last test also keeps the index into columns further down in range.
    if (!c.ok() || column == layout::kTableEnd || column >= format.columns.size()) break;
    auto span = layout::ReadObject(c.rest());
    if (!span) break;
    Cell cell;
    cell.column = column;
    cell.from = pos;
    // Object types up to 0x10 take up no character positions. For the others the counts add up:
    // cells of 12 and 8 characters cover 0 to 12 and 12 to 20, the end not included.
    pos += span->header.type > 0x10 ? span->header.count : 0;
    cell.to = pos;
    if (layout::KindOf(span->header.type) == layout::ObjectKind::Text) {
      ByteCursor pc(span->data);
      layout::ParagraphFormat para;
      if (layout::ReadParagraphFormat(pc, &para)) cell.style = ParagraphStyle(para);
    }
    cells.push_back(std::move(cell));
    c.skip(span->totalSize());
  }
  // The frames of each cell: those whose positions fall in its range, in cell order.
  size_t frame = 0;
  for (Cell& cell : cells) {
    // One index runs on through all cells, so a frame goes to the first cell whose end lies past
    // its position and no frame is written twice. An empty range gives an empty cell.
    const size_t start = frame;
    while (frame < item.frames.size() && item.frames[frame].charPos < cell.to) ++frame;
    // The writer gets the state of the surrounding region, so popups in a cell of a note lead to
    // pages, as they do outside the table.
    HtmlWriter cw(*this, inNote_);
    cw.beginObject(cell.style);
    cw.frames(item, start, frame);
    cw.endObject();
    cell.html = std::move(cw.out);
  }
  // Each column stacks its cells: the n-th cell of every column makes row n.
  std::vector<std::vector<const Cell*>> columns(format.columns.size());
  // Stores pointers into cells, so nothing may be added to that vector from here on.
  for (const Cell& cell : cells) columns[cell.column].push_back(&cell);
  size_t rows = 0;
  for (const auto& col : columns) rows = std::max(rows, col.size());
  const int upi = format.fineUnits() ? 1440 : 144;
  auto measure = [&](uint16_t v) {
    // Relative measures are parts of 32767: 16384 gives 50.00%. Absolute ones use the table's own
    // unit and come out in points.
    return format.absolute() ? Points(v, upi) : Printf("%.2f%%", double(v) * 100.0 / 32767.0);
  };
  w.out += format.absolute() ? "<table class=\"tb\" style=\"width:auto\">\n<colgroup>" : "<table class=\"tb\">\n<colgroup>";
  // The column's width includes the gap in front of it, which the cells below take up again as
  // left padding.
  for (const auto& col : format.columns) w.out += "<col style=\"width:" + measure(uint16_t(col.gap + col.width)) + "\">";
  w.out += "</colgroup>\n";
  for (size_t r = 0; r < rows; ++r) {
    w.out += "<tr>";
    for (size_t k = 0; k < columns.size(); ++k) {
      const auto& col = format.columns[k];
      w.out += col.gap ? "<td style=\"padding-left:" + measure(col.gap) + "\">" : std::string("<td>");
      // A column with fewer cells than the longest one gets empty table cells, which keeps the
      // columns to its right in place.
      if (r < columns[k].size()) w.out += columns[k][r]->html;
      w.out += "</td>";
    }
    w.out += "</tr>\n";
  }
  w.out += "</table>\n";
}

// Loads one record, lays it out and writes it as one block. A record that cannot be read or laid
// out becomes a warning and the rest of the page goes on. Topic header records write nothing and
// are not laid out.
void Exporter::record(HtmlWriter& w, const TopicPage& page, RecordAddress r) {
  auto fc = store_->LoadFcObject(r);
  if (!fc) {
    warn("topic " + std::to_string(page.entry.number) + ": record " + std::to_string(r) + " cannot be read");
    return;
  }
  const layout::ObjectKind kind = layout::KindOf(fc->object.type);
  if (kind == layout::ObjectKind::TopicHeader) return;
  layout::ParagraphFormat para;
  bool hasPara = false;
  // The paragraph format and the table data are taken out before the layout call, because fc is
  // moved into it and must not be read afterwards. The table data is copied for the same reason.
  std::vector<uint8_t> tableData;
  if (kind == layout::ObjectKind::Text) {
    ByteCursor c(fc->part1());
    ObjectHeader h;
    hasPara = ReadObjectHeader(c, &h) && layout::ReadParagraphFormat(c, &para);
  } else if (kind == layout::ObjectKind::Table) {
    if (auto span = layout::ReadObject(fc->part1())) tableData.assign(span->data.begin(), span->data.end());
  }
  // The context holds the items of one record at a time; without this they would pile up over the
  // whole export.
  ctx_->FreeAllLayoutItems();
  const int index = layout::LayOutFC(*ctx_, std::move(*fc), false, false);
  if (index < 0) {
    warn("topic " + std::to_string(page.entry.number) + ": record " + std::to_string(r) + " cannot be laid out");
    return;
  }
  // Refers to an item owned by the context, so it may be used only up to the FreeAllLayoutItems
  // call at the end.
  const LayoutItem& item = *ctx_->item(index);
  const std::string anchor = anchorsOn() ? " id=\"r" + std::to_string(r) + "\"" : std::string();
  w.out += "<div class=\"fc\"" + anchor + ">";
  if (kind == layout::ObjectKind::Table) {
    table(w, item, tableData);
  } else {
    w.beginObject(hasPara ? ParagraphStyle(para) : std::string());
    w.frames(item, 0, item.frames.size());
    w.endObject();
  }
  w.out += "</div>\n";
  ctx_->FreeAllLayoutItems();
}

// Writes the records of one region with a fresh writer and returns the markup. The records may
// come from a topic other than the current page, which is how notes are made.
std::string Exporter::region(const TopicPage& page, const std::vector<RecordAddress>& records, bool inNote) {
  const bool was = inNote_;
  inNote_ = inNote;
  HtmlWriter w(*this, inNote);
  for (RecordAddress r : records) record(w, page, r);
  inNote_ = was;
  return std::move(w.out);
}

const TopicPage* Exporter::browseTarget(const TopicPage& page, bool next) {
  const TopicAddress a = next ? page.entry.header.browseNext() : page.entry.header.browsePrevious();
  // Neither kNoAddress nor 0xFFFFFFFF is looked up. Both give null, as does an address that leads
  // to no page.
  if (a != kNoAddress && a != 0xFFFFFFFFu)
    if (auto t = targetOfAddress(a)) return t->page;
  return nullptr;
}

std::string Exporter::browseBar(const TopicPage& page, bool bottom) {
  std::string s = bottom ? "<nav class=\"browse bottom\">" : "<nav class=\"browse\">";
  s += "<a href=\"index.html\">Contents</a><a href=\"topics.html\">All topics</a><a href=\"search.html\">Search</a>";
  // The title's browse sequence where it has one, else the neighbours in topic order.
  const TopicPage* prev = browseTarget(page, false);
  const TopicPage* next = browseTarget(page, true);
  // The neighbours in topic order are used only when both browse addresses are kNoAddress. A topic
  // at the start of a browse sequence has a next address, so its Previous stays greyed out and
  // does not jump out of the sequence.
  if (!prev && page.entry.header.browsePrevious() == kNoAddress && page.entry.header.browseNext() == kNoAddress) {
    prev = page.entry.number > 0 ? pageOfNumber(int64_t(page.entry.number) - 1) : nullptr;
    next = pageOfNumber(int64_t(page.entry.number) + 1);
  }
  s += prev ? "<a rel=\"prev\" href=\"" + PageName(prev->entry.number) + "\">&lt;&lt; Previous</a>"
            : std::string("<span class=\"off\">&lt;&lt; Previous</span>");
  s += next ? "<a rel=\"next\" href=\"" + PageName(next->entry.number) + "\">Next &gt;&gt;</a>"
            : std::string("<span class=\"off\">Next &gt;&gt;</span>");
  s += "</nav>\n";
  return s;
}

// Builds one page. The body is written first, because doing so fills notes_ and plain_, which are
// emptied at the start; the notes are rendered from that list, and only then are head, browse
// bars, body and notes joined.
std::string Exporter::topicPage(const TopicPage& page) {
  notes_.clear();
  maps_ = 0;
  std::string body;
  plain_.clear();
  if (!page.nsr.empty()) body += "<div class=\"nsr\">\n" + region(page, page.nsr, false) + "</div>\n";
  if (!page.sr.empty()) body += "<div class=\"sr\">\n" + region(page, page.sr, false) + "</div>\n";
  // Needs the body to be complete, since that is what collects plain_.
  addSearchEntry(page);
  // Notes may lead to further notes' topics only as links, so this list does not grow while
  // it is written.
  std::string notes;
  for (size_t i = 0; i < notes_.size(); ++i) {
    const Note note = notes_[i];
    const TopicPage* target = pageOfNumber(note.topic);
    std::string content;
    if (target) {
      // Both regions are rendered as a note, which leaves out record ids and adds nothing to the
      // search words. The link after them offers the topic's full page.
      content = region(*target, target->nsr, true) + region(*target, target->sr, true);
      content += "<p><a href=\"" + PageName(note.topic) + "\">Open as a page</a></p>";
    }
    // The id sits inside the note, so that following a link to it opens the note.
    notes += "<details><summary>" + note.summary + "</summary>\n<div class=\"note\" id=\"n" + std::to_string(i + 1) +
             "\">\n" + content + "</div></details>\n";
  }
  std::string s = kHead;
  s += "<title>" + titleOf(page) + "</title>\n</head>\n<body>\n";
  s += browseBar(page, false);
  s += "<main>\n" + body + "</main>\n";
  if (!notes.empty()) s += "<section class=\"notes\">\n<h2>Notes</h2>\n" + notes + "</section>\n";
  s += browseBar(page, true);
  s += "</body>\n</html>\n";
  return s;
}

void Exporter::addSearchEntry(const TopicPage& page) {
  // Runs of blanks become one: the data is for finding words, not for showing layout.
  std::string words;
  for (char c : plain_) {
    const bool blank = c == ' ' || c == '\t';
    // Drops a blank at the start or after another blank, and a tab counts as a blank, so two
    // spaces, "a", a tab, a space and "b" come out as "a b".
    if (blank && (words.empty() || words.back() == ' ')) continue;
    words += blank ? ' ' : c;
  }
  const std::string title =
      page.entry.title.empty() ? "Topic " + std::to_string(page.entry.number) : page.entry.title;
  // The comma after the last entry is harmless, as JavaScript allows one at the end of an array
  // literal. Both strings go through JsString, so the title is passed unescaped and titleOf is not
  // used here.
  searchData_ += "{\"n\":" + std::to_string(page.entry.number) + ",\"title\":" + JsString(title) +
                 ",\"text\":" + JsString(words) + "},\n";
}

// Has a head of its own because kHead forbids scripts and form submission, and this page needs
// both. The data script is loaded before search.js, which reads TOMEBOX_TOPICS as soon as it runs.
std::string Exporter::searchPage() {
  std::string s =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"object-src 'none'; base-uri 'none'\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<link rel=\"stylesheet\" href=\"style.css\">\n<title>Search</title>\n</head>\n<body>\n"
      "<nav class=\"browse\"><a href=\"index.html\">Contents</a><a href=\"topics.html\">All topics</a></nav>\n"
      "<main>\n<h1>Search</h1>\n"
      "<form id=\"search\" action=\"search.html\" method=\"get\"><input id=\"q\" name=\"q\" type=\"search\" size=\"40\" "
      "placeholder=\"words to find\"> <button type=\"submit\">Find</button></form>\n"
      "<p id=\"status\">Topics that contain every word typed (searching needs JavaScript).</p>\n"
      "<ol id=\"results\"></ol>\n</main>\n"
      "<script src=\"search-data.js\"></script>\n<script src=\"search.js\"></script>\n</body>\n</html>\n";
  return s;
}

std::string Exporter::captionText() {
  std::vector<char> buffer(0x10000, 0);
  // A failed call or an empty caption falls through to the word "Contents", so the index page has
  // a heading in either case.
  if (TitleGetInfo(title_, 1, 0xFFFF, buffer.data()) >= 0 && buffer[0]) return HtmlText(buffer.data());
  return "Contents";
}

// Writes one list for the children of parent and calls itself for a child that has children, so
// the nested lists follow the tree. Kind "B" finds its page by context hash, "T" by topic number,
// and "G" lists the topics of a group. A folder is shown as a folder whatever its kind, and an
// entry that leads nowhere is marked broken.
void Exporter::contentsItems(const app::CDispList& parent, std::string& out) {
  out += "<ul class=\"contents\">\n";
  for (const auto& child : parent.Children) {
    const app::CDispList& it = *child;
    out += "<li>";
    const std::string label = HtmlText(it.Label);
    const TopicPage* page = nullptr;
    std::optional<Target> target;
    if (it.Kind == "B" && !it.Context.empty()) {
      target = targetOfHash(ContextHash(it.Context));
      if (target && it.Address) {
        // The stored address may narrow the target to a record, but only on the page the context
        // string leads to. If the two disagree, the context string wins.
        if (auto at = targetOfRecord(it.Address); at && at->page == target->page) target = at;
      }
    } else if (it.Kind == "T") {
      page = pageOfNumber(it.TopicNo);
      if (page) target = Target{page, kNoAddress};
    }
    if (it.isFolder()) {
      out += "<span class=\"folder\">" + label + "</span>";
    } else if (target) {
      out += "<a href=\"" + href(*target) + "\">" + label + "</a>";
    } else if (it.Kind == "G") {
      out += "<span class=\"folder\">" + label + "</span>\n<ul class=\"contents\">\n";
      // The topic list is freed here once its items are written. Item numbers without an exported
      // page are passed over.
      if (TopicList* list = TopicListOfGroup(title_, it.Ref)) {
        const int32_t n = TopicListCount(list);
        for (int32_t i = 0; i < n; ++i)
          if (const TopicPage* p = pageOfNumber(TopicListItem(list, i))) out += "<li>" + topicLink(*p) + "</li>\n";
        TopicListFree(list);
      }
      out += "</ul>";
    } else {
      out += "<span class=\"broken\">" + label + "</span>";
    }
    const std::string note = HtmlText(it.GetAnnotation());
    if (!note.empty()) out += " <span class=\"annotation\">" + note + "</span>";
    if (!it.Children.empty()) contentsItems(it, out);
    out += "</li>\n";
  }
  out += "</ul>\n";
}

std::string Exporter::indexPage() {
  const std::string caption = captionText();
  std::string s = kHead;
  s += "<title>" + caption + "</title>\n</head>\n<body>\n<main>\n<h1>" + caption + "</h1>\n";
  s += "<p><a href=\"topics.html\">All topics by volume</a> &middot; <a href=\"search.html\">Search</a></p>\n";
  app::CDBDispList db("contents.lkt", setDir_);
  // A set whose contents.lkt cannot be opened gets an index page without a contents list and
  // without a warning. Only a list that opens and then fails to load is reported.
  if (db.OpenDB()) {
    app::CDispList root;
    const int failed = root.InputRelDB(db, 0);
    // Closed before the result is looked at, so both outcomes leave the database closed.
    db.CloseDB(false);
    if (!failed) {
      contentsItems(root, s);
    } else {
      warn("the contents list \"contents.lkt\" cannot be read");
    }
  }
  if (!pages_.empty()) {
    if (auto contents = ContentsTopicAddress(title_))
      if (auto t = targetOfAddress(*contents)) s += "<p><a href=\"" + PageName(t->page->entry.number) + "\">The title's contents topic</a></p>\n";
  }
  s += "</main>\n</body>\n</html>\n";
  return s;
}

// Lists the topics under their groups and then those that are in no group. A topic in two groups
// appears under both, and the listed set keeps it out of the last section.
std::string Exporter::topicsPage() {
  std::string s = kHead;
  s += "<title>All topics</title>\n</head>\n<body>\n<nav class=\"browse\"><a href=\"index.html\">Contents</a></nav>\n";
  s += "<main>\n<h1>All topics</h1>\n";
  app::GroupTable groups;
  app::LoadGroups(groups, [this](uint16_t n) -> std::optional<std::string> {
    char buf[256];
    // The record number goes into the upper 16 bits and the buffer size into the lower: record 3
    // asks with 0x00030100. An answer of -1 means there is no such record.
    if (TitleGetInfo(title_, 13, int32_t((uint32_t(n) << 16) | sizeof buf), buf) == -1) return std::nullopt;
    return std::string(buf);
  });
  std::set<uint32_t> listed;
  for (const auto& [key, group] : groups) {
    TopicList* list = TopicListOfGroup(title_, key);
    // A group without a topic list gets no heading either.
    if (!list) continue;
    s += "<h2>" + HtmlText(group.title) + "</h2>\n<ul class=\"contents\">\n";
    const int32_t n = TopicListCount(list);
    for (int32_t i = 0; i < n; ++i) {
      if (const TopicPage* p = pageOfNumber(TopicListItem(list, i))) {
        s += "<li>" + topicLink(*p) + "</li>\n";
        listed.insert(p->entry.number);
      }
    }
    TopicListFree(list);
    s += "</ul>\n";
  }
  std::string rest;
  for (const TopicPage& p : pages_)
    if (!listed.count(p.entry.number)) rest += "<li>" + topicLink(p) + "</li>\n";
  // Without any grouped topic the section holds them all and is headed "Topics"; otherwise it
  // holds the remainder.
  if (!rest.empty()) s += std::string("<h2>") + (listed.empty() ? "Topics" : "Other topics") + "</h2>\n<ul class=\"contents\">\n" + rest + "</ul>\n";
  s += "</main>\n</body>\n</html>\n";
  return s;
}

// Writes one rule for each font number that useFont collected. A number that cannot be resolved
// still gets a rule, a plain 10pt one, because spans in the pages already name its class.
std::string Exporter::fontCss() {
  std::string s;
  for (int32_t n : usedFonts_) {
    std::optional<ResolvedFont> r = fonts_ ? ResolveFont(*fonts_, uint32_t(n)) : std::nullopt;
    s += ".f" + std::to_string(n) + "{";
    if (!r) {
      s += "font-size:10pt}\n";
      continue;
    }
    const FontDescriptor& d = r->descriptor;
    const std::string face = CssFace(r->faceName);
    // Without a usable face name only the generic family is written; otherwise the generic family
    // follows as the fallback.
    s += "font-family:" + (face.empty() ? std::string() : "\"" + face + "\",") + GenericFamily(d.pitchAndFamily) + ";";
    // The height may carry a sign, and its absolute value is the size: -12 gives 12pt.
    if (d.height) s += Printf("font-size:%dpt;", std::abs(d.height));
    if (d.weight >= 600) s += "font-weight:bold;";
    if (d.italic) s += "font-style:italic;";
    // Both lines have to share one declaration, since a second text-decoration in the same rule
    // would replace the first.
    if (d.underline && d.strikeOut) s += "text-decoration:underline line-through;";
    else if (d.underline) s += "text-decoration:underline;";
    else if (d.strikeOut) s += "text-decoration:line-through;";
    if (d.effects & 0x04) s += "font-variant:small-caps;";
    // raise is in half points: 3 lifts the text by 1.5pt, and a negative value lowers it.
    if (d.raise) s += Printf("vertical-align:%.1fpt;", d.raise / 2.0);
    // A colour left at the default mark writes nothing, so the text takes the colour around it,
    // such as that of a link.
    if (d.textColour != kDefaultColourMark) s += "color:" + CssColour(d.textColour) + ";";
    if (d.backgroundColour != kDefaultColourMark) s += "background:" + CssColour(d.backgroundColour) + ";";
    s += "}\n";
  }
  return s;
}

bool Exporter::writeFile(const std::string& name, const std::string& text, std::string* error) {
  std::ofstream f(outDir_ / name, std::ios::binary | std::ios::trunc);
  f.write(text.data(), std::streamsize(text.size()));
  f.close();
  // Checked after the close, so one test covers a failed open, a failed write and a failed flush.
  // The stream remembers earlier errors.
  if (!f) {
    *error = "cannot write " + (outDir_ / name).string();
    return false;
  }
  return true;
}

// Runs the export in an order that matters. All topics are indexed first, since a link may lead to
// a later one; then the topic pages are written, and last the files that need what those pages
// gathered. A file that cannot be written ends the export, while unreadable records and regions
// only give warnings.
bool Exporter::run(std::string* error) {
  if (!store_) {
    *error = "the title has no topics";
    return false;
  }
  auto topics = ListTopics(*store_);
  if (!topics) {
    *error = "|TOPIC: " + topics.status().where + " (error " + std::to_string(topics.code()) + ")";
    return false;
  }
  for (TopicEntry& e : *topics) {
    // The number names the page's file, so a second topic with the same number would overwrite the
    // first.
    if (byNumber_.count(e.number)) {
      warn("topic number " + std::to_string(e.number) + " occurs twice; the later topic is left out");
      continue;
    }
    TopicPage page;
    page.entry = std::move(e);
    const TopicHeaderRecord& h = page.entry.header;
    const RecordAddress nsr = h.nonScrollingStart(), sr = h.scrollingStart();
    // The first range ends where the scrolling region begins. With starts at 100 and 400 and the
    // topic's end at 900, the regions run from 100 to 400 and from 400 to 900.
    const struct {
      RecordAddress from, to;
      std::vector<RecordAddress>* into;
    } regions[] = {{nsr, sr != kNoAddress ? sr : h.topicEnd(), &page.nsr}, {sr, h.topicEnd(), &page.sr}};
    for (const auto& r : regions) {
      if (r.from == kNoAddress) continue;
      auto chain = RecordChain(*store_, r.from, r.to);
      if (!chain) {
        warn("topic " + std::to_string(page.entry.number) + ": " + chain.status().where);
        // The page is still written with whatever region could be read, and the other list stays
        // empty.
        page.readable = false;
        continue;
      }
      *r.into = std::move(*chain);
    }
    byNumber_[page.entry.number] = pages_.size();
    // emplace keeps the earlier topic if two share an address. The index is taken before
    // push_back, when the size equals the position the page is about to get.
    byAddress_.emplace(page.entry.topicAddress, pages_.size());
    byHeader_[page.entry.headerAddress] = pages_.size();
    pages_.push_back(std::move(page));
  }
  std::error_code ec;
  std::filesystem::create_directories(outDir_, ec);
  // The folder itself is the test of success, so exporting into one that already exists works too.
  if (!std::filesystem::is_directory(outDir_)) {
    *error = "cannot make the folder " + outDir_.string();
    return false;
  }
  // Display layout, for it places pictures and their regions, on a width so large that lines
  // break only where the text says; the page's own width is the browser's business.
  layout::LayoutSettings settings;
  settings.width = kLayoutWidth;
  ctx_ = std::make_unique<layout::LayoutContext>(device_, fonts_, settings);
  ctx_->setPictureSource(&pictures_);
  for (const TopicPage& page : pages_) {
    if (!writeFile(PageName(page.entry.number), topicPage(page), error)) return false;
    ++summary_->pages;
  }
  if (!writeFile("index.html", indexPage(), error)) return false;
  if (!writeFile("topics.html", topicsPage(), error)) return false;
  if (!writeFile("search.html", searchPage(), error)) return false;
  if (!writeFile("search.js", kSearchScript, error)) return false;
  // The entries were added page by page, so the array is complete only after the loop above. The
  // same goes for the fonts behind the style sheet.
  if (!writeFile("search-data.js", "var TOMEBOX_TOPICS = [\n" + searchData_ + "];\n", error)) return false;
  return writeFile("style.css", std::string(kBaseCss) + fontCss(), error);
}

}  // namespace

// Resets the summary before anything can fail, so the counts and warnings describe this export
// alone, and then opens the title and runs an Exporter on it.
bool ExportTitleSet(const std::filesystem::path& titleFile, const std::filesystem::path& setDir,
                    const std::filesystem::path& outDir, ExportSummary* summary, std::string* error) {
  *summary = {};
  auto opened = OpenTitle(Utf8ToCp1252(titleFile.string()));
  if (!opened) {
    *error = "cannot open title '" + titleFile.string() + "': " + opened.status().where + " (error " +
             std::to_string(opened.code()) + ")";
    return false;
  }
  // The deleter closes the title on every way out. The handle is declared before the exporter,
  // which keeps a raw pointer to the title and so has to be destroyed first.
  std::shared_ptr<Title> title(*opened, [](Title* p) { TitleClose(p); });
  Exporter ex(title.get(), setDir, outDir, summary);
  return ex.run(error);
}

}  // namespace tb::exporter
