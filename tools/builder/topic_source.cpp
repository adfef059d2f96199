/*
 * Turns the topic, format and browse lines of a title source into topics and then into the title's
 * topic files. Format lines are parsed as they come, while topic blocks and browse lists are only
 * recorded in the SourceContext; FinishSourceTopics reads them later, so a topic can use formats
 * and pictures defined further down. For each block a TopicReader keeps at most one open text
 * object and one pending table, and AppendText turns the marks of a line into calls on the open
 * object. Errors travel back as a Status that names a source line, and the first one ends the
 * work.
 */
#include "builder/topic_source.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <variant>

#include "builder/topic_index_step.h"
#include "builder/topic_set_step.h"
#include "common/cp1252.h"
#include "layout/picture_file.h"

namespace tb::builder {
namespace {

constexpr uint16_t kBadSource = 6;  // FS_BAD_ARGUMENT, as for every source error

Status LineError(const SourceLine& line, const std::string& message) {
  return Fail(kBadSource, "line " + std::to_string(line.number) + ": " + message);
}

// Succeeds only if all of `s` is one decimal number up to `max`: "", "12x" and "-1" fail, and a
// number too big for 32 bits fails in from_chars instead of wrapping. `out` may be written even
// when the range test fails, so callers use it only on success.
bool Number(std::string_view s, uint32_t max, uint32_t& out) {
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size() && !s.empty() && out <= max;
}

// Works like Number but takes a leading minus. A leading plus fails, since from_chars does not
// accept one.
bool Signed(std::string_view s, int32_t min, int32_t max, int32_t& out) {
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size() && !s.empty() && out >= min && out <= max;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The first word of a line's text and the text after it (one blank dropped, as for `rest`).
std::pair<std::string_view, std::string_view> FirstWord(std::string_view text) {
  const size_t sp = text.find_first_of(" \t");
  if (sp == std::string_view::npos) return {text, {}};
  return {text.substr(0, sp), text.substr(sp + 1)};
}

// Paragraph formats ------------------------------------------------------------------------

// Compressed signed shorts hold -16384..16383; tab positions keep bit 14 for the type flag.
constexpr int32_t kShortMin = -0x4000, kShortMax = 0x3FFF;
constexpr uint32_t kTabMax = 0x3FFF;

// Reads a list such as "72,144r,288c". The letter is cut off before the number is parsed: 144r
// gives position 144 with type 1, 288c gives type 2, and a plain 72 leaves the type unset, which
// is not the same as type 0. An empty item before a comma fails in Number.
Status ParseTabs(const SourceLine& line, std::string_view list, std::vector<TabStop>& out) {
  out.clear();
  while (!list.empty()) {
    const size_t comma = list.find(',');
    std::string_view item = list.substr(0, comma);
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    TabStop stop;
    if (!item.empty() && (item.back() == 'l' || item.back() == 'r' || item.back() == 'c')) {
      stop.type = uint16_t(item.back() == 'l' ? 0 : item.back() == 'r' ? 1 : 2);
      item.remove_suffix(1);
    }
    uint32_t at = 0;
    if (!Number(item, kTabMax, at)) return LineError(line, "bad tab stop '" + std::string(item) + "'");
    stop.position = uint16_t(at);
    out.push_back(stop);
  }
  if (out.empty() || out.size() > size_t(kShortMax)) return LineError(line, "tabs: a list of stops is missing");
  return Status::success();
}

// Collects the sides as bits, so "top+bottom" gives 2 | 8 = 10. The five sides use bits 0 to 4 and
// leave bits 5 to 7 of the byte free for the style that ParseFormat adds.
Status ParseBorder(const SourceLine& line, std::string_view sides, uint8_t& out) {
  out = 0;
  if (sides == "none") return Status::success();
  while (!sides.empty()) {
    const size_t plus = sides.find('+');
    std::string_view side = sides.substr(0, plus);
    sides = plus == std::string_view::npos ? std::string_view() : sides.substr(plus + 1);
    if (side == "box") out |= 1;
    else if (side == "top") out |= 2;
    else if (side == "left") out |= 4;
    else if (side == "bottom") out |= 8;
    else if (side == "right") out |= 16;
    else return LineError(line, "bad border side '" + std::string(side) + "'");
  }
  return Status::success();
}

// Reads the options from args[first] on, each as key=value except the lone word nowrap. An option
// given twice keeps its last value. Fields whose option is absent stay unset, and ParagraphInfo
// relies on that to decide what is written.
Result<ParagraphInfo> ParseFormat(const SourceLine& line, size_t first) {
  ParagraphInfo info;
  std::optional<uint8_t> style;
  // These options share one type and one range, so the table maps each name to the member it fills
  // and a single branch below serves them all.
  std::map<std::string_view, std::optional<int16_t> ParagraphInfo::*> shorts{
      {"space-before", &ParagraphInfo::spaceBefore}, {"space-after", &ParagraphInfo::spaceAfter},
      {"line-spacing", &ParagraphInfo::lineSpacing}, {"left-indent", &ParagraphInfo::leftIndent},
      {"right-indent", &ParagraphInfo::rightIndent}, {"first-indent", &ParagraphInfo::firstLineIndent},
      {"tab-interval", &ParagraphInfo::tabInterval},
  };
  for (size_t i = first; i < line.args.size(); ++i) {
    const std::string_view opt = line.args[i];
    const size_t eq = opt.find('=');
    const std::string_view key = opt.substr(0, eq);
    const std::string_view value = eq == std::string_view::npos ? std::string_view() : opt.substr(eq + 1);
    const auto bad = [&] { return LineError(line, "format: bad option '" + std::string(opt) + "'"); };
    if (eq == std::string_view::npos) {
      if (key != "nowrap") return bad();
      info.flags |= 1u << 28;
      continue;
    }
    int32_t n = 0;
    if (auto s = shorts.find(key); s != shorts.end()) {
      if (!Signed(value, kShortMin, kShortMax, n)) return bad();
      info.*(s->second) = int16_t(n);
    } else if (key == "align") {
      // 3 stands for an unknown word here. It must not reach the flags, although the two alignment
      // bits could hold it.
      const uint32_t a = value == "left" ? 0 : value == "right" ? 1 : value == "center" ? 2 : 3;
      if (a == 3) return bad();
      // Clears the two bits before setting them, so a second align replaces the first: right and
      // then center gives 2, where a plain OR would give 3.
      info.flags = (info.flags & ~(3u << 26)) | a << 26;
    } else if (key == "units") {
      if (value != "144" && value != "1440") return bad();
      info.unitSelector = value == "1440" ? 1 : 0;
    } else if (key == "tabs") {
      if (Status s = ParseTabs(line, value, info.tabs); !s) return s;
    } else if (key == "border") {
      uint8_t sides = 0;
      if (Status s = ParseBorder(line, value, sides); !s) return s;
      info.border = std::array<uint8_t, 3>{sides, 0, 0};
    } else if (key == "border-style") {
      if (!Signed(value, 0, 7, n)) return bad();
      style = uint8_t(n);
    } else if (key == "id") {
      if (!Signed(value, -0x40000000, 0x3FFFFFFF, n)) return bad();
      info.id = n;
    } else {
      return bad();
    }
  }
  // Applied after the loop so that border-style may stand before border on the line. The sides
  // keep bits 0 to 4 and the style goes above them: border=box with border-style=2 gives 1 | 2 <<
  // 5 = 65.
  if (style) {
    if (!info.border) return LineError(line, "format: border-style needs border");
    (*info.border)[0] = uint8_t(((*info.border)[0] & 0x1F) | *style << 5);
  }
  return info;
}

// Picture references -------------------------------------------------------------------------

// The hot regions of picture N as the title will hold it ("|bm<N>", from a picture block or a
// file line anywhere in the source): a reference takes 1 + that many positions, whichever
// image the viewer chooses (every image of a file carries the same regions).
Result<uint16_t> PictureRegions(const SourceContext& ctx, const SourceLine& line, uint32_t number) {
  const std::string name = "|bm" + std::to_string(number);
  const std::vector<uint8_t>* file = ctx.builder.internalFile(name);
  if (!file) return LineError(line, "there is no picture " + std::to_string(number) + " in the source");
  auto images = layout::SplitPictureFile(*file);
  if (!images || images->empty()) return LineError(line, name + " is not a picture file");
  auto header = layout::ReadImageHeader((*images)[0]);
  if (!header) return LineError(line, name + ": its first image is damaged");
  const size_t regions = layout::ReadHotRegions(*header, (*images)[0]).regions.size();
  // The reference itself takes one more position, so the limit keeps 1 + regions within 16 bits:
  // 65534 regions give 65535 positions.
  if (regions >= 0xFFFF) return LineError(line, name + " has too many hot regions");
  return uint16_t(regions);
}

// "{picture [left|right] [embedded] N}": the command, whether the file goes into the
// reference, and the number.
Status ParsePictureMark(const SourceLine& line, std::string_view arg, uint8_t& command, bool& embedded,
                        uint32_t& number) {
  // The words are accepted in this order only. "left embedded 5" gives CMD_LEFT_OBJECT, embedded
  // and 5, but "embedded left 5" leaves "left 5" for Number, which refuses it.
  command = CMD_INLINE_OBJECT;
  if (arg.starts_with("left ") || arg.starts_with("right ")) {
    command = arg[0] == 'l' ? CMD_LEFT_OBJECT : CMD_RIGHT_OBJECT;
    arg.remove_prefix(arg.find(' ') + 1);
  }
  embedded = arg.starts_with("embedded ");
  if (embedded) arg.remove_prefix(9);
  if (!Number(arg, 0x7FFF, number)) return LineError(line, "{picture [left|right] [embedded] N}: N is 0 to 32767");
  return Status::success();
}

// Paragraph text ---------------------------------------------------------------------------

using NamedObject = std::variant<TextObject, TableObject>;

// What the marks of one object have switched on, so that a new paragraph starts afresh.
struct ParaState {
  uint32_t field = 0;
  uint32_t dataType = 0;
};

// Serves both the first paragraph of a new object and a later one after paraEnd(). Field and data
// type are reset only if a mark left them nonzero, so an ordinary paragraph gets just the font
// command. `st` must be the state that belongs to `t`, or a setting would carry over into the new
// paragraph.
void BeginParagraph(TextObject& t, ParaState& st) {
  if (st.field) t.field(0);
  if (st.dataType) t.dataType(0);
  st = {};
  t.font(0);
}

// "{window CLASS DATA}": an embedded window of the program's class CLASS in the line, with DATA
// as its data text (for "MVIMAGE", its properties). No library is named.
bool AppendWindow(std::string_view arg, TextObject& t) {
  // The class ends at the first blank and may not hold a comma, since commas separate the parts of
  // the stored string: "{window MVIMAGE a b}" stores ",MVIMAGE,a b" and a NUL. False is returned
  // before anything is added to `t`, so AppendText can go on to its error for a misplaced mark.
  const size_t sp = arg.find(' ');
  const std::string cls(arg.substr(0, sp));
  if (cls.empty() || cls.find(',') != std::string::npos) return false;
  const std::string data = sp == std::string_view::npos ? std::string() : Utf8ToCp1252(arg.substr(sp + 1));
  std::vector<uint8_t> bytes(6, 0);  // the object's leading values, not used by layout
  const std::string text = "," + cls + "," + data;
  bytes.insert(bytes.end(), text.begin(), text.end());
  bytes.push_back(0);
  t.embeddedObject(CMD_INLINE_OBJECT, RawObject{0x24, bytes, 1, {}});
  return true;
}

// Appends one line's text with its marks to `t`.
Status AppendText(const SourceContext& ctx, const SourceLine& line, std::string_view text, TextObject& t,
                  ParaState& st, const std::map<std::string, NamedObject>& named) {
  // Plain characters gather in `run`, which is converted and added in one piece before a mark puts
  // its command in, so text and commands keep their source order. Since '{' is a single byte in
  // UTF-8, cutting there never splits a character.
  std::string run;
  auto flush = [&] {
    if (!run.empty()) t.addText(Utf8ToCp1252(run));
    run.clear();
  };
  std::string_view hotspot;  // "jump" or "popup" while one is open
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '{') {
      run += text[i++];
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == '{') {
      run += '{';
      i += 2;
      continue;
    }
    const size_t close = text.find('}', i);
    if (close == std::string_view::npos) return LineError(line, "unclosed '{' in the paragraph");
    std::string_view mark = text.substr(i + 1, close - i - 1);
    i = close + 1;
    const size_t sp = mark.find(' ');
    std::string_view name = mark.substr(0, sp);
    std::string_view arg = sp == std::string_view::npos ? std::string_view() : mark.substr(sp + 1);
    uint32_t n = 0;
    // Handled before the flush because it is only text. A row line is split at '|' before its
    // marks are read, so this mark is the way to get that character into a cell of a row.
    if (name == "bar" && arg.empty()) {
      run += '|';
      continue;
    }
    flush();
    // Each branch tests the argument along with the name, so {font x} or {tab 3} matches none of
    // them and ends in the error at the bottom of the chain.
    if (name == "-" && arg.empty()) {
      t.softHyphen();  // the hyphen goes into the text
    } else if (name == "field" && Number(arg, 0xFFFFFFFFu, n)) {
      t.field(n);
      // Remembered for BeginParagraph. After {field 0} the state is 0 again, and the next
      // paragraph needs no reset.
      st.field = n;
    } else if (name == "dtype" && Number(arg, 16, n)) {
      t.dataType(uint16_t(n));
      st.dataType = n;
    } else if (name == "font" && Number(arg, 0xFFFF, n)) {
      t.font(uint16_t(n));
    } else if (name == "tab" && arg.empty()) {
      t.tab();
    } else if (name == "br" && arg.empty()) {
      t.lineBreak();
    } else if (name == "nbsp" && arg.empty()) {
      t.nbsp();
    } else if (name == "para" && arg.empty() && hotspot.empty()) {
      t.paraEnd();
      BeginParagraph(t, st);
    } else if ((name == "jump" || name == "popup") && !arg.empty() && hotspot.empty()) {
      const std::string context = Utf8ToCp1252(arg);
      name == "jump" ? t.jump(context) : t.popup(context);
      hotspot = name == "jump" ? "jump" : "popup";
    } else if (!hotspot.empty() && name.size() == hotspot.size() + 1 && name[0] == '/' && name.substr(1) == hotspot &&
               arg.empty()) {
      // Reached only if the mark is '/' plus the word of the open hotspot: {/popup} after {jump}
      // does not match and is reported as misplaced.
      t.hotspotEnd();
      hotspot = {};
    } else if ((name == "inline" || name == "left" || name == "right") && !arg.empty()) {
      // An aside or table enters `named` only once it is finished. It therefore has to stand above
      // the line that places it, and it can never contain itself. The entry stays in the map, so
      // one object can be placed several times.
      auto it = named.find(std::string(arg));
      if (it == named.end()) return LineError(line, "no aside or table named '" + std::string(arg) + "' above");
      const uint8_t command = name == "inline" ? CMD_INLINE_OBJECT
                              : name == "left" ? CMD_LEFT_OBJECT
                                               : CMD_RIGHT_OBJECT;
      std::visit([&](const auto& object) { t.nestedObject(command, object); }, it->second);
    } else if (name == "window" && AppendWindow(arg, t)) {
      // placed by AppendWindow
    } else if (name == "picture" && !arg.empty()) {
      uint8_t command = 0;
      bool embedded = false;
      if (Status s = ParsePictureMark(line, arg, command, embedded, n); !s) return s;
      // Success here also shows that the internal file exists, which the dereference for an
      // embedded picture relies on.
      auto regions = PictureRegions(ctx, line, n);
      if (!regions) return regions.status();
      if (embedded)
        t.embeddedPicture(command, *ctx.builder.internalFile("|bm" + std::to_string(n)), *regions);
      else
        t.pictureReference(command, uint16_t(n), *regions);
    } else {
      return LineError(line, "unknown or misplaced mark '{" + std::string(mark) + "}'");
    }
  }
  flush();
  // The open hotspot is known only within this call, so it must be closed on the line that opened
  // it, or within the same cell of a row; a '+' line cannot close it.
  if (!hotspot.empty()) {
    const std::string h(hotspot);
    return LineError(line, "{" + h + "} without {/" + h + "}");
  }
  return Status::success();
}

// Topic blocks -------------------------------------------------------------------------------

// Reads the lines of one topic block. A paragraph, heading, cell or aside stays open for '+'
// lines until the next line starts something else; a table takes the row and cell lines that
// follow it.
class TopicReader {
 public:
  // Both references are kept, so the context and the topic must outlive the reader. Finished
  // objects go into `topic` as reading goes on, which leaves it partly filled after an error.
  TopicReader(const SourceContext& ctx, TopicSource& topic) : ctx_(ctx), topic_(topic) {}

