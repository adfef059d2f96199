/*
 * Turns the text of a title source into calls on a TitleSetBuilder. ReadTitleSource first splits
 * the whole text into lines of directive, arguments and rest, then looks up each directive in a
 * shared table and calls its handler, which checks the arguments and stores the result in the
 * builder or the context. Lines between "begin" and "end" are collected in the context before
 * their block handler runs. Topics and the contents list are finished after the last line. Errors
 * stop the reading at once and carry the line number.
 */
#include "builder/title_source.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <map>
#include <mutex>

#include "builder/companion_source.h"
#include "builder/file_io.h"
#include "builder/font_source.h"
#include "builder/fts_source.h"
#include "builder/picture_source.h"
#include "builder/topic_source.h"
#include "common/cp1252.h"
#include "container/container_file.h"

namespace tb::builder {
namespace {

constexpr uint16_t kBadSource = 6;  // FS_BAD_ARGUMENT: the source, not a file, is at fault

Status LineError(const SourceLine& line, const std::string& message) {
  return Fail(kBadSource, "line " + std::to_string(line.number) + ": " + message);
}

// Takes decimal or 0x-prefixed hex and succeeds only if the whole string is used up, so "0x10"
// gives 16 while "12a", "-1", a bare "0x" and values above 32 bits fail. On failure `out` may
// already hold a partial value, as 12 for "12a".
bool ParseNumber(std::string_view s, uint32_t& out) {
  int base = 10;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    s.remove_prefix(2);
    base = 16;
  }
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out, base);
  return ec == std::errc() && end == s.data() + s.size() && !s.empty();
}

// Checks for the missing argument itself, so handlers without a NeedArgs call can use it too.
Status Number(const SourceLine& line, size_t i, uint32_t& out) {
  if (i >= line.args.size()) return LineError(line, line.directive + ": a number is missing");
  if (!ParseNumber(line.args[i], out)) return LineError(line, "'" + line.args[i] + "' is not a number");
  return Status::success();
}

Status NeedArgs(const SourceLine& line, size_t min, size_t max) {
  if (line.args.size() < min || line.args.size() > max)
    return LineError(line, line.directive + ": wrong number of arguments");
  return Status::success();
}

// For text that is stored inside the title. Names of files on disk, as in title-file and
// companion, are passed on in the source's own bytes.
std::string Text(std::string_view utf8) { return Utf8ToCp1252(utf8); }

// Reports a failed read as an error of the source line, replacing the code from the file read with
// kBadSource.
Result<std::vector<uint8_t>> ReadRelative(const SourceContext& ctx, const SourceLine& line, const std::string& name) {
  auto bytes = ReadFileBytes(ctx.baseDir / name);
  if (!bytes) return LineError(line, "cannot read '" + name + "'");
  return bytes;
}

Status DoTitleFile(SourceContext& ctx, const SourceLine& line) {
  if (Status s = NeedArgs(line, 1, 1); !s) return s;
  ctx.builder.setTitleFileName(line.args[0]);
  return Status::success();
}

// Uses the text as written after the directive, so quotation marks and inner blanks are kept and
// no quoting is needed.
Status DoText1(SourceContext& ctx, const SourceLine& line) {
  ctx.builder.setText1(Text(line.rest));
  return Status::success();
}

Status DoText2(SourceContext& ctx, const SourceLine& line) {
  ctx.builder.setText2(Text(line.rest));
  return Status::success();
}

Status DoTopicCount(SourceContext& ctx, const SourceLine& line) {
  uint32_t n = 0;
  if (Status s = NeedArgs(line, 1, 1); !s) return s;
  if (Status s = Number(line, 0, n); !s) return s;
  ctx.builder.setTopicCount(n);
  return Status::success();
}

Status DoContents(SourceContext& ctx, const SourceLine& line) {
  uint32_t n = 0;
  if (Status s = NeedArgs(line, 1, 1); !s) return s;
  if (Status s = Number(line, 0, n); !s) return s;
  ctx.builder.setContentsAddress(n);
  return Status::success();
}

