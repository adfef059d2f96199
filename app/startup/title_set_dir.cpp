/*
 * Turns a command-line argument into a title-set folder and tests whether a folder holds a
 * contents list; the functions keep no state, but relative arguments depend on the current folder
 * at the call.
 */
#include "app/startup/title_set_dir.h"

#include <system_error>

#include "platform/paths.h"

namespace tb::app {

std::string NormaliseTitleSetDir(std::string_view argument) {
  std::string dir = platform::AsciiLower(argument);
  // One of the two backslashes after the colon is dropped: "C:\\Set" becomes "c:\set", then
  // "c:\set/" below.
  if (size_t at = dir.find(":\\\\"); at != std::string::npos) dir.erase(at + 2, 1);
  if (dir.empty() || (dir.back() != '\\' && dir.back() != '/')) dir += '/';
  return dir;
}

std::string TitleSetFolderOf(std::string_view argument) {
  if (argument.empty()) return {};
  std::error_code ec;
  auto resolved = platform::ResolvePath(argument);
  if (resolved && std::filesystem::is_regular_file(*resolved, ec)) return resolved->parent_path().string();
  // Absolute, because start-up changes the current folder before it opens the title.
  return platform::FullPath(argument).string();
}

bool LooksLikeTitleSet(const std::string& folder) {
  if (folder.empty()) return false;
  std::error_code ec;
  auto contents = platform::ResolvePath(folder + "/contents.lkt");
  return contents && std::filesystem::is_regular_file(*contents, ec);
}

}  // namespace tb::app