  // The order of the steps matters. The format after the dot is looked up first ("para.note" is
  // kind "para" with format "note"), then '+' gets its chance at the object still open. Only then
  // is that object closed, and after it a pending table is finished unless the line is a row or
  // cell, so the last cell is in the table before the table is built.
  Status line(const SourceLine& l) {
    const size_t dot = l.directive.find('.');
    const std::string kind = l.directive.substr(0, dot);
    ParagraphInfo info;
    if (dot != std::string::npos) {
      const std::string format = l.directive.substr(dot + 1);
      auto it = ctx_.formats.find(format);
      if (it == ctx_.formats.end()) return LineError(l, "unknown format '" + format + "'");
      if (kind == "+" || kind == "table") return LineError(l, "'" + kind + "' takes no format");
      info = it->second;
    }
    if (kind == "+") {
      if (!open_) return LineError(l, "'+' continues a heading, para, aside or cell, and none is open");
      // A continuation stays in the same text object, so it shares the paragraph info of the line
      // it continues and only gets a paragraph end between the two texts.
      open_->object.paraEnd();
      BeginParagraph(open_->object, open_->state);
      return AppendText(ctx_, l, l.rest, open_->object, open_->state, named_);
    }
    close();
    if (kind != "row" && kind != "cell")
      if (Status s = finishTable(l); !s) return s;
    if (kind == "heading" || kind == "para") {
      open(kind == "heading" ? Kind::Heading : Kind::Para, info);
      return AppendText(ctx_, l, l.rest, open_->object, open_->state, named_);
    }
    if (kind == "aside") {
      auto [name, text] = FirstWord(l.rest);
      if (Status s = newName(l, name); !s) return s;
      open(Kind::Aside, info);
      open_->name = std::string(name);
      return AppendText(ctx_, l, text, open_->object, open_->state, named_);
    }
    if (kind == "table") return startTable(l);
    if (kind == "picture") return pictureLine(l);
    if (kind == "row" || kind == "cell") {
      if (!table_) return LineError(l, "'" + kind + "' outside a table");
      if (kind == "cell") {
        auto [column, text] = FirstWord(l.rest);
        uint32_t c = 0;
        // startTable refuses a table without columns, so the subtraction cannot wrap below zero.
        if (!Number(column, uint32_t(table_->columns.size()) - 1, c))
          return LineError(l, "cell: '" + std::string(column) + "' is not a column of the table");
        open(Kind::Cell, info);
        open_->column = uint16_t(c);
        return AppendText(ctx_, l, text, open_->object, open_->state, named_);
      }
      // Notes where the row begins among the cells. A cell line adds no such mark, so its cell
      // joins the row above it.
      table_->rowStarts.push_back(table_->cells.size());
      std::string_view rest = l.rest;
      // Splits the text at '|' and counts columns from 0: "a | b" fills columns 0 and 1. An empty
      // part still makes a cell, so "a||c" puts c in column 2. Each cell but the last is closed at
      // once, since only one object can be open.
      for (uint16_t c = 0;; ++c) {
        const size_t bar = rest.find('|');
        if (c >= table_->columns.size()) return LineError(l, "row: more cells than the table has columns");
        open(Kind::Cell, info);
        open_->column = c;
        if (Status s = AppendText(ctx_, l, Trim(rest.substr(0, bar)), open_->object, open_->state, named_); !s) return s;
        if (bar == std::string_view::npos) return Status::success();  // the last cell stays open for '+'
        rest.remove_prefix(bar + 1);
        close();
      }
    }
    return LineError(l, "a topic holds heading, para, aside, table, row, cell, picture and '+' lines, not '" +
                            l.directive + "'");
  }

