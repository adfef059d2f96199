// Finding title files on disk.
//
// Search flags map to this platform as: current directory (1), the program's own directory
// (4), the configuration folder in place of the Windows directory (8), and the folders of
// $PATH in place of the system's own search (16). Bit 2 names no directory and is passed over.
// Every candidate is resolved without regard to letter case, as discs often carry upper-case
// names.

#include <filesystem>
#include <system_error>

#include "container/container_file.h"
#include "platform/paths.h"

namespace tb::fs {
namespace {

namespace stdfs = std::filesystem;

std::unique_ptr<PathName> MakePathName(const stdfs::path& real) {
  auto p = std::make_unique<PathName>();
  p->path = real.string();
  p->key = platform::AsciiUpper(p->path);
  return p;
}

// An existing regular file named `name` below `dir` (or `name` itself when dir is empty).
std::optional<stdfs::path> Existing(std::string_view name, const stdfs::path& dir) {
  auto resolved = platform::ResolvePath(name, dir);
  if (!resolved) return std::nullopt;
  std::error_code ec;
  if (!stdfs::is_regular_file(*resolved, ec)) return std::nullopt;
  return resolved;
}

bool HasDrive(std::string_view name) {
  size_t slash = name.find_last_of("/\\");
  size_t colon = name.find(':');
  return colon != std::string_view::npos && (slash == std::string_view::npos || colon < slash);
}

}  // namespace

std::unique_ptr<PathName> LocateFile(std::string_view name, int search_flags) {
  if (name.empty()) {
    SetFsError(FS_BAD_ARGUMENT);
    return nullptr;
  }
  if (name[0] == '/' || name[0] == '\\' || HasDrive(name)) {
    // Taken as written: it must exist.
    if (auto found = Existing(name, stdfs::path("/"))) {
      SetFsError(FS_OK);
      return MakePathName(*found);
    }
    SetFsError(FS_NOT_FOUND);
    return nullptr;
  }
  for (int bit : {1, 2, 4, 8, 16}) {
    if (!(search_flags & bit)) continue;
    std::vector<stdfs::path> dirs;
    std::error_code ec;
    switch (bit) {
      case SEARCH_CURRENT_DIR: dirs.push_back(stdfs::current_path(ec)); break;
      case SEARCH_MODULE_DIR: dirs.push_back(platform::ModuleDir()); break;
      case SEARCH_WINDOWS_DIR: dirs.push_back(platform::ConfigDir()); break;
      case SEARCH_SYSTEM_PATH:
        if (const char* path = std::getenv("PATH")) {
          std::string_view rest(path);
          while (!rest.empty()) {
            size_t colon = rest.find(':');
            std::string_view dir = rest.substr(0, colon);
            if (!dir.empty()) dirs.emplace_back(std::string(dir));
            rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
          }
        }
        break;
      default: continue;  // no directory is defined for this bit
    }
    for (const stdfs::path& dir : dirs) {
      if (dir.empty()) continue;
      if (auto found = Existing(name, dir)) {
        SetFsError(FS_OK);
        return MakePathName(*found);
      }
    }
  }
  SetFsError(FS_NOT_FOUND);
  return nullptr;
}

std::unique_ptr<PathName> LocateTitleFile(std::string_view name) {
  constexpr int kFlags = SEARCH_CURRENT_DIR | SEARCH_WINDOWS_DIR | SEARCH_SYSTEM_PATH;
  if (auto found = LocateFile(name, kFlags)) return found;
  return LocateFile(std::string(name) + ".M14", kFlags);
}

}  // namespace tb::fs
