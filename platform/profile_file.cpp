/*
 * Reads and changes single entries of an INI file while keeping its other lines. ReadAll fetches
 * the bytes, Parse splits them into lines, and the static lookup and update work on that text
 * alone, sharing FindSection, SectionOf and KeyOf so that both agree on which line an entry is.
 * The member functions add the file access: getString reads and looks up, while write reads,
 * updates and commits through AtomicFileWriter. No contents are kept between calls.
 */
#include "platform/profile_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/paths.h"

namespace tb::platform {
namespace {

// The lines are stored without their line ends; update puts eol back after each one.
struct ParsedFile {
  std::vector<std::string> lines;
  std::string eol = "\n";  // the file's own line end is kept when it is rewritten
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A carriage return is dropped only at the end, where a line end may have left it.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

enum class ReadState { Read, Absent, Unreadable };

// The whole file. A file that is not there reads as absent; one that is there but cannot be
// read (permissions, an I/O error, a folder) is told apart, as writing over it would lose it.
ReadState ReadAll(const std::filesystem::path& path, std::string& out) {
  out.clear();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // ENOTDIR means that a parent in the path is a file, so the file itself cannot exist either.
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? ReadState::Absent : ReadState::Unreadable;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    // A signal interrupted the read before any data arrived; trying again loses nothing.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      // The part already read is dropped so that no caller can take it for the whole file. A
      // folder also ends here: it can be opened for reading, but read fails on it.
      out.clear();
      return ReadState::Unreadable;
    }
    if (n == 0) break;
    out.append(buf, size_t(n));
  }
  ::close(fd);
  return ReadState::Read;
}

ParsedFile Parse(std::string_view all) {
  ParsedFile f;
  size_t start = 0;
  bool eol_seen = false;
  while (start < all.size()) {
    size_t nl = all.find('\n', start);
    size_t end = nl == std::string::npos ? all.size() : nl;
    std::string line(all.substr(start, end - start));
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
      // The first line end decides for the whole file: "a=1\r\nb=2\n" is rewritten with "\r\n"
      // throughout, while a file starting with a plain "\n" gets that everywhere.
      if (!eol_seen) f.eol = "\r\n";
    }
    if (nl != std::string::npos) eol_seen = true;
    f.lines.push_back(std::move(line));
    start = nl == std::string_view::npos ? all.size() : nl + 1;
  }
  return f;
}

// The section name of a "[name]" line, or nothing for other lines.
std::optional<std::string_view> SectionOf(std::string_view line) {
  line = Trim(line);
  if (line.empty() || line.front() != '[') return std::nullopt;
  size_t close = line.find(']');
  // A missing "]" is tolerated, so "[Main" names Main; text after the bracket is ignored.
  std::string_view name = line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
  return Trim(name);
}

// The key of a "key=value" line, or nothing.
std::optional<std::string_view> KeyOf(std::string_view line) {
  // The first "=" splits the line, so "a=b=c" has key a and value b=c. A line ";a=1" has the key
  // ";a" and does not match a.
  size_t eq = line.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return Trim(line.substr(0, eq));
}

// Call this only on a line where KeyOf found a key. Blanks go first and quotes second, so blanks
// inside the quotes survive; a lone quote character is too short for a pair and stays.
std::string ValueOf(std::string_view line) {
  std::string_view v = Trim(line.substr(line.find('=') + 1));
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
  return std::string(v);
}

// Index of the section's header line, or lines.size().
size_t FindSection(const std::vector<std::string>& lines, std::string_view section) {
  for (size_t i = 0; i < lines.size(); ++i) {
    auto name = SectionOf(lines[i]);
    if (name && EqualsNoCase(*name, Trim(section))) return i;
  }
  return lines.size();
}

}  // namespace

std::string ProfileFile::lookup(std::string_view contents, std::string_view section, std::string_view key,
                                size_t bufferSize) {
  ParsedFile file = Parse(contents);
  const auto& lines = file.lines;
  size_t i = FindSection(lines, section);
  if (i == lines.size()) return {};
  // The next header ends the search, so a key in a later section of the same name is not found.
  for (++i; i < lines.size() && !SectionOf(lines[i]); ++i) {
    auto k = KeyOf(lines[i]);
    if (k && EqualsNoCase(*k, Trim(key))) {
      std::string v = ValueOf(lines[i]);
      // This must come before the subtraction below, which would wrap around at 0. With a
      // bufferSize of 4, "abcdef" is cut to "abc".
      if (bufferSize == 0) return {};
      if (v.size() > bufferSize - 1) v.resize(bufferSize - 1);
      return v;
    }
  }
  return {};
}

std::string ProfileFile::update(std::string_view contents, std::string_view section, std::string_view key,
                                std::string_view value) {
  ParsedFile file = Parse(contents);
  auto& lines = file.lines;
  // The value is written as given, without quotes, so lookup will strip blanks around it or one
  // enclosing pair of quotes when it is read back.
  std::string entry = std::string(Trim(key)) + "=" + std::string(value);
  size_t s = FindSection(lines, section);
  if (s == lines.size()) {
    // Sets the new section off with one blank line, unless the file is empty or already ends in
    // one.
    if (!lines.empty() && !Trim(lines.back()).empty()) lines.emplace_back();
    lines.push_back("[" + std::string(Trim(section)) + "]");
    lines.push_back(entry);
  } else {
    size_t last = s;  // last non-blank line of the section
    bool replaced = false;
    for (size_t i = s + 1; i < lines.size() && !SectionOf(lines[i]); ++i) {
      auto k = KeyOf(lines[i]);
      if (k && EqualsNoCase(*k, Trim(key))) {
        lines[i] = entry;
        replaced = true;
        break;
      }
      if (!Trim(lines[i]).empty()) last = i;
    }
    // Inserting after the last non-blank line keeps the blank lines before the next header below
    // the new entry. For "[A]", "x=1", "", "[B]" last is 1 and the entry goes in at index 2.
    if (!replaced) lines.insert(lines.begin() + std::ptrdiff_t(last + 1), entry);
  }
  std::string out;
  for (const std::string& line : lines) out += line + file.eol;
  return out;
}

std::string ProfileFile::getString(std::string_view section, std::string_view key, size_t bufferSize) const {
  std::string contents;
  // Absent and unreadable files look the same to the reader; only write tells them apart.
  if (ReadAll(path_, contents) != ReadState::Read) return {};
  return lookup(contents, section, key, bufferSize);
}

ProfileFile::WriteResult ProfileFile::write(std::string_view section, std::string_view key,
                                            std::string_view value) const {
  std::string contents;
  // An absent file passes with empty contents, so update builds a new file from nothing.
  if (ReadAll(path_, contents) == ReadState::Unreadable) return WriteResult::Unreadable;
  std::string updated = update(contents, section, key, value);
  std::error_code ec;
  if (path_.has_parent_path()) std::filesystem::create_directories(path_.parent_path(), ec);
  AtomicFileWriter out;
  if (!out.begin(path_)) return WriteResult::Failed;
  out.write(updated);
  return out.commit() ? WriteResult::Written : WriteResult::Failed;
}

// The folder is looked up at this call and then fixed in the returned object, so SetConfigDir has
// to run earlier to have an effect.
ProfileFile DefaultProfile() { return ProfileFile(ConfigDir() / "tomebox.ini"); }

}  // namespace tb::platform