Status DoCompressed(SourceContext& ctx, const SourceLine& line) {
  if (Status s = NeedArgs(line, 1, 1); !s) return s;
  if (line.args[0] != "yes" && line.args[0] != "no") return LineError(line, "compressed: say yes or no");
  ctx.builder.setCompressed(line.args[0] == "yes");
  return Status::success();
}

// A missing third argument becomes an empty stop list name, which stands for no stop list.
Status DoBreaker(SourceContext& ctx, const SourceLine& line) {
  uint32_t type = 0;
  if (Status s = NeedArgs(line, 2, 3); !s) return s;
  if (Status s = Number(line, 0, type); !s) return s;
  if (type > 16) return LineError(line, "breaker: data type must be 0 to 16");
  ctx.builder.addBreaker(int(type), Text(line.args[1]), line.args.size() > 2 ? Text(line.args[2]) : std::string());
  return Status::success();
}

Status DoWindow(SourceContext& ctx, const SourceLine& line) {
  // The flag byte is 1 unless the line gives a second argument.
  uint32_t byte1 = 1;
  if (Status s = NeedArgs(line, 1, 2); !s) return s;
  if (line.args.size() > 1) {
    if (Status s = Number(line, 1, byte1); !s) return s;
    if (byte1 > 255) return LineError(line, "window: the flag byte must be 0 to 255");
  }
  if (line.args[0].size() > 80) return LineError(line, "window: name longer than 80 characters");
  ctx.builder.setWindow(uint8_t(byte1), Text(line.args[0]));
  return Status::success();
}

Status DoDllAlias(SourceContext& ctx, const SourceLine& line) {
  if (Status s = NeedArgs(line, 2, 2); !s) return s;
  ctx.builder.addDllAlias(Text(line.args[0]), Text(line.args[1]));
  return Status::success();
}

// Reads the type from the first argument and refuses 0 and anything that would not fit the 16-bit
// type field.
Status RecordType(const SourceLine& line, uint16_t& type) {
  uint32_t n = 0;
  if (Status s = Number(line, 0, n); !s) return s;
  if (n == 0 || n > 0xFFFF) return LineError(line, "record type must be 1 to 65535");
  type = uint16_t(n);
  return Status::success();
}

Status DoRecord(SourceContext& ctx, const SourceLine& line) {
  uint16_t type = 0;
  if (Status s = RecordType(line, type); !s) return s;
  std::string_view rest = line.rest;
  size_t sp = rest.find(' ');
  // The text is cut from the unsplit rest of the line, after the type, so its quotation marks and
  // blanks survive. "record 5 Hello there" stores the 11 characters and the NUL added below, 12
  // bytes; without any text the record is that single NUL.
  std::string text = Text(sp == std::string_view::npos ? std::string_view() : rest.substr(sp + 1));
  std::vector<uint8_t> data(text.begin(), text.end());
  data.push_back(0);
  ctx.builder.addSystemRecord(type, std::move(data));
  return Status::success();
}

// Stores exactly the bytes listed, with no NUL added; a type without bytes gives an empty record.
Status DoRecordHex(SourceContext& ctx, const SourceLine& line) {
  uint16_t type = 0;
  if (Status s = RecordType(line, type); !s) return s;
  std::vector<uint8_t> data;
  for (size_t i = 1; i < line.args.size(); ++i) {
    const std::string& h = line.args[i];
    uint32_t v = 0;
    auto [end, ec] = std::from_chars(h.data(), h.data() + h.size(), v, 16);
    // The length test is needed besides the parse, which would also accept "7" or "007".
    if (h.size() != 2 || ec != std::errc() || end != h.data() + h.size())
      return LineError(line, "record-hex: '" + h + "' is not a two-digit hex byte");
    data.push_back(uint8_t(v));
  }
  ctx.builder.addSystemRecord(type, std::move(data));
  return Status::success();
}