  // The last object and table of a block have no following line to end them, so this must be
  // called after the last line() or they would be lost.
  Status finish(const SourceLine& block) {
    close();
    if (Status s = finishTable(block); !s) return s;
    return Status::success();
  }

 private:
  enum class Kind { Heading, Para, Aside, Cell };
  struct OpenObject {
    Kind kind;
    TextObject object;
    ParaState state;
    std::string name;     // of an aside
    uint16_t column = 0;  // of a cell
  };
  // A table being collected: its options, and its finished cells in source order with their
  // column. Nothing is built until finishTable, because only then is it known where the rows end.
  struct PendingTable {
    std::vector<TableColumn> columns;
    bool absolute = false, twips = false, heading = false;
    uint16_t minWidth = 0;
    std::string name;
    std::vector<std::pair<uint16_t, TextObject>> cells;
    std::vector<size_t> rowStarts;  // index in `cells` of each row line's first cell
  };

  // Any open object must have been closed before this, as emplace would discard it.
  void open(Kind kind, const ParagraphInfo& info) {
    open_.emplace(OpenObject{kind, TextObject(info), {}, {}, 0});
    BeginParagraph(open_->object, open_->state);
  }

  // Ends the open object with its last paragraph end and the end command, then moves it to where
  // its kind belongs; with nothing open it does nothing. A cell goes into the pending table, which
  // must still exist, so callers run close() before finishTable().
  void close() {
    if (!open_) return;
    OpenObject o = std::move(*open_);
    open_.reset();
    o.object.paraEnd().end();
    switch (o.kind) {
      case Kind::Heading: topic_.nonScrolling.push_back(std::move(o.object)); break;
      case Kind::Para: topic_.scrolling.push_back(std::move(o.object)); break;
      case Kind::Aside: named_.emplace(o.name, std::move(o.object)); break;
      case Kind::Cell: table_->cells.emplace_back(o.column, std::move(o.object)); break;
    }
  }

