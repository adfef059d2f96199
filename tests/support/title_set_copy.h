#pragma once
// A title set copied into a temporary folder (the golden sets are read-only), and a scope that
// runs in another current folder (start-up moves into the user folder) and comes back.

#include <filesystem>
#include <string>
#include <system_error>

namespace tb::testing {

inline std::string GoldenSet(const std::string& name) { return std::string(TOMEBOX_GOLDEN_DIR) + "/" + name; }

// Copies the files of `from` into `to` (created when missing).
inline void CopyTitleSet(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::filesystem::create_directories(to);
  std::filesystem::copy(from, to, std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
}

class ScopedCurrentDir {
 public:
  explicit ScopedCurrentDir(const std::filesystem::path& dir) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~ScopedCurrentDir() {
    std::error_code ec;
    std::filesystem::current_path(previous_, ec);
  }
  ScopedCurrentDir(const ScopedCurrentDir&) = delete;
  ScopedCurrentDir& operator=(const ScopedCurrentDir&) = delete;

 private:
  std::filesystem::path previous_;
};

}  // namespace tb::testing