Status DoGroup(SourceContext& ctx, const SourceLine& line) {
  if (line.args.size() < 3) return LineError(line, "group: KEY TOPICS \"TITLE\" [kind=N] [version=N] [capacity=N]");
  GroupDefinition g;
  g.key = Text(line.args[0]);
  // The key becomes both the file name KEY.GRP and the start of the record text KEY.GRP "title",
  // where a dot or quotation mark of its own would blur where the key ends. The title is refused a
  // quotation mark below for the same reason.
  if (g.key.empty() || g.key.find('.') != std::string::npos || g.key.find('"') != std::string::npos)
    return LineError(line, "group: the key may not be empty or hold '.' or '\"'");
  if (Status s = ParseTopicList(line, line.args[1], g.file.topics); !s) return s;
  g.title = Text(line.args[2]);
  if (g.title.find('"') != std::string::npos) return LineError(line, "group: the title may not hold '\"'");
  for (size_t i = 3; i < line.args.size(); ++i) {
    const std::string& opt = line.args[i];
    size_t eq = opt.find('=');
    uint32_t v = 0;
    if (eq == std::string::npos || !ParseNumber(std::string_view(opt).substr(eq + 1), v))
      return LineError(line, "group: bad option '" + opt + "'");
    std::string name = opt.substr(0, eq);
    // A known option with a value out of range falls through to the last branch, so "kind=3" is
    // reported as a bad option just like an unknown name.
    if (name == "kind" && (v == 1 || v == 2)) g.file.kind = uint16_t(v);
    else if (name == "version" && v >= 7 && v <= 10) g.file.version = uint16_t(v);
    else if (name == "capacity") g.file.capacity = v;
    else return LineError(line, "group: bad option '" + opt + "'");
  }
  ctx.builder.addGroup(std::move(g));
  return Status::success();
}

Status DoFile(SourceContext& ctx, const SourceLine& line) {
  if (line.args.size() < 2) return LineError(line, "file: NAME PATH [aligned] [read-only]");
  int flags = 0;
  for (size_t i = 2; i < line.args.size(); ++i) {
    if (line.args[i] == "aligned") flags |= fs::SF_ALIGNED;
    else if (line.args[i] == "read-only") flags |= fs::SUBFILE_READ_ONLY;
    else return LineError(line, "file: unknown flag '" + line.args[i] + "'");
  }
  auto bytes = ReadRelative(ctx, line, line.args[1]);
  if (!bytes) return bytes.status();
  ctx.builder.addInternalFile(Text(line.args[0]), std::move(*bytes), flags);
  return Status::success();
}

Status DoCompanion(SourceContext& ctx, const SourceLine& line) {
  if (Status s = NeedArgs(line, 2, 2); !s) return s;
  const std::string& name = line.args[0];
  // Companion files lie beside the title file: a bare file name, nothing that climbs out.
  if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos || name == "." ||
      name == "..")
    return LineError(line, "companion: the name must be a plain file name");
  auto bytes = ReadRelative(ctx, line, line.args[1]);
  if (!bytes) return bytes.status();
  ctx.builder.addCompanionFile(name, std::move(*bytes));
  return Status::success();
}

// `block` says which form the directive has: true for begin ... end, false for a single line. A
// name has one form only, and using the other is an error.
struct Directive {
  DirectiveHandler handler;
  bool block;
};

// The built-in directives together with those registered at run time. The mutex guards the map,
// since registering may happen while a source is being read on another thread.
struct Table {
  std::mutex mutex;
  std::map<std::string, Directive> directives{
      {"title-file", {&DoTitleFile, false}}, {"text1", {&DoText1, false}},
      {"text2", {&DoText2, false}},          {"topic-count", {&DoTopicCount, false}},
      {"contents", {&DoContents, false}},    {"compressed", {&DoCompressed, false}},
      {"breaker", {&DoBreaker, false}},      {"window", {&DoWindow, false}},
      {"dll-alias", {&DoDllAlias, false}},   {"record", {&DoRecord, false}},
      {"record-hex", {&DoRecordHex, false}}, {"group", {&DoGroup, false}},
      {"file", {&DoFile, false}},            {"companion", {&DoCompanion, false}},
      {"stop-list", {&DoStopListDirective, false}}, {"operators", {&DoOperatorsDirective, false}},
      {"topic", {&DoTopicBlock, true}},             {"index", {&DoIndexDirective, false}},
      {"format", {&DoFormatDirective, false}},      {"contents-list", {&DoContentsBlock, true}},
      {"tips", {&DoTipsBlock, true}},               {"browse", {&DoBrowseDirective, false}},
      {"picture", {&DoPictureBlock, true}},         {"font", {&DoFontDirective, false}},
      {"hotspots", {&DoHotspotsBlock, true}},
  };
};