  // picture N [heading] [embedded]: a picture reference object of its own in the scrolling
  // region, or the non-scrolling one; embedded, it carries the picture file itself.
  Status pictureLine(const SourceLine& l) {
    uint32_t number = 0;
    bool heading = false, embedded = false;
    for (size_t i = 1; i < l.args.size(); ++i) {
      if (l.args[i] == "heading") heading = true;
      else if (l.args[i] == "embedded") embedded = true;
      else return LineError(l, "picture N [heading] [embedded]: unknown option '" + l.args[i] + "'");
    }
    if (l.args.empty() || !Number(l.args[0], 0x7FFF, number))
      return LineError(l, "picture N [heading] [embedded] (N 0 to 32767)");
    auto regions = PictureRegions(ctx_, l, number);
    if (!regions) return regions.status();
    auto& region = heading ? topic_.nonScrolling : topic_.scrolling;
    const RawObject object =
        embedded ? EmbeddedPictureObject(*ctx_.builder.internalFile("|bm" + std::to_string(number)), *regions)
                 : PictureReferenceObject(uint16_t(number), *regions);
    region.emplace_back(std::in_place_type<RawObject>, object);
    return Status::success();
  }

  // Asides and named tables share one set of names. The check is complete because line() has
  // already closed the open object and finished the table above, which puts their names in
  // `named_`. Refusing an empty name also matters to finishTable, where an empty name means a
  // table without one.
  Status newName(const SourceLine& l, std::string_view name) {
    if (name.empty()) return LineError(l, "a name is missing");
    if (named_.count(std::string(name))) return LineError(l, "'" + std::string(name) + "' is named twice");
    return Status::success();
  }

