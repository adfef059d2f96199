// tomebox-cli contents: the contents list ("contents.lkt") of a title set as a tree.

#include <cstdio>
#include <string>

#include "bookmarks/core/db_disp_list.h"
#include "bookmarks/core/disp_list.h"
#include "cli/command.h"
#include "common/cp1252.h"

namespace tb::cli {
namespace {

// Loads contents.lkt into a tree of CDispList nodes and prints it as nested JSON or as indented
// text. Run fills a root node from the database, closes the database and hands the root to one of
// two recursive walkers. The root itself is not printed; its Children are the top level. Both
// walkers go depth first in stored order, so a parent comes before its children. Strings stay in
// Windows-1252 inside the tree and are converted on output.
Json ItemsJson(const app::CDispList& parent) {
  Json list = Json::array();
  for (const auto& child : parent.Children) {
    const app::CDispList& it = *child;
    Json o = Json::object();
    o.set("id", Json::text(it.Id));
    o.set("kind", Json::text(it.Kind));
    o.set("label", Json::text(it.Label));
    o.set("context", Json::text(it.Context));
    o.set("annotation", Json::text(it.GetAnnotation()));
    o.set("address", Json(it.Address));
    o.set("offset", Json(it.Offset));
    o.set("page", Json(it.Page));
    o.set("topic", Json(it.TopicNo));
    o.set("children", ItemsJson(it));
    list.push(std::move(o));
  }
  return list;
}

void PrintItems(const app::CDispList& parent, int depth) {
  for (const auto& child : parent.Children) {
    const app::CDispList& it = *child;
    // Two spaces per level: Run starts at depth 1, so top items are indented by 2 and their
    // children by 4, which sets them off from the header line.
    std::string line(size_t(depth) * 2, ' ');
    line += it.Kind + " " + it.Label;
    if (!it.Context.empty()) line += "  [" + it.Context + "]";
    if (!it.Ref.empty()) line += "  ref " + it.Ref;
    // Address 0 is left out of the text, while the JSON form writes it as 0.
    if (it.Address) line += "  @" + std::to_string(it.Address) + "+" + std::to_string(it.Offset);
    if (it.Kind == "B" || it.Kind == "T") line += "  topic " + std::to_string(it.TopicNo);
    std::printf("%s\n", Cp1252ToUtf8(line).c_str());
    PrintItems(it, depth + 1);
  }
}

int Run(const Args& args) {
  if (args.positional.size() != 1) return Fail("usage: contents DIR");
  app::CDBDispList db("contents.lkt", args.positional[0]);
  if (!db.OpenDB()) return Fail("cannot open contents.lkt in " + args.positional[0]);
  app::CDispList root;
  int exitCode = root.InputRelDB(db, 0);
  // Closed before the result is tested, so a failed read also leaves the database closed. The tree
  // in root is used after this point.
  db.CloseDB(false);
  if (exitCode) return Fail("cannot read contents.lkt");
  if (args.json) {
    PrintJson(ItemsJson(root));
  } else {
    std::printf("%s\n", Cp1252ToUtf8(db.header()).c_str());
    PrintItems(root, 1);
  }
  return 0;
}

CommandRegistration reg({"contents", "contents DIR",
                         "The contents list of the title set in DIR, one item per line indented by depth: kind, "
                         "label, context, address and topic number. --json: a list of nested {id, kind, label, "
                         "context, annotation, address, offset, page, topic, children}.",
                         {},
                         Run});

}  // namespace
}  // namespace tb::cli