// Built on first use, so directives can be registered even from the initialisers of static objects
// in other source files.
Table& Directives() {
  static Table t;
  return t;
}

// Splits a line into directive, arguments and the text after the directive.
Result<SourceLine> Split(std::string_view text, int number) {
  SourceLine line;
  line.number = number;
  size_t i = 0;
  auto blank = [&](size_t k) { return k < text.size() && (text[k] == ' ' || text[k] == '\t'); };
  while (blank(i)) ++i;
  std::vector<std::string> words;
  bool first = true;
  while (i < text.size()) {
    std::string word;
    // A quotation mark opens quoted text only at the start of a word; inside a word, as in ab"c",
    // it is an ordinary character.
    if (text[i] == '"') {
      ++i;
      bool closed = false;
      while (i < text.size()) {
        char c = text[i++];
        // Inside quotes a backslash makes the next character literal, whatever it is: \" gives a
        // quotation mark and \n gives the letter n. A quoted Windows path therefore needs its
        // backslashes doubled.
        if (c == '\\' && i < text.size()) {
          word += text[i++];
        } else if (c == '"') {
          closed = true;
          break;
        } else {
          word += c;
        }
      }
      if (!closed) return LineError(line, "unclosed quotation mark");
    } else {
      while (i < text.size() && !blank(i)) word += text[i++];
    }
    if (first) {
      line.directive = word;
      // Exactly one blank after the directive is dropped and further ones belong to the text:
      // three blanks before "Hi" leave two in `rest`.
      size_t r = i;
      if (r < text.size() && blank(r)) ++r;
      line.rest = std::string(text.substr(r));
      first = false;
    } else {
      line.args.push_back(word);
    }
    while (blank(i)) ++i;
  }
  return line;
}

}  // namespace

// Topic lists: "1-10,12,15-17".
Status ParseTopicList(const SourceLine& line, std::string_view list, std::vector<uint32_t>& out) {
  // Topics are appended in the order written, with repeats kept: "1-3,7" adds 1, 2, 3, 7. An empty
  // list adds nothing and a comma at the very end is accepted, but an empty item between two
  // commas is an error.
  while (!list.empty()) {
    size_t comma = list.find(',');
    std::string_view item = list.substr(0, comma);
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    size_t dash = item.find('-');
    uint32_t lo = 0, hi = 0;
    // Without a dash both ends are parsed from the same item, so "7" is the range 7 to 7. An open
    // range such as "5-" fails because its second half is empty.
    if (!ParseNumber(item.substr(0, dash), lo) ||
        !ParseNumber(dash == std::string_view::npos ? item : item.substr(dash + 1), hi) || hi < lo)
      return LineError(line, "bad topic list item '" + std::string(item) + "'");
    // Bounds the memory one item can claim: a range may span at most 2^24 + 1 topics.
    if (hi - lo > (1u << 24)) return LineError(line, "topic range too large");
    // The loop leaves on equality after the push. A test of t <= hi would never turn false for hi
    // = 4294967295, because t wraps to 0.
    for (uint32_t t = lo;; ++t) {
      out.push_back(t);
      if (t == hi) break;
    }
  }
  return Status::success();
}

// The entry takes effect at the next lookup, also for a source already being read. A null handler
// makes the directive count as unknown.
void RegisterSourceDirective(std::string name, DirectiveHandler handler, bool block) {
  std::lock_guard lock(Directives().mutex);
  Directives().directives[std::move(name)] = Directive{handler, block};
}

