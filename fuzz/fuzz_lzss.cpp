// LzssDecode over arbitrary bytes, held against a plain one-item-at-a-time decoder of the same
// stream: the fast whole-group path must give the same length, the same bytes and the same
// failure. The first three bytes choose the limit (0..16384) and the room past it (0..23
// bytes), so buffers end exactly where a write past them would show under ASan.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "title/lzss.h"

namespace {

// nullopt for a reference before the start of the output.
std::optional<size_t> PlainDecode(const uint8_t* src, size_t n, std::vector<uint8_t>& dest, size_t limit) {
  if (limit > dest.size()) limit = dest.size();
  size_t i = 0, out = 0;
  while (i < n && out < limit) {
    const unsigned flags = src[i++];
    if (i == n) break;  // a flag byte that is the last byte ends the stream
    for (int bit = 0; bit < 8 && i < n && out < limit; ++bit) {
      if (!((flags >> bit) & 1)) {
        dest[out++] = src[i++];
        continue;
      }
      if (n - i < 2) return out;  // a reference cut off by the end of the source
      const unsigned w = unsigned(src[i]) | unsigned(src[i + 1]) << 8;
      i += 2;
      const size_t length = (w >> 12) + 3, distance = (w & 0xFFF) + 1;
      if (distance > out) return std::nullopt;
      for (size_t k = 0; k < length && out < dest.size(); ++k, ++out) dest[out] = dest[out - distance];
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const size_t limit = (size_t(data[0]) | size_t(data[1]) << 8) % 16385;
  const size_t room = data[2] % 24;
  data += 3;
  size -= 3;
  std::vector<uint8_t> fast(limit + room), plain(limit + room);
  const auto got = tb::LzssDecode(std::span<const uint8_t>(data, size), fast, limit);
  const auto want = PlainDecode(data, size, plain, limit);
  if (got.ok() != want.has_value()) std::abort();
  if (got.ok() && (*got != *want || !std::equal(fast.begin(), fast.begin() + std::ptrdiff_t(*want), plain.begin()))) std::abort();
  return 0;
}
