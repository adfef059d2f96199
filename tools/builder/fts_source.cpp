/*
 * Makes full-text tables from title source lines. Each directive checks its arguments, fills a
 * table in memory and stores its serialised form as an internal file named by the first argument.
 * Errors return before anything is added to the title.
 */
#include "builder/fts_source.h"

#include "builder/op_table_writer.h"
#include "common/cp1252.h"
#include "fts/stop_list.h"

namespace tb::builder {
namespace {

constexpr uint16_t kBadSource = 6;  // the source, not a file, is at fault

Status LineFail(const SourceLine& line, const std::string& message) {
  return Fail(kBadSource, "line " + std::to_string(line.number) + ": " + message);
}

}  // namespace

Status DoStopListDirective(SourceContext& ctx, const SourceLine& line) {
  if (line.args.size() < 2) return LineFail(line, "stop-list: a name and at least one word are needed");
  std::string words;
  // The newline keeps neighbouring words apart once they are joined into one text.
  for (size_t i = 1; i < line.args.size(); ++i) words += Utf8ToCp1252(line.args[i]) + "\n";
  fts::StopList list;
  if (uint16_t rc = fts::LoadStopListFromText(list, std::string_view(words), fts::FBreakWords, fts::DefaultCharTable()))
    return LineFail(line, "stop-list: the words do not fit (error " + std::to_string(rc) + ")");
  ctx.builder.addInternalFile(Utf8ToCp1252(line.args[0]), fts::SaveStopList(list));
  return Status::success();
}

Status DoOperatorsDirective(SourceContext& ctx, const SourceLine& line) {
  if (line.args.size() < 2) return LineFail(line, "operators: a name and at least one WORD=CODE are needed");
  fts::OpTable table;
  for (size_t i = 1; i < line.args.size(); ++i) {
    const std::string& item = line.args[i];
    // Splitting at the last '=' lets the word contain one itself: "a=b=5" gives the word "a=b" and
    // code 5.
    const size_t eq = item.rfind('=');
    const std::string code = eq == std::string::npos ? std::string() : item.substr(eq + 1);
    // The order matters: stoul runs only on one to five digits, so it cannot throw, and the last
    // test then refuses 65536 to 99999.
    if (eq == 0 || eq == std::string::npos || code.empty() || code.size() > 5 ||
        code.find_first_not_of("0123456789") != std::string::npos || std::stoul(code) > 0xFFFF)
      return LineFail(line, "operators: '" + item + "' is not WORD=CODE");
    const std::string name = Utf8ToCp1252(item.substr(0, eq));
    // Checked after conversion, so the limit counts stored bytes rather than the UTF-8 bytes of
    // the source.
    if (name.size() > 255) return LineFail(line, "operators: name longer than 255 characters");
    table.ops.push_back({name, uint16_t(std::stoul(code))});
  }
  ctx.builder.addInternalFile(Utf8ToCp1252(line.args[0]), WriteOpTable(table));
  return Status::success();
}

}  // namespace tb::builder
