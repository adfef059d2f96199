#include "cli/open_container.h"

#include <filesystem>
#include <system_error>

#include "platform/paths.h"

namespace tb::cli {

fs::ContainerPtr OpenTitleContainer(const std::string& path, std::string* message) {
  auto resolved = platform::ResolvePath(path);
  std::error_code ec;
  if (!resolved || !std::filesystem::is_regular_file(*resolved, ec)) {
    *message = path + ": no such title file";
    return nullptr;
  }
  fs::ContainerPtr c(fs::ContainerOpen(resolved->string(), fs::CONTAINER_READ_ONLY));
  if (!c) {
    uint16_t code = fs::GetFsError();
    *message = path + ": not a title file, or damaged (container error " + std::to_string(code) + ")";
  }
  return c;
}

}  // namespace tb::cli
