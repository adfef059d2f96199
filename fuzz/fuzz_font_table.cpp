// "|FONT" decoding, the character maps it names, and resolving every font number.

#include <cstddef>
#include <cstdint>
#include <span>

#include "title/char_map_table.h"
#include "title/font_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  // Every named map is read from the same input, so map decoding gets the fuzzer's bytes too.
  auto loader = [bytes](std::string_view) -> std::optional<tb::fs::CharMapTable> {
    auto t = tb::DecodeCharMapTable(bytes);
    if (!t) return std::nullopt;
    return std::move(*t);
  };
  auto table = tb::DecodeFontTable(bytes, loader);
  if (!table) return 0;
  for (uint32_t n = 0; n <= table->descriptors.size(); ++n) (void)tb::ResolveFont(*table, n);
  for (uint16_t f = 0; f <= table->faces.size(); ++f) (void)tb::FaceCharMap(*table, f);
  return 0;
}
