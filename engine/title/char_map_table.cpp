#include "title/char_map_table.h"

#include <atomic>

#include "title/title_info_registry.h"

namespace tb {
namespace {

std::atomic<const fs::CharMapTable*> gBuiltIn{nullptr};
std::atomic<Result<fs::CharMapTable> (*)(std::span<const uint8_t>)> gDecode{nullptr};

}  // namespace

void RegisterCharMapCodec(CharMapCodec codec) {
  gBuiltIn = codec.builtIn;
  gDecode = codec.decode;
}

const fs::CharMapTable& BuiltInCharMapTable() {
  EnsureEngineModules();
  // Without the full-text layer linked, keys sort by their byte values alone.
  static const fs::CharMapTable kBytes = [] {
    fs::CharMapTable map;
    for (size_t c = 0; c < 256; ++c) map.sortValue[c] = uint16_t(c);
    return map;
  }();
  const fs::CharMapTable* builtIn = gBuiltIn.load();
  return builtIn ? *builtIn : kBytes;
}

Result<fs::CharMapTable> DecodeCharMapTable(std::span<const uint8_t> bytes) {
  EnsureEngineModules();
  auto decode = gDecode.load();
  if (!decode) return BuiltInCharMapTable();
  return decode(bytes);
}

}  // namespace tb