// Works in two passes. All lines are split before any handler runs, so an unclosed quotation mark
// outside a block is reported before the builder has been touched.
Status ReadTitleSource(std::string_view text, SourceContext& ctx) {
  std::vector<SourceLine> lines;
  int number = 0;
  bool inBlock = false;
  while (!text.empty()) {
    size_t nl = text.find('\n');
    std::string_view raw = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    ++number;
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    size_t start = raw.find_first_not_of(" \t");
    // Blank lines and lines starting with '#' are dropped inside blocks as well, so block handlers
    // never see them. The number was counted beforehand, which keeps error messages in step with
    // the source.
    if (start == std::string_view::npos || raw[start] == '#') continue;
    auto line = Split(raw, number);
    // Inside a block a line may be running text with a lone quotation mark: its handler reads
    // the text after the first word.
    if (!line && inBlock) {
      std::string_view body = raw.substr(start);
      const size_t sp = body.find_first_of(" \t");
      // This substitute line has no arguments: only the first word and the raw text after it are
      // filled in.
      SourceLine plain;
      plain.number = number;
      plain.directive = std::string(body.substr(0, sp));
      if (sp != std::string_view::npos) plain.rest = std::string(body.substr(sp + 1));
      line = std::move(plain);
    }
    if (!line) return line.status();
    // Decided by the first word alone, so text inside a block cannot start a line with the word
    // "end" without closing the block.
    if (line->directive == "begin") inBlock = true;
    if (line->directive == "end") inBlock = false;
    lines.push_back(std::move(*line));
  }

  for (size_t i = 0; i < lines.size(); ++i) {
    // A copy, because the begin line is rewritten below to look like a plain directive: "begin
    // topic X" becomes directive "topic" with argument "X". Its `rest` is left alone and still
    // starts with the block's name.
    SourceLine line = lines[i];
    bool isBlock = line.directive == "begin";
    if (isBlock) {
      if (line.args.empty()) return LineError(line, "begin: which block?");
      line.directive = line.args[0];
      line.args.erase(line.args.begin());
    } else if (line.directive == "end") {
      return LineError(line, "'end' without 'begin'");
    }
    // The entry is copied out under the lock and called after it is released, so a handler may
    // itself register directives without a deadlock. A null handler marks a name that was not
    // found.
    Directive d{};
    {
      std::lock_guard lock(Directives().mutex);
      auto it = Directives().directives.find(line.directive);
      if (it != Directives().directives.end()) d = it->second;
    }
    if (!d.handler || d.block != isBlock)
      return LineError(line, std::string(isBlock ? "unknown block '" : "unknown directive '") + line.directive + "'");
    // Cleared for line directives too, so that no handler sees the lines of an earlier block.
    ctx.block.clear();
    if (isBlock) {
      // Blocks do not nest: the first "end" closes the block, and a "begin" inside it is handed
      // over as an ordinary line. Setting i to the "end" line lets the loop's own increment step
      // past it.
      size_t j = i + 1;
      while (j < lines.size() && lines[j].directive != "end") ctx.block.push_back(lines[j++]);
      if (j == lines.size()) return LineError(line, "block '" + line.directive + "' has no 'end'");
      i = j;
    }
    if (Status s = d.handler(ctx, line); !s) return s;
  }
  // Runs after every directive, when all the pictures and formats that topics can name are known.
  if (Status s = FinishSourceTopics(ctx); !s) return s;
  return FinishSourceContents(ctx);
}

// Relative names in the source are resolved against the folder of the source file, not the working
// directory. Errors from the reading get the file's name in front of their line number.
Status ReadTitleSourceFile(const std::filesystem::path& file, TitleSetBuilder& builder) {
  auto bytes = ReadFileBytes(file);
  if (!bytes) return Fail(bytes.code(), "cannot read " + file.string());
  SourceContext ctx{builder, file.parent_path(), {}};
  std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  if (Status s = ReadTitleSource(text, ctx); !s) return Fail(s.code, file.string() + ": " + s.where);
  return Status::success();
}

}  // namespace tb::builder
