// tomebox-cli ls TITLE: every internal file of a title with its size.

#include <cstdio>

#include "cli/command.h"
#include "cli/open_container.h"
#include "common/cp1252.h"

namespace tb::cli {
namespace {

// Lists the names in a title's container, then opens each internal file to learn its size. The
// names come from the container's directory and the sizes from the opened files, so a damaged file
// shows up here as an error. The first one that does not open ends the command. Text lines printed
// before that remain, while the JSON list is written at the end and is then not printed at all.
int RunLs(const Args& args) {
  if (args.positional.size() != 1) return Fail("usage: ls TITLE");
  std::string message;
  diag::TitleContainerPtr c = OpenTitleContainer(args.positional[0], &message);
  if (!c) return Fail(message);
  std::vector<std::string> names;
  uint16_t code = 0;
  if (!diag::TitleContainerList(c.get(), &names, &code))
    return Fail(args.positional[0] + ": damaged directory (container error " + std::to_string(code) + ")");
  Json list = Json::array();
  for (const std::string& name : names) {
    // The handle lives for one pass, so at most one internal file is open at a time.
    diag::InternalFilePtr s = diag::InternalFileOpen(c.get(), name, &code);
    if (!s)
      return Fail(args.positional[0] + ": internal file " + Cp1252ToUtf8(name) + " is damaged (container error " +
                  std::to_string(code) + ")");
    int32_t size = diag::InternalFileSize(s.get());
    if (args.json) {
      Json item = Json::object();
      // The name is passed as stored, because Json::text converts it from Windows-1252 itself; the
      // text form below has to convert explicitly.
      item.set("name", Json::text(name));
      item.set("size", size);
      list.push(std::move(item));
    } else {
      std::printf("%10d  %s\n", size, Cp1252ToUtf8(name).c_str());
    }
  }
  if (args.json) PrintJson(list);
  return 0;
}

const CommandRegistration kLs({"ls", "ls TITLE",
                               "List every internal file of TITLE with its size in bytes. "
                               "--json: [{\"name\", \"size\"}].",
                               {}, RunLs});

}  // namespace
}  // namespace tb::cli
