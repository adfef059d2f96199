// tomebox-cli ls TITLE: every internal file of a title with its size.

#include <cstdio>

#include "cli/command.h"
#include "cli/open_container.h"
#include "common/cp1252.h"

namespace tb::cli {
namespace {

int RunLs(const Args& args) {
  if (args.positional.size() != 1) return Fail("usage: ls TITLE");
  std::string message;
  fs::ContainerPtr c = OpenTitleContainer(args.positional[0], &message);
  if (!c) return Fail(message);
  std::vector<std::string> names;
  if (!fs::ContainerListSubfiles(c.get(), &names))
    return Fail(args.positional[0] + ": damaged directory (container error " + std::to_string(fs::GetFsError()) + ")");
  Json list = Json::array();
  for (const std::string& name : names) {
    fs::SubfilePtr s(fs::SubfileOpen(c.get(), name, fs::SF_READ_ONLY));
    if (!s)
      return Fail(args.positional[0] + ": internal file " + Cp1252ToUtf8(name) + " is damaged (container error " +
                  std::to_string(fs::GetFsError()) + ")");
    int32_t size = fs::SubfileSize(s.get());
    if (args.json) {
      Json item = Json::object();
      item.set("name", Json::Text(name));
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
