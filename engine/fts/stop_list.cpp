/*
 * Holds stop words in hash buckets and moves them between memory, a binary file form and plain
 * text. Both loaders add to a copy of the caller's list and replace the original only when the
 * whole input was accepted. Words enter through StopList::add, whose length and capacity limits
 * therefore apply to each source, and SaveStopList writes the layout that LoadStopList reads.
 */
#include "fts/stop_list.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "common/byte_cursor.h"
#include "common/byte_writer.h"
#include "fts/fts_error.h"

namespace tb::fts {

uint32_t StopList::hash(std::string_view word) {
  uint32_t h = 0;
  // Shifting before each XOR makes letter order count: "ab" gives 97, then 194 ^ 98 = 160, while
  // "ba" gives 165.
  for (unsigned char c : word) h = ((h >> 15) | (h << 1)) ^ c;
  return h;
}

uint16_t StopList::add(std::string_view word) {
  if (word.size() > 255) return ERR_WORD_TOO_LONG;  // words are stored behind a length byte
  // Each word costs its length plus one for the length byte. Duplicates are not looked for, so
  // adding a word twice stores and charges it twice.
  if (used_ + word.size() + 1 > kStopListCapacity) return ERR_STOPLIST_FULL;
  buckets_[hash(word) % kStopBuckets].emplace_back(word);
  used_ += word.size() + 1;
  return 0;
}

bool StopList::contains(std::string_view word) const {
  const auto& bucket = buckets_[hash(word) % kStopBuckets];
  return std::find(bucket.begin(), bucket.end(), word) != bucket.end();
}

size_t StopList::wordCount() const {
  size_t n = 0;
  for (const auto& b : buckets_) n += b.size();
  return n;
}

std::unique_ptr<StopList> CreateStopList() { return std::make_unique<StopList>(); }
uint16_t AddStopWord(StopList& list, std::string_view word) { return list.add(word); }
bool IsStopWord(const StopList& list, std::string_view word) { return list.contains(word); }

uint16_t LoadStopList(StopList& list, std::span<const uint8_t> file) {
  ByteCursor c(file);
  uint16_t magic = c.u16();
  uint16_t version = c.u16();
  if (!c.ok()) return ERR_READ;
  if (magic != 0x2222 || version < 7 || version > 8) return ERR_BAD_FORMAT;
  // Words start at byte 40, after the 2 + 2 + 4 + 32 bytes SaveStopList writes; the stored word
  // count is skipped and reading runs to the end of the data.
  if (!c.seek(40)) return ERR_READ;
  StopList staged = list;  // a failed load leaves the caller's list as it was
  while (!c.atEnd()) {
    uint8_t len = c.u8();
    auto word = c.bytes(len);
    // Also catches a length byte that promises more bytes than remain.
    if (!c.ok()) return ERR_READ;
    if (uint16_t rc = staged.add(std::string_view(reinterpret_cast<const char*>(word.data()), word.size())))
      return rc;
  }
  list = std::move(staged);
  return 0;
}

uint16_t LoadStopListFromText(StopList& list, std::string_view text, BreakerFn breaker, const CharTable& table) {
  if (!breaker) return ERR_BAD_ARGUMENT;
  StopList staged = list;
  uint16_t addError = 0;
  BreakParams params;
  params.charTable = &table;
  params.callback = [&](std::string_view, std::string_view term, uint32_t) -> int {
    // add's code is passed back to the breaker as the callback's result, so that a full list can
    // stop the load.
    addError = staged.add(term);
    return addError;
  };
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    // Either line-end character closes a line, so "\r\n" yields an empty line here, which is
    // skipped.
    if (line.empty()) continue;
    if (int rc = BreakText(breaker, line, params)) return uint16_t(rc);
  }
  list = std::move(staged);
  return 0;
}

uint16_t LoadStopListFromText(StopList& list, const std::filesystem::path& path, BreakerFn breaker,
                              const CharTable& table) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return ERR_CANT_OPEN;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return ERR_CANT_OPEN;
  return LoadStopListFromText(list, std::string_view(text), breaker, table);
}

std::vector<uint8_t> SaveStopList(const StopList& list) {
  ByteWriter w;
  w.u16(0x2222);
  w.u16(8);
  w.u32(uint32_t(list.wordCount()));
  w.zeros(32);
  // Buckets go out from last to first, with the words of each in the order they were added;
  // loading the result into an empty list restores the same buckets.
  for (size_t b = kStopBuckets; b-- > 0;)
    for (const std::string& word : list.buckets()[b]) {
      // The length fits one byte because add refuses words over 255 bytes.
      w.u8(uint8_t(word.size()));
      w.bytes(word);
    }
  return w.take();
}

}  // namespace tb::fts
