/*
 * Serves a file held whole in memory as text: get() folds line ends and ReadTextLine() builds
 * lines from it. The cursor and the end flag carry the state between calls, so each line starts
 * where the last read stopped.
 */
#include "common/text_line.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

namespace tb {

TextStream::TextStream(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)), cur_(bytes_) {}

TextStream::TextStream(TextStream&& other) noexcept { *this = std::move(other); }

// The cursor is rebuilt over this object's own buffer; the position is saved first because the
// other cursor is reset at the end.
TextStream& TextStream::operator=(TextStream&& other) noexcept {
  size_t pos = other.cur_.position();
  bytes_ = std::move(other.bytes_);
  cur_ = ByteCursor(bytes_);
  cur_.seek(pos);
  eof_ = other.eof_;
  other.cur_ = ByteCursor();
  return *this;
}

std::optional<TextStream> TextStream::open(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return TextStream(std::move(bytes));
}

int TextStream::get() {
  if (!cur_.has(1)) {
    eof_ = true;
    return -1;
  }
  uint8_t c = cur_.u8();
  if (c == '\r') {
    if (!cur_.has(1)) {
      eof_ = true;  // looking for the LF met the end
    } else if (cur_.rest()[0] == '\n') {
      cur_.skip(1);
      return '\n';
    }
  }
  return c;
}

bool TextStream::seek(int64_t offset) {
  if (offset < 0) return false;
  cur_ = ByteCursor(bytes_);
  // Clamped, so tell() then gives the buffer size, not the larger offset asked for.
  cur_.seek(std::min<uint64_t>(uint64_t(offset), bytes_.size()));
  eof_ = false;
  return true;
}

std::optional<std::string> ReadTextLine(TextStream& stream, size_t size) {
  if (size < 2) return std::nullopt;
  std::string line;
  // The line feed counts towards the limit: with size 5, "abcd\n" reads as "abcd" and then as an
  // empty line.
  while (line.size() < size - 1) {
    int c = stream.get();
    if (c < 0) break;
    line.push_back(char(c));
    if (c == '\n') break;
  }
  if (line.empty()) return std::nullopt;
  if (size_t nul = line.find('\0'); nul != std::string::npos) line.resize(nul);
  // A leading zero byte may already have emptied the line.
  if (!line.empty() && uint8_t(line[0]) >= 1 && uint8_t(line[0]) <= 31) line.erase(0, 1);
  if (!line.empty() && line.back() == '\n') line.pop_back();
  return line;
}

}  // namespace tb
