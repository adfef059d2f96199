/*
 * Turns a path typed by the user into an open title container, or into one message saying why not.
 * The path is resolved first, so a missing file and an unreadable container get different
 * messages.
 */
#include "cli/open_container.h"

#include <filesystem>
#include <system_error>

#include "platform/paths.h"

namespace tb::cli {

diag::TitleContainerPtr OpenTitleContainer(const std::string& path, std::string* message) {
  auto resolved = platform::ResolvePath(path);
  std::error_code ec;
  if (!resolved || !std::filesystem::is_regular_file(*resolved, ec)) {
    *message = path + ": no such title file";
    return nullptr;
  }
  uint16_t code = 0;
  diag::TitleContainerPtr c = diag::TitleContainerOpen(resolved->string(), &code);
  if (!c) *message = path + ": not a title file, or damaged (container error " + std::to_string(code) + ")";
  return c;
}

}  // namespace tb::cli