  // table [name=NAME] [heading] [absolute|relative] [units=144|1440] [min-width=N] [GAP+]WIDTH...
  Status startTable(const SourceLine& l) {
    PendingTable t;
    for (const std::string& arg : l.args) {
      const std::string_view a = arg;
      uint32_t n = 0;
      if (a == "absolute" || a == "relative") {
        t.absolute = a == "absolute";
      } else if (a == "heading") {
        t.heading = true;
      } else if (a == "units=144" || a == "units=1440") {
        t.twips = a == "units=1440";
      } else if (a.starts_with("min-width=")) {
        if (!Number(a.substr(10), 0xFFFF, n)) return LineError(l, "table: bad option '" + arg + "'");
        t.minWidth = uint16_t(n);
      } else if (a.starts_with("name=")) {
        if (Status s = newName(l, a.substr(5)); !s) return s;
        t.name = std::string(a.substr(5));
      } else {
        // Whatever matches no option is read as a column, so a misspelt option is reported as a
        // bad column. "20+100" gives a gap of 20 before a column 100 wide, and a plain "100"
        // leaves the gap at 0.
        const size_t plus = a.find('+');
        TableColumn c;
        if (plus != std::string_view::npos)
          if (Status s = columnValue(l, t, a.substr(0, plus), c.gap); !s) return s;
        const std::string_view width = plus == std::string_view::npos ? a : a.substr(plus + 1);
        if (Status s = columnValue(l, t, width, c.width); !s) return s;
        t.columns.push_back(c);
      }
    }
    // The table format stores the column count in one byte, hence the limit of 255. With that many
    // columns the 32-bit sum below cannot overflow.
    if (t.columns.empty() || t.columns.size() > 255) return LineError(l, "table: give 1 to 255 columns");
    // Relative columns wider than the table would run past the window's right edge.
    uint32_t total = 0;
    for (const TableColumn& c : t.columns) total += uint32_t(c.gap) + c.width;
    if (!t.absolute && total > 32767) return LineError(l, "table: the columns add up to more than the table's width");
    if (t.heading && !t.name.empty())
      return LineError(l, "table: a named table is placed by its marks, not in the heading");
    table_ = std::move(t);
    return Status::success();
  }

