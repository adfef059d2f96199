#pragma once
// A private profile ("INI") file with the semantics of the Windows profile functions:
//
//   [Section]          section and key names are matched without regard to ASCII case and
//   Key = value        with blanks around them ignored; the first match counts; a value
//                      loses the blanks around it and one pair of enclosing quotes ('...'
//                      or "...").
//
// Every call reads (or reads and rewrites) the whole file, so a change made by another process
// or another instance is seen at the next call. A write replaces the key's line in place,
// adds the key at the end of its section, or appends the section; the rewrite goes through a
// temporary file so that a failed write never truncates the options, and a file that is there
// but cannot be read is never rewritten (its other entries would be lost).

#include <filesystem>
#include <string>
#include <string_view>

namespace tb::platform {

class ProfileFile {
 public:
  explicit ProfileFile(std::filesystem::path path) : path_(std::move(path)) {}

  const std::filesystem::path& path() const { return path_; }

  // The same on a file's contents held in memory.
  static std::string lookup(std::string_view contents, std::string_view section, std::string_view key,
                            size_t bufferSize = 2047);
  static std::string update(std::string_view contents, std::string_view section, std::string_view key,
                            std::string_view value);

  // The value, or empty text when the file (or its contents), the section or the key is absent.
  // At most
  // bufferSize - 1 characters are returned (the caller's buffer includes the terminating zero).
  std::string getString(std::string_view section, std::string_view key, size_t bufferSize = 2047) const;
  enum class WriteResult {
    Written,
    Unreadable,  // the file is there but could not be read: rewriting it would lose the rest
    Failed,      // it could not be written
  };
  // Writes key=value (creating the file and its folder when needed). The file is unchanged
  // unless the result is Written.
  WriteResult write(std::string_view section, std::string_view key, std::string_view value) const;
  bool writeString(std::string_view section, std::string_view key, std::string_view value) const {
    return write(section, key, value) == WriteResult::Written;
  }

 private:
  std::filesystem::path path_;
};

// The options file "tomebox.ini" in ConfigDir().
ProfileFile DefaultProfile();

}  // namespace tb::platform
