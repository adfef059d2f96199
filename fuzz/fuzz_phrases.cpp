// "|Phrases" parsing and phrase expansion. Input: u16 length of the phrase subfile, the
// subfile, then text to expand with it.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "title/phrase_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t n = std::min<size_t>(size - 2, size_t(data[0] | data[1] << 8));
  std::span<const uint8_t> subfile(data + 2, n), text(data + 2 + n, size - 2 - n);
  auto table = tb::ParsePhraseTable(subfile);
  if (!table) return 0;
  std::vector<uint8_t> out(std::min<size_t>(tb::MaxExpandedSize(text.size(), &*table), 1 << 20));
  (void)tb::ExpandPhrases(text, out, &*table);
  return 0;
}