  // A width or gap: a number, or in a relative table a percentage of the table width.
  static Status columnValue(const SourceLine& l, const PendingTable& t, std::string_view v, uint16_t& out) {
    uint32_t n = 0;
    if (!t.absolute && v.ends_with('%')) {
      if (!Number(v.substr(0, v.size() - 1), 100, n)) return LineError(l, "table: bad column '" + std::string(v) + "'");
      // Scales to the 32767 that stands for the full width: 50% gives 50 * 32767 / 100 = 16383.
      // Rounding down keeps whole percentages that add up to 100 within the limit checked in
      // startTable; two columns of 50% come to 32766.
      out = uint16_t(n * 32767 / 100);
      return Status::success();
    }
    if (!Number(v, 0xFFFF, n)) return LineError(l, "table: bad column '" + std::string(v) + "'");
    out = uint16_t(n);
    return Status::success();
  }

  // A table in a region becomes one table object per row: a table stacks each column's cells,
  // so only rows of their own keep a row's cells level when one of them wraps. A named table is
  // placed as one object.
  Status finishTable(const SourceLine& at) {
    // `at` is the line that ended the table, or the topic line at the end of a block, not the line
    // that started it.
    if (!table_) return Status::success();
    PendingTable t = std::move(*table_);
    table_.reset();
    // Becomes the list of cell indexes at which the objects are cut. An unnamed table of 9 cells
    // with rows at 0, 3 and 6 gets 0, 3, 6, 9 and so three objects. A named table gets only 0 and
    // 9, hence one.
    std::vector<size_t> starts;
    if (t.name.empty())
      for (size_t i : t.rowStarts)
        if (i > 0 && i < t.cells.size() && (starts.empty() || i > starts.back())) starts.push_back(i);
    // Index 0 is put in here and left out of the loop above, so cells given before the first row
    // line are kept as well. A table without cells gets 0, 0 and yields one object with no cells.
    starts.insert(starts.begin(), 0);
    starts.push_back(t.cells.size());
    for (size_t r = 0; r + 1 < starts.size(); ++r) {
      // Each row's object repeats the full column list and options, which keeps the columns of
      // separate rows in line with one another.
      TableObject table(t.columns, t.absolute, t.twips, t.minWidth);
      for (size_t i = starts[r]; i < starts[r + 1]; ++i) table.cell(t.cells[i].first, t.cells[i].second);
      // Tested for each object, so an unnamed table may be longer in all as long as no single row
      // exceeds the limit.
      if (table.text().size() > 0x7FFF || table.count() > 0x7FFF)
        return LineError(at, "the table above is longer than 32767 characters");
      if (!t.name.empty()) {
        named_.emplace(t.name, std::move(table));
        return Status::success();
      }
      // (in place: copying through the variant trips a false uninitialised-use warning in GCC)
      auto& region = t.heading ? topic_.nonScrolling : topic_.scrolling;
      region.emplace_back(std::in_place_type<RawObject>, table.object());
    }
    return Status::success();
  }

