/*
 * Finds files whose names may differ from the disk in letter case or separators, and works out
 * write targets and the program and configuration folders. ResolvePath and ResolveForCreate split
 * a name through AllComponents and walk down from the root, taking the spelling on disk from
 * FindEntry; they differ in what they do at the first missing component. The folder given to
 * SetConfigDir is shared state that ConfigDir reads under the same mutex.
 */
#include "platform/paths.h"

#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace tb::platform {
namespace {

std::mutex g_config_mutex;
// Empty means not set, so ConfigDir falls back to the environment.
fs::path g_config_dir;

// Splits into components, dropping empty ones and ".".
std::vector<std::string> Components(std::string_view path) {
  // ".." is kept for FindEntry to handle, and a leading separator leaves no trace: "/a//b\.\c"
  // gives a, b, c.
  std::vector<std::string> parts;
  std::string cur;
  for (char c : path) {
    if (c == '/' || c == '\\') {
      if (!cur.empty() && cur != ".") parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty() && cur != ".") parts.push_back(cur);
  return parts;
}

bool IsAbsolute(std::string_view path) { return !path.empty() && (path[0] == '/' || path[0] == '\\'); }

fs::path Base(const fs::path& base) {
  if (!base.empty()) return base;
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  return ec ? fs::path("/") : cwd;
}

// The entry of `dir` named `name`, exact match first, then without regard to case.
std::optional<fs::path> FindEntry(const fs::path& dir, const std::string& name) {
  std::error_code ec;
  // Steps back along the path walked so far, so after a symbolic link to a folder it returns to
  // the folder holding the link, not to the target's parent. At the root it stays there.
  if (name == "..") return dir.has_parent_path() ? dir.parent_path() : dir;
  fs::path exact = dir / name;
  // The link itself is checked, not its target, so a link that points nowhere still counts as an
  // entry.
  if (fs::exists(fs::symlink_status(exact, ec))) return exact;
  fs::directory_iterator it(dir, ec), end;
  if (ec) return std::nullopt;
  for (; it != end; it.increment(ec)) {
    if (ec) return std::nullopt;
    if (EqualsNoCase(it->path().filename().string(), name)) return it->path();
  }
  return std::nullopt;
}

}  // namespace

std::string NormaliseSeparators(std::string_view path) {
  std::string s(path);
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

// Every component from the root down: the base's (a relative path's starting folder, itself
// often spelled in another case than on disk, such as the lower-cased user folder) and then
// the path's own.
std::vector<std::string> AllComponents(std::string_view path, const fs::path& base) {
  if (IsAbsolute(path)) return Components(path);
  fs::path start = Base(base);
  // A relative base is anchored at the current directory, because the callers walk from "/".
  if (!start.is_absolute()) start = Base({}) / start;
  std::vector<std::string> parts = Components(start.string());
  for (std::string& part : Components(path)) parts.push_back(std::move(part));
  return parts;
}

std::optional<fs::path> ResolvePath(std::string_view path, const fs::path& base) {
  // Without this check an empty name would resolve to the base folder itself.
  if (path.empty()) return std::nullopt;
  fs::path cur("/");
  for (const std::string& part : AllComponents(path, base)) {
    auto next = FindEntry(cur, part);
    if (!next) return std::nullopt;
    cur = *next;
  }
  return cur.lexically_normal();
}

fs::path ResolveForCreate(std::string_view path, const fs::path& base) {
  fs::path cur("/");
  bool resolving = true;
  for (const std::string& part : AllComponents(path, base)) {
    if (resolving) {
      if (auto next = FindEntry(cur, part)) {
        cur = *next;
        continue;
      }
      // Nothing below a missing component can exist, so the disk is not asked again. With only
      // /cd/Books present, "books/new/x.txt" from /cd gives /cd/Books/new/x.txt.
      resolving = false;
    }
    cur /= part;
  }
  return cur.lexically_normal();
}

fs::path WriteTarget(const fs::path& path) {
  std::error_code ec;
  fs::path p = fs::absolute(path, ec);
  if (ec) return path;
  for (int hops = 0; hops < 40; ++hops) {
    if (!fs::is_symlink(fs::symlink_status(p, ec))) {
      // The loop follows links in the last component only; this call resolves those in the folders
      // above and accepts a path whose end does not exist yet.
      fs::path real = fs::weakly_canonical(p, ec);
      return ec ? p.lexically_normal() : real;
    }
    fs::path link = fs::read_symlink(p, ec);
    if (ec) return path;
    // A relative link text counts from the folder that holds the link, not from the current
    // directory.
    p = link.is_absolute() ? link : p.parent_path() / link;
  }
  return path;  // a loop of links: the write fails on it as it would have
}

fs::path FullPath(std::string_view path, const fs::path& base) {
  fs::path p(NormaliseSeparators(path));
  // A name such as "C:\x" is not absolute here and ends up below the base.
  if (!p.is_absolute()) p = Base(base) / p;
  return p.lexically_normal();
}

fs::path ModuleDir() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return Base({});
  return exe.parent_path();
}

fs::path ConfigDir() {
  {
    // The lock covers the copy made for the return value, so a concurrent SetConfigDir cannot
    // change the path halfway through it.
    std::lock_guard lock(g_config_mutex);
    if (!g_config_dir.empty()) return g_config_dir;
  }
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) return fs::path(xdg) / "tomebox";
  if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".config" / "tomebox";
  return Base({}) / ".config" / "tomebox";
}

void SetConfigDir(const fs::path& dir) {
  std::lock_guard lock(g_config_mutex);
  g_config_dir = dir;
}

std::string AsciiUpper(std::string_view s) {
  std::string out(s);
  // Plain range checks keep the result independent of the locale, which toupper would not.
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return out;
}

std::string AsciiLower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  // Besides being quick, this keeps b[i] in range in the loop below.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = char(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = char(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

}  // namespace tb::platform
