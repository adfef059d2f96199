/*
 * Splits a DLL alias record at its zero bytes and keeps the first and fourth strings.
 */
#include "title/dll_alias.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace tb {

std::optional<DllAlias> ParseDllAlias(std::span<const uint8_t> data) {
  auto cut = data.first(std::min(data.size(), DLL_ALIAS_BUFFER - 1));  // the buffer keeps a final zero
  std::string_view all(reinterpret_cast<const char*>(cut.data()), cut.size());
  if (all.empty()) return std::nullopt;
  std::vector<std::string_view> strings;
  // Empty strings count too: "a", three zeros, "b.dll" puts "b.dll" fourth. Splitting stops there,
  // and the last string needs no final zero.
  while (!all.empty() && strings.size() < 4) {
    size_t nul = all.find('\0');
    strings.push_back(all.substr(0, nul));
    all = nul == std::string_view::npos ? std::string_view() : all.substr(nul + 1);
  }
  DllAlias out;
  out.alias = std::string(strings[0]);
  if (strings.size() >= 4) out.fileName = std::string(strings[3]);
  return out;
}

}  // namespace tb
