#pragma once
// File names as titles and discs spell them: either separator, any letter case.
//
// Discs often carry upper-case names while titles and contents files name them in lower case
// (or the other way round). Every file of a title set is opened through ResolvePath, which
// matches each component without regard to ASCII case against what exists on disk.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tb::platform {

// Turns '\\' into '/'. A leading drive ("C:") is kept as it is; such names do not resolve here.
std::string NormaliseSeparators(std::string_view path);

// The existing file or folder that `path` names, matching each component case-insensitively
// (an exact match wins over a case-folded one). Relative paths start at `base` (default: the
// current directory), whose components are matched the same way. Returns an absolute,
// lexically normal path, or nothing when some component does not exist.
std::optional<std::filesystem::path> ResolvePath(std::string_view path,
                                                 const std::filesystem::path& base = {});

// Where a path would be if it existed: components that exist are resolved case-insensitively,
// the rest are kept as written. For files about to be created.
std::filesystem::path ResolveForCreate(std::string_view path, const std::filesystem::path& base = {});

// The file that writing to `path` would land on: symbolic links are followed, a final one that
// points nowhere yet included (at most 40 of them; then `path` is returned as it is). Absolute.
std::filesystem::path WriteTarget(const std::filesystem::path& path);

// Absolute, lexically normal path (no resolution against the disk).
std::filesystem::path FullPath(std::string_view path, const std::filesystem::path& base = {});

// Folder of the running program.
std::filesystem::path ModuleDir();

// The configuration folder: set by SetConfigDir (a command-line flag), else
// $XDG_CONFIG_HOME/tomebox, else ~/.config/tomebox. Not created here.
std::filesystem::path ConfigDir();
void SetConfigDir(const std::filesystem::path& dir);

// ASCII upper/lower case of a byte string (Windows-1252 bytes above 0x7F are left alone).
std::string AsciiUpper(std::string_view s);
std::string AsciiLower(std::string_view s);
bool EqualsNoCase(std::string_view a, std::string_view b);

}  // namespace tb::platform
