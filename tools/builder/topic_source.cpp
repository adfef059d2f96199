#include "builder/topic_source.h"

#include <charconv>

#include "builder/topic_index_step.h"
#include "builder/topic_set_step.h"
#include "common/cp1252.h"

namespace tb::builder {
namespace {

constexpr uint16_t kBadSource = 6;  // FS_BAD_ARGUMENT, as for every source error

Status LineError(const SourceLine& line, const std::string& message) {
  return Fail(kBadSource, "line " + std::to_string(line.number) + ": " + message);
}

bool Number(std::string_view s, uint32_t max, uint32_t& out) {
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size() && !s.empty() && out <= max;
}

// One paragraph: its text with inline marks, as a text object of its own.
Result<TextObject> Paragraph(const SourceLine& line, std::string_view text) {
  TextObject t;
  t.Font(0);
  std::string run;
  auto flush = [&] {
    if (!run.empty()) t.Text(Utf8ToCp1252(run));
    run.clear();
  };
  bool inJump = false;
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
    flush();
    if (name == "-" && arg.empty()) t.SoftHyphen();  // the hyphen goes into the text
    else if (name == "field" && Number(arg, 0xFFFFFFFFu, n)) t.Field(n);
    else if (name == "dtype" && Number(arg, 16, n)) t.DataType(uint16_t(n));
    else if (name == "font" && Number(arg, 0xFFFF, n)) t.Font(uint16_t(n));
    else if (name == "tab" && arg.empty()) t.Tab();
    else if (name == "br" && arg.empty()) t.LineBreak();
    else if (name == "nbsp" && arg.empty()) t.Nbsp();
    else if (name == "jump" && !arg.empty() && !inJump) {
      t.Jump(Utf8ToCp1252(arg));
      inJump = true;
    } else if (name == "/jump" && arg.empty() && inJump) {
      t.HotspotEnd();
      inJump = false;
    } else {
      return LineError(line, "unknown or misplaced mark '{" + std::string(mark) + "}'");
    }
  }
  flush();
  if (inJump) return LineError(line, "{jump} without {/jump}");
  t.ParaEnd().End();
  return t;
}

}  // namespace

Status DoTopicBlock(SourceContext& ctx, const SourceLine& line) {
  if (line.args.size() != 2) return LineError(line, "topic: CONTEXT \"TITLE\"");
  TopicSource topic;
  topic.context = Utf8ToCp1252(line.args[0]);
  topic.title = Utf8ToCp1252(line.args[1]);
  for (const SourceLine& l : ctx.block) {
    if (l.directive != "heading" && l.directive != "para")
      return LineError(l, "a topic holds 'heading' and 'para' lines, not '" + l.directive + "'");
    auto p = Paragraph(l, l.rest);
    if (!p) return p.status();
    (l.directive == "heading" ? topic.nonScrolling : topic.scrolling).push_back(std::move(*p));
  }
  if (topic.scrolling.empty()) return LineError(line, "topic " + line.args[0] + " has no 'para' line");
  ctx.topics.push_back(std::move(topic));
  return Status::Ok();
}

Status DoIndexDirective(SourceContext& ctx, const SourceLine& line) {
  if (!line.args.empty()) return LineError(line, "index takes no arguments");
  AddTopicIndexStep(ctx.builder);
  return Status::Ok();
}

Status FinishSourceTopics(SourceContext& ctx) {
  if (ctx.topics.empty()) return Status::Ok();
  if (Status s = AddTopicFiles(ctx.builder, ctx.topics, {}); !s) return Fail(s.code, "topics: " + s.where);
  return Status::Ok();
}

}  // namespace tb::builder
