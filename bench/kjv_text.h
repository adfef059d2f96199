#pragma once
// The King James text for the large-corpus benchmark: read from the file named by the
// environment variable TOMEBOX_KJV_TEXT, or printed by the installed `bible` program
// (Debian packages bible-kjv, bible-kjv-text). Both give the same form:
//
//   <blank line>
//   Genesis 1            a heading: book name, space, chapter number
//   <blank line>
//     1 In the beginning ...    a verse: two spaces, verse number, space, text
//
// The program is started directly (no shell) with a fixed argument list.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace tb::kjv {

struct Chapter {
  std::string title;                // "Genesis 1"
  std::vector<std::string> verses;  // "1 In the beginning ..." (verse number kept, as printed)
};

struct Book {
  std::string name;  // "Genesis", "1 Samuel", "Song of Solomon"
  std::vector<Chapter> chapters;
};

constexpr size_t kBooks = 66;
constexpr size_t kChapters = 1189;

// Runs `bible -l0 gen1:1-rev22:21` and returns what it printed; nullopt with `why` set when it
// cannot be run or fails.
inline std::optional<std::string> RunBibleProgram(std::string& why) {
  int fds[2];
  if (::pipe(fds) != 0) {
    why = std::string("pipe: ") + std::strerror(errno);
    return std::nullopt;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  char arg0[] = "bible", arg1[] = "-l0", arg2[] = "gen1:1-rev22:21";
  char* argv[] = {arg0, arg1, arg2, nullptr};
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, "bible", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (rc != 0) {
    ::close(fds[0]);
    why = std::string("cannot start `bible`: ") + std::strerror(rc);
    return std::nullopt;
  }
  std::string out;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n > 0) {
      out.append(buf, size_t(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    why = "`bible` failed (exit status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")";
    return std::nullopt;
  }
  return out;
}

// Splits the printed text into books and chapters; nullopt with `why` set for text of another
// form or not the whole canon.
inline std::optional<std::vector<Book>> ParseKjv(std::string_view text, std::string& why) {
  std::vector<Book> books;
  size_t lineNumber = 0;
  while (!text.empty()) {
    const size_t eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    if (line.starts_with("  ")) {
      line.remove_prefix(2);
      if (books.empty() || line.empty() || line[0] < '0' || line[0] > '9') {
        why = "line " + std::to_string(lineNumber) + ": a verse outside a chapter";
        return std::nullopt;
      }
      books.back().chapters.back().verses.emplace_back(line);
      continue;
    }
    const size_t space = line.rfind(' ');
    if (space == std::string_view::npos || space == 0 || space + 1 == line.size() ||
        line.find_first_not_of("0123456789", space + 1) != std::string_view::npos) {
      why = "line " + std::to_string(lineNumber) + ": not a \"Book N\" heading";
      return std::nullopt;
    }
    const std::string_view name = line.substr(0, space);
    if (books.empty() || books.back().name != name) books.push_back(Book{std::string(name), {}});
    books.back().chapters.push_back(Chapter{std::string(line), {}});
  }
  size_t chapters = 0;
  for (const Book& b : books) {
    for (const Chapter& c : b.chapters)
      if (c.verses.empty()) {
        why = c.title + " has no verses";
        return std::nullopt;
      }
    chapters += b.chapters.size();
  }
  if (books.size() != kBooks || chapters != kChapters) {
    why = std::to_string(books.size()) + " books and " + std::to_string(chapters) + " chapters, expected " +
          std::to_string(kBooks) + " and " + std::to_string(kChapters);
    return std::nullopt;
  }
  return books;
}

// The canon from TOMEBOX_KJV_TEXT or the `bible` program; nullopt with `why` explaining.
inline std::optional<std::vector<Book>> LoadKjv(std::string& why) {
  std::string text;
  if (const char* path = std::getenv("TOMEBOX_KJV_TEXT"); path && *path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      why = std::string("cannot read TOMEBOX_KJV_TEXT=") + path;
      return std::nullopt;
    }
    std::ostringstream s;
    s << in.rdbuf();
    text = std::move(s).str();
  } else {
    auto printed = RunBibleProgram(why);
    if (!printed) {
      why += " (install the Debian packages bible-kjv and bible-kjv-text, or set TOMEBOX_KJV_TEXT to a file "
             "holding the output of `bible -l0 gen1:1-rev22:21`)";
      return std::nullopt;
    }
    text = std::move(*printed);
  }
  return ParseKjv(text, why);
}

}  // namespace tb::kjv