  const SourceContext& ctx_;
  TopicSource& topic_;
  std::optional<OpenObject> open_;
  std::optional<PendingTable> table_;
  // Lives as long as the reader, and each topic block gets a reader of its own, so a name is known
  // only within its topic and can be used again in another.
  std::map<std::string, NamedObject> named_;
};

}  // namespace

// Formats belong to the whole source and are filled in while its lines are taken. A second
// definition is refused, so the place of a format line does not change what its name means.
Status DoFormatDirective(SourceContext& ctx, const SourceLine& line) {
  if (line.args.empty() || line.args[0].empty() || line.args[0].find('.') != std::string::npos)
    return LineError(line, "format: NAME OPTIONS...");
  if (ctx.formats.count(line.args[0])) return LineError(line, "format '" + line.args[0] + "' is defined twice");
  auto info = ParseFormat(line, 1);
  if (!info) return info.status();
  ctx.formats.emplace(line.args[0], std::move(*info));
  return Status::success();
}

// Only records the block. Reading it now would fail on a format or picture that is defined further
// down.
Status DoTopicBlock(SourceContext& ctx, const SourceLine& line) {
  if (line.args.size() != 2) return LineError(line, "topic: CONTEXT \"TITLE\"");
  ctx.topicBlocks.emplace_back(line, ctx.block);
  return Status::success();
}

