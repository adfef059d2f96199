#pragma once
// Line reading for every text file the application reads (display lists, "vares.000", tips).
//
// TextStream behaves like a stream opened in text mode on the system the files were made on:
// a CR LF pair reads as one line feed (a lone CR stays), and the end-of-file flag is set only
// once a read has met the end, so "at end" after reading a final line that ends in a line feed
// is still false until the next read.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/byte_cursor.h"

namespace tb {

class TextStream {
 public:
  explicit TextStream(std::vector<uint8_t> bytes);
  TextStream(TextStream&& other) noexcept;
  TextStream& operator=(TextStream&& other) noexcept;
  TextStream(const TextStream&) = delete;
  TextStream& operator=(const TextStream&) = delete;

  // Reads the whole file (the path as given; callers resolve it first). Nothing when it cannot
  // be opened or is not a regular file.
  static std::optional<TextStream> open(const std::filesystem::path& path);

  // Next character with CR LF folded into LF; -1 at the end (which sets atEnd).
  int get();
  bool atEnd() const { return eof_; }
  // Byte offset of the next read.
  size_t tell() const { return cur_.position(); }
  // Moves to a byte offset and clears the end flag. As with a file, an offset past the end is
  // allowed (the next read meets the end); a negative one fails and moves nothing.
  bool seek(int64_t offset);

 private:
  std::vector<uint8_t> bytes_;
  ByteCursor cur_;
  bool eof_ = false;
};

// Reads one line of at most size - 1 characters (a longer line is split: the rest comes with
// the next call). A first character with a code from 1 to 31 is dropped (so an empty line reads
// as empty text), then a trailing line feed. Nothing at the end of the stream. Text after a
// zero byte is not part of the line.
std::optional<std::string> ReadTextLine(TextStream& stream, size_t size);

}  // namespace tb
