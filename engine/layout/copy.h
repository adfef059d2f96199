#pragma once
// Copy as text: a selection or a whole region turned into plain text and rich text (RTF) in one
// pass over FCs laid out in extraction mode.
//
//   CopySource src{fetch, fonts, regionStart, regionEnd};
//   auto r = CopyRange(ctx, src, std::nullopt, CopyFormat::Both);
//   r->plain  // Windows-1252 bytes, CR LF line ends; Cp1252ToUtf8 for the clipboard
//   r->rtf    // "{\rtf\ansi {\fonttbl ...}\r\n ... }"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "common/status.h"
#include "layout/embedded_window.h"
#include "layout/layout_context.h"
#include "platform/bitmap.h"
#include "title/font_table.h"
#include "title/topic_store.h"

namespace tb::layout {

constexpr uint16_t COPY_ERR_FAILED = 1001;

// A place in a topic: an FC and a character position inside it.
struct TextPosition {
  RecordAddress fc = kNoAddress;
  int32_t pos = 0;
};
constexpr int32_t kEndOfRegion = 2147483647;

// A range to copy, start inclusive, end exclusive; the ends may come in either order.
struct CopySelection {
  TextPosition start, end;
};

enum class CopyFormat { Both, PlainOnly, RtfOnly };

// Where copy gets FCs: the record at an address (its `next` leads on).
using FcFetch = std::function<Result<FC>(RecordAddress)>;


struct CopySource {
  FcFetch fetch;
  const FontTable* fonts = nullptr;  // null: every run in font 0 of an empty table
  RecordAddress regionStart = kNoAddress;
  RecordAddress regionEnd = kNoAddress;  // the first record after the region (kNoAddress: none)
  // Embedded windows of window frames, asked for their data; none: windows add nothing.
  EmbeddedWindows* windows = nullptr;
};

// A face of the RTF font table.
struct RtfFace {
  std::string name;
  uint8_t pitchAndFamily = 0;
};
using RtfFaces = std::map<uint16_t, RtfFace>;  // by face index

struct CopyResult {
  std::string plain;    // Windows-1252 as the title stores it
  std::string rtf;      // the whole document
  std::string rtfBody;  // its body alone, and the faces its runs use, for joining copies
  RtfFaces faces;
  // What embedded windows handed over besides text (bitmaps, palettes), in order.
  std::vector<EwClipItem> windowData;
};

// "{\rtf\ansi {\fonttbl{\f0\froman Name}{\f1...}}\r\n" + body + "}".
std::string RtfDocument(const RtfFaces& faces, std::string_view body);

// Lays out the FCs of the range one at a time in extraction mode (the context's items are
// freed as it goes) and writes them out. A record that cannot be read or laid out fails the
// copy with COPY_ERR_FAILED and no partial result.
Result<CopyResult> CopyRange(LayoutContext& ctx, const CopySource& source,
                             const std::optional<CopySelection>& selection, CopyFormat format);

// A packed device-independent bitmap (information header, colours, bits) as a metafile: the
// anisotropic mapping with a window of width x 15 by height x 15, the bitmap stretched into
// it. Empty when the bitmap's header is damaged.
std::vector<uint8_t> DibMetafile(std::span<const uint8_t> packedDib);
// A DIB in that packed form.
std::vector<uint8_t> PackDib(const platform::Dib& dib);
// "{\pict\wmetafile8\picwW\pichH\picwgoalW\pichgoalH " + the bits in upper-case hex + "}".
std::string RtfMetafile(std::span<const uint8_t> metafile, int32_t width, int32_t height);

// Characters of a text run in RTF: bytes 0x20-0x7A other than the backslash as they are, every
// other byte as a lower-case hex escape.
std::string RtfEscape(std::string_view text);

}  // namespace tb::layout