namespace {

// `line` is the topic line, whose two arguments DoTopicBlock has checked. The topic is added only
// once its whole block has been read, and its place in ctx.topics is the number that browse lists
// use.
Status ReadTopicBlock(SourceContext& ctx, const SourceLine& line, const std::vector<SourceLine>& block) {
  TopicSource topic;
  topic.context = Utf8ToCp1252(line.args[0]);
  topic.title = Utf8ToCp1252(line.args[1]);
  TopicReader reader(ctx, topic);
  for (const SourceLine& l : block)
    if (Status s = reader.line(l); !s) return s;
  if (Status s = reader.finish(line); !s) return s;
  if (topic.scrolling.empty()) return LineError(line, "topic " + line.args[0] + " has no 'para' line");
  ctx.topics.push_back(std::move(topic));
  return Status::success();
}

}  // namespace

Status DoBrowseDirective(SourceContext& ctx, const SourceLine& line) {
  if (line.args.size() != 1) return LineError(line, "browse: TOPICS, as 0-20 or 1-5,7");
  std::vector<uint32_t> topics;
  if (Status s = ParseTopicList(line, line.args[0], topics); !s) return s;
  // The numbers cannot be checked against the topics yet, so the line number is kept for the
  // errors found later.
  ctx.browse.emplace_back(line.number, std::move(topics));
  return Status::success();
}

Status DoIndexDirective(SourceContext& ctx, const SourceLine& line) {
  if (!line.args.empty()) return LineError(line, "index takes no arguments");
  AddTopicIndexStep(ctx.builder);
  return Status::success();
}

// Has to run after the source's lines have been taken. Blocks are read first, in source order,
// because that gives the topics their numbers; browse links come next, since AddTopicFiles writes
// them out with the topics.
Status FinishSourceTopics(SourceContext& ctx) {
  for (const auto& [line, block] : ctx.topicBlocks)
    if (Status s = ReadTopicBlock(ctx, line, block); !s) return s;
  ctx.topicBlocks.clear();
  // One flag per topic for all sequences together. A topic holds a single previous and a single
  // next link, so a second appearance, even within the same sequence, would overwrite the first.
  std::vector<bool> browsed(ctx.topics.size());
  for (const auto& [number, sequence] : ctx.browse) {
    SourceLine at;
    at.number = number;
    for (size_t i = 0; i < sequence.size(); ++i) {
      const uint32_t t = sequence[i];
      if (t >= ctx.topics.size()) return LineError(at, "browse: there is no topic " + std::to_string(t));
      if (browsed[t]) return LineError(at, "browse: topic " + std::to_string(t) + " is in a browse sequence already");
      browsed[t] = true;
      // For the sequence 1,5,7 topic 5 gets 1 as previous and 7 as next, while the outer ends of 1
      // and 7 keep -1. The next number is only stored here; its range is checked when the loop
      // reaches it.
      if (i > 0) ctx.topics[sequence[i]].browsePrevious = int(sequence[i - 1]);
      if (i + 1 < sequence.size()) ctx.topics[sequence[i]].browseNext = int(sequence[i + 1]);
    }
  }
  // A source without topics is accepted and gets no topic files. AddTopicFiles must not be called
  // then, as it takes the contents address from the first topic.
  if (ctx.topics.empty()) return Status::success();
  TopicSetOptions options;
  options.file.compressed = ctx.builder.compressed();  // the source's "compressed" line
  if (Status s = AddTopicFiles(ctx.builder, ctx.topics, options); !s) return Fail(s.code, "topics: " + s.where);
  return Status::success();
}

}  // namespace tb::builder
