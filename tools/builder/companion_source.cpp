/*
 * Turns two kinds of source block into files beside the title, a tips file and a contents list.
 * Tips are checked, converted and added at once. A contents block is only checked for form and
 * copied into the context; FinishSourceContents later resolves its topics and groups, builds the
 * item tree by recursion and adds the file. The recursion relies on the earlier check, since it
 * indexes arguments without testing their count.
 */
#include "builder/companion_source.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "builder/contents_lkt_writer.h"
#include "builder/tips_writer.h"
#include "common/cp1252.h"
#include "title/context_hash.h"

namespace tb::builder {
namespace {

constexpr uint16_t kBadSource = 6;  // FS_BAD_ARGUMENT, as for every source error
constexpr size_t kMaxDepth = 14;    // readers keep one parent per level, up to 14

Status LineError(const SourceLine& line, const std::string& message) {
  return Fail(kBadSource, "line " + std::to_string(line.number) + ": " + message);
}

std::string Upper(std::string s) {
  // toupper needs a value in the unsigned char range; where char is signed, bytes above 0x7F would
  // otherwise arrive negative.
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

Status DoContentsBlock(SourceContext& ctx, const SourceLine& line) {
  if (!line.args.empty()) return LineError(line, "contents-list takes no arguments");
  if (ctx.contents) return LineError(line, "a second contents-list block");
  size_t depth = 0;
  for (const SourceLine& l : ctx.block) {
    const std::string& d = l.directive;
    const bool ok = (d == "topic" && (l.args.size() == 2 || l.args.size() == 3)) ||
                    ((d == "topic-number" || d == "group") && l.args.size() == 2) ||
                    (d == "folder" && l.args.size() == 1) || (d == "endfolder" && l.args.empty());
    if (!ok)
      return LineError(l, "contents-list holds topic CONTEXT \"LABEL\" [\"NOTE\"], topic-number N \"LABEL\", group KEY "
                          "\"LABEL\", folder \"LABEL\" and endfolder lines");
    // Thirteen folders may be open at once and the fourteenth is refused, which leaves the last
    // level for the items in the deepest folder.
    if (d == "folder" && ++depth >= kMaxDepth) return LineError(l, "folders nest too deeply");
    // The test uses the depth before the decrement, so a stray endfolder returns an error before
    // the wrapped unsigned counter can be used.
    if (d == "endfolder" && depth-- == 0) return LineError(l, "endfolder without folder");
  }
  if (depth) return LineError(line, "a folder has no endfolder");
  // An empty block is stored too, so it still counts as the first block and still produces a file.
  ctx.contents = ctx.block;
  return Status::success();
}

Status DoTipsBlock(SourceContext& ctx, const SourceLine& line) {
  if (!line.args.empty()) return LineError(line, "tips takes no arguments");
  std::vector<std::string> tips;
  for (const SourceLine& l : ctx.block) {
    if (l.directive != "tip") return LineError(l, "tips holds tip lines, not '" + l.directive + "'");
    std::string_view text = l.rest;
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    // The viewer skips empty lines and lines that begin with ';' or a blank.
    if (text.empty() || text.front() == ';') return LineError(l, "a tip may not be empty or begin with ';'");
    tips.push_back(Utf8ToCp1252(text));
  }
  // A block without tips is no error: tips.txt is then made from an empty list.
  const std::string file = WriteTips(tips);
  ctx.builder.addCompanionFile("tips.txt", std::vector<uint8_t>(file.begin(), file.end()));
  return Status::success();
}

namespace {

// The items from line i up to the matching endfolder (or the end), with i left after it.
Status ContentsItems(const SourceContext& ctx, size_t& i, std::vector<DisplayListItem>& out) {
  const std::vector<SourceLine>& lines = *ctx.contents;
  while (i < lines.size()) {
    // All levels of the recursion share i, and it moves on before the line is handled. A nested
    // call therefore starts just after its folder line, and the caller resumes just after the
    // matching endfolder.
    const SourceLine& l = lines[i++];
    if (l.directive == "endfolder") return Status::success();
    DisplayListItem item;
    if (l.directive == "folder") {
      item.kind = "+";
      item.label = Utf8ToCp1252(l.args[0]);
      if (Status s = ContentsItems(ctx, i, item.children); !s) return s;
    } else if (l.directive == "topic") {
      item.kind = "B";
      item.context = Utf8ToCp1252(l.args[0]);
      item.label = Utf8ToCp1252(l.args[1]);
      if (l.args.size() == 3) item.annotation = Utf8ToCp1252(l.args[2]);
      // Topics are compared by context hash rather than by spelling, so a different string with
      // the same hash also matches; the first such topic in source order is taken.
      const uint32_t hash = ContextHash(item.context);
      auto it = std::find_if(ctx.topics.begin(), ctx.topics.end(),
                             [&](const TopicSource& t) { return ContextHash(t.context) == hash; });
      if (it == ctx.topics.end()) return LineError(l, "contents: no topic has the context '" + l.args[0] + "'");
      item.topic = int32_t(it - ctx.topics.begin());  // what a search limited to the item covers
    } else if (l.directive == "topic-number") {
      item.kind = "T";
      item.label = Utf8ToCp1252(l.args[1]);
      uint32_t n = 0;
      const std::string& s = l.args[0];
      auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
      // Comparing end with the end of the string refuses trailing text such as "12x"; from_chars
      // itself accepts no sign or leading blank here. Numbers start at 0, so a title of five
      // topics allows 0 to 4.
      if (ec != std::errc() || end != s.data() + s.size() || n >= ctx.builder.topicCount())
        return LineError(l, "contents: '" + s + "' is not a topic number of the title");
      item.topic = int32_t(n);
    } else {  // group
      item.kind = "G";
      item.ref = Upper(Utf8ToCp1252(l.args[0]));
      item.label = Utf8ToCp1252(l.args[1]);
      const auto& groups = ctx.builder.groups();
      // Upper-casing both sides lets the source spell a key in either case; the stored reference
      // is the upper-case form.
      auto same = [&](const GroupDefinition& g) { return Upper(g.key) == item.ref; };
      if (std::none_of(groups.begin(), groups.end(), same))
        return LineError(l, "contents: the title has no group '" + l.args[0] + "'");
    }
    out.push_back(std::move(item));
  }
  return Status::success();
}

}  // namespace

Status FinishSourceContents(SourceContext& ctx) {
  // A source without a contents-list block gets no contents.lkt, and that is no error.
  if (!ctx.contents) return Status::success();
  std::vector<DisplayListItem> items;
  size_t i = 0;
  if (Status s = ContentsItems(ctx, i, items); !s) return s;
  const std::string file = WriteDisplayList(ctx.builder.titleFileName(), items);
  ctx.builder.addCompanionFile("contents.lkt", std::vector<uint8_t>(file.begin(), file.end()));
  return Status::success();
}

}  // namespace tb::builder
