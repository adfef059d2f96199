#pragma once
// Diagnostic views of a title for tools and tests: its internal files, raw "|SYSTEM" and topic
// records, fonts as stored, record-by-record layouts, the full-text breakers and query trees,
// picture files and copies as RTF documents. A reader application has no need of them (title.h,
// navigation.h, search.h and display.h are its door); they stand apart so that the views can
// follow the file formats without widening that door.
//
// Everything comes back as plain values copied out of the engine: nothing returned here points
// into a title, and a Title* passed in stays owned by the caller. Failures come back as a
// DiagFailure: the engine's code and a short description of where it happened.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bitmap.h"
#include "platform/geometry.h"
#include "tomebox/title.h"

namespace tb {

namespace platform {
class Device;
}

namespace diag {

struct DiagFailure {
  uint16_t code = 0;
  std::string where;  // e.g. "|TOPIC: record 40 runs past its block"
};

// No address (the engine's "none" value).
constexpr uint32_t kNoAddress = 0xFFFFFFFFu;

// ---------------------------------------------------------------------------------------------
// Internal files of a title file (its container), read-only

struct TitleContainer;
struct InternalFile;
void TitleContainerClose(TitleContainer* container);
void InternalFileClose(InternalFile* file);
struct TitleContainerCloser {
  void operator()(TitleContainer* c) const { TitleContainerClose(c); }
};
struct InternalFileCloser {
  void operator()(InternalFile* f) const { InternalFileClose(f); }
};
using TitleContainerPtr = std::unique_ptr<TitleContainer, TitleContainerCloser>;
using InternalFilePtr = std::unique_ptr<InternalFile, InternalFileCloser>;

// The container's code for a name it does not hold.
constexpr uint16_t CONTAINER_ERR_NOT_FOUND = 3;

// Opens the title file at `path` (an existing file) read-only; null with the container's code.
TitleContainerPtr TitleContainerOpen(const std::string& path, uint16_t* error);
// The names of every internal file, in directory order; false with the container's code.
bool TitleContainerList(TitleContainer* container, std::vector<std::string>* names, uint16_t* error);
InternalFilePtr InternalFileOpen(TitleContainer* container, std::string_view name, uint16_t* error);
// Bytes read, 0 at the end, -1 with the container's code.
int32_t InternalFileRead(InternalFile* file, void* buffer, int32_t count, uint16_t* error);
int32_t InternalFileSize(InternalFile* file);
int32_t InternalFileTell(InternalFile* file);

// ---------------------------------------------------------------------------------------------
// "|SYSTEM" and what the title made of it

struct SystemRecordView {
  uint16_t type = 0;
  std::vector<uint8_t> data;
  // The data up to its first zero byte (Windows-1252).
  std::string text() const;
};

struct TitleSystemView {
  std::string path;             // the title file as opened
  uint16_t flags = 0;           // header flags
  bool compressed = false;      // topic blocks compressed
  uint32_t topicCount = 0;      // as the title took it
  std::vector<SystemRecordView> records;  // file order
  bool truncated = false;       // a record ran past the end; the list stops before it
  std::optional<uint32_t> contentsTopicAddress;
  uint32_t contentsRecordAddress = kNoAddress;  // where that TopicAddress resolves to
};
std::optional<TitleSystemView> TitleSystem(Title* title);

// A word-breaker record (type 12).
struct BreakerRecordView {
  int dataType = 0;
  std::string name;
  bool known = false;    // one of the program's breakers
  std::string stopList;  // empty: none
};
std::optional<BreakerRecordView> ParseBreakerRecord(std::string_view text);

// A library alias record (type 19).
struct DllAliasView {
  std::string alias, fileName;
};
std::optional<DllAliasView> ParseDllAliasRecord(std::span<const uint8_t> data);

// ---------------------------------------------------------------------------------------------
// Topics and their records in "|TOPIC"

struct TopicSummary {
  uint32_t number = 0;
  uint32_t topicAddress = kNoAddress;   // of the header record
  uint32_t recordAddress = kNoAddress;  // where topicAddress resolves to
  uint32_t headerAddress = kNoAddress;
  std::string title, context;           // Windows-1252
  uint32_t browsePrevious = kNoAddress, browseNext = kNoAddress;
  // The records of both regions: [nonScrolling, nonScrollingEnd) and [scrolling, topicEnd).
  uint32_t nonScrolling = kNoAddress, nonScrollingEnd = kNoAddress;
  uint32_t scrolling = kNoAddress, topicEnd = kNoAddress;
};
// Every topic in file order; the first damage fails the list.
std::optional<std::vector<TopicSummary>> ListTitleTopics(Title* title, DiagFailure* failure);

struct RecordView {
  uint32_t recordAddress = 0, topicAddress = 0;
  // Record header.
  uint32_t recordSize = 0, textSize = 0, previous = kNoAddress, next = kNoAddress, part2Start = 0;
  bool phraseCompressed = false;
  // Object header.
  uint8_t type = 0;
  int32_t size = 0;
  uint32_t count = 0;
};
struct TopicRecordsView {
  uint32_t number = 0;
  std::string title, context;
  uint32_t headerAddress = kNoAddress, contentRecord = kNoAddress;
  int32_t topicLength = 0;
  std::vector<RecordView> records;  // header record first
};
// The records of the topic holding `recordAddress`. `noTopic` (when given) says that the
// failure was finding the topic rather than walking its records.
std::optional<TopicRecordsView> TopicRecords(Title* title, uint32_t recordAddress, DiagFailure* failure,
                                             bool* noTopic = nullptr);

// ---------------------------------------------------------------------------------------------
// Fonts of "|FONT"

struct ResolvedFontView {
  std::string face;
  int32_t height = 0, weight = 0;
  bool italic = false, underline = false, strikeOut = false;
  platform::Colour textColour, backgroundColour;
  int effects = 0, raise = 0, letterSpacing = 0, pitchAndFamily = 0;
};
struct TitleFontsView {
  std::vector<std::string> faces;
  uint32_t fontCount = 0;  // font numbers 0 .. fontCount - 1
};
// Nothing with the title's error code when it has no usable "|FONT".
std::optional<TitleFontsView> TitleFonts(Title* title, uint16_t* error);
// Font number `font` through its styles; nothing when there is no such font.
std::optional<ResolvedFontView> ResolveTitleFont(Title* title, uint32_t font);

// ---------------------------------------------------------------------------------------------
// Layout of single records

struct FrameView {
  uint8_t type = 0;
  const char* typeName = "?";  // "text", "picture", "border", "para-end", ...
  bool marker = false;         // carries positions only, no box
  uint32_t flags = 0;
  int32_t x = 0, y = 0, width = 0, height = 0, ascent = 0;
  uint32_t hotspot = 0;
  int32_t hotspotCmd = -1;
  int32_t firstPos = 0, charPos = 0, lastPos = 0;
  // Text frames.
  uint32_t textOffset = 0, count = 0;
  int32_t font = -1;
  std::string text;  // Windows-1252
  // Border boxes and picture regions.
  uint16_t border = 0;
  uint8_t kind = 0;
  bool isText() const;
  bool isBorder() const;
  bool isPictureRegion() const;  // a hotspot or region of a picture
};
struct RecordLayoutView {
  uint32_t recordAddress = 0;
  uint8_t type = 0;
  uint32_t count = 0;
  uint16_t error = 0;  // the layout's code when the record could not be laid out
  int32_t width = 0, height = 0, endY = 0, positions = 0;
  uint32_t hotspots = 0;
  std::vector<FrameView> frames;
};
struct TopicLayoutView {
  uint32_t number = 0;
  std::string title;
  std::vector<RecordLayoutView> nonScrolling, scrolling;
};
struct RecordLayoutSettings {
  int width = 600;  // pixels
  int zoom = 100;   // percent
  bool extraction = false;
};
// Lays out every content record of both regions of the topics numbered in `wanted` (all when
// empty), each record alone in a fresh layout context measured on `device`, with the title's
// pictures and image windows; `each` gets one topic at a time. False with the failure when a
// record cannot be read.
bool LayOutRecordsAlone(Title* title, platform::Device& device, const RecordLayoutSettings& settings,
                        const std::set<uint32_t>& wanted, const std::function<void(const TopicLayoutView&)>& each,
                        DiagFailure* failure);

// ---------------------------------------------------------------------------------------------
// Copies as whole documents

// Both regions of a topic as copy gives them in RTF (one document, the non-scrolling region
// first), laid out on the reference device 2,000 pixels wide; Windows-1252.
std::optional<std::string> TopicRtfDocument(Title* title, const TopicSummary& topic, DiagFailure* failure);

// ---------------------------------------------------------------------------------------------
// Full-text tables: word breaking and query trees

struct FtsTables;
void FtsTablesFree(FtsTables* tables);
struct FtsTablesFreer {
  void operator()(FtsTables* t) const { FtsTablesFree(t); }
};
using FtsTablesPtr = std::unique_ptr<FtsTables, FtsTablesFreer>;

// Data types 0 .. FTS_DATA_TYPES - 1.
constexpr int FTS_DATA_TYPES = 17;

// The title's word breakers and operators, which belong to the title: it must stay open while
// the tables are used. Null with a message when either cannot be loaded.
FtsTablesPtr FtsTablesOfTitle(Title* title, std::string* message);
// Built-in tables: data type 0 words, 1 stemmed words, 2 dates, 3 times, 4 numbers, 5 epoch
// values, over the built-in character table; the built-in operators.
FtsTablesPtr FtsTablesBuiltIn(std::string* message);
bool FtsHasBreaker(FtsTables* tables, int dataType);

struct BrokenWord {
  std::string raw, term;  // Windows-1252; the term as the index stores it
  uint32_t offset = 0;
};
// The words the breaker of `dataType` makes of `text`; 0, or the breaker's error code (the
// words before it are kept).
int FtsBreak(FtsTables* tables, int dataType, std::string_view text, std::vector<BrokenWord>* words);
// An index term for reading: typed terms as "#type:digits".
std::string FtsDescribeTerm(std::string_view term);

struct QueryTreeNode {
  enum class Kind { Operator, Term, Empty } kind = Kind::Term;
  std::string op;            // operators
  int left = -1, right = -1;
  std::string term, upper;   // terms; upper for ranges
  const char* termKind = "plain";  // "plain", "wildcard", "range"
  int field = 0, dataType = 0;
  uint32_t position = 0;
};
struct QueryWordView {
  std::string term;
  int count = 0, weight = 0;
};
struct ParsedQueryView {
  std::vector<QueryTreeNode> nodes;
  int root = -1;
  std::vector<QueryWordView> words;
  int nearDistance = 0;
  std::string described;  // the simplified tree as text
};
struct QueryParseOptions {
  bool defaultOr = false;
  bool plainText = false;
  uint16_t nearDistance = 0;
};
// The simplified query tree, or nothing with the parser's code and its position in the text.
std::optional<ParsedQueryView> FtsParse(FtsTables* tables, std::string_view text, const QueryParseOptions& options,
                                        uint16_t* errorCode, uint32_t* errorPosition);

// ---------------------------------------------------------------------------------------------
// Picture files

struct PictureRegionView {
  int kind = 0, x = 0, y = 0, width = 0, height = 0;
  uint32_t target = 0;
  std::optional<std::string> text;  // text regions (macros, files)
};
struct PictureView {
  size_t image = 0;  // the image chosen for the device
  int type = 0, width = 0, height = 0, coloursUsed = 0, bitsPerPixel = 0;
  platform::Size display;
  std::vector<PictureRegionView> regions;  // at the display size
  size_t storedRegions = 0;
  // Bitmaps as the device draws them; metafiles played at the display size on `canvas`.
  std::optional<platform::Bitmap> pixels;
  bool metafile = false;
};
// Picture file `number` ("|bm<number>") decoded for `device`. A metafile is played on a memory
// device of `canvas` when given (no pixels otherwise). Nothing with a description on failure.
std::optional<PictureView> DecodeTitlePicture(Title* title, int32_t number, platform::Device& device,
                                              platform::Device* canvas, std::string* message);

}  // namespace diag
}  // namespace tb
