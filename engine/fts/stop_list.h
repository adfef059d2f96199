#pragma once
// Stop list: words the breakers drop. 23 hash buckets of words (normalized form).
//
// "|MVSTOP" internal file (little-endian):
//   offset size  meaning
//   0      2     magic 0x2222
//   2      2     version, 7 or 8
//   4      4     not used by loading (we write the number of words)
//   8-39         zero
//   40     ...   to the end: words, each a length byte and that many characters

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fts/breaker.h"

namespace tb::fts {

inline constexpr size_t kStopBuckets = 23;
inline constexpr size_t kStopListCapacity = 5120;  // sum of (length + 1) over all words

class StopList {
 public:
  static uint32_t hash(std::string_view word);

  // 0, or ERR_STOPLIST_FULL when the word would pass the capacity.
  uint16_t add(std::string_view word);
  bool contains(std::string_view word) const;
  size_t wordCount() const;
  size_t bytesUsed() const { return used_; }
  const std::array<std::vector<std::string>, kStopBuckets>& buckets() const { return buckets_; }

 private:
  std::array<std::vector<std::string>, kStopBuckets> buckets_;
  size_t used_ = 0;
};

// The engine's names for the list operations.
std::unique_ptr<StopList> CreateStopList();
// 0, ERR_STOPLIST_FULL, or ERR_WORD_TOO_LONG for a word that does not fit its length byte.
uint16_t AddStopWord(StopList& list, std::string_view word);
bool IsStopWord(const StopList& list, std::string_view word);

// Adds the words of a "|MVSTOP" file. Errors: ERR_BAD_FORMAT (magic, version), ERR_READ (a word
// cut by the end of the file), ERR_STOPLIST_FULL (the first failing add stops the load; the
// list is left unchanged on any error).
uint16_t LoadStopList(StopList& list, std::span<const uint8_t> file);

// Every non-empty line of a text file (lines end at CR or LF) is broken with `breaker` over
// `table` and each term is added. ERR_CANT_OPEN when the file cannot be read.
uint16_t LoadStopListFromText(StopList& list, const std::filesystem::path& path, BreakerFn breaker,
                              const CharTable& table);
uint16_t LoadStopListFromText(StopList& list, std::string_view text, BreakerFn breaker, const CharTable& table);

// The "|MVSTOP" bytes of a list: words in bucket order 22 down to 0.
std::vector<uint8_t> SaveStopList(const StopList& list);

}  // namespace tb::fts
