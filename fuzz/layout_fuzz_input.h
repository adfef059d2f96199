#pragma once
// What the layout and view targets share: the input's FC and the faces their fonts use.
// Input: byte 0 flags, bytes 1-2 the target's own settings, bytes 3-4 (little-endian) where
// part 1 ends; the rest is the FC: part 1 (the object), then the text block.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "layout/layout.h"

namespace tb::layout {

inline constexpr size_t kLayoutInputHeader = 5;

// Needs size >= kLayoutInputHeader.
inline FC FcOfInput(const uint8_t* data, size_t size, RecordAddress address) {
  FC fc;
  fc.address = address;
  fc.bytes.assign(data + kLayoutInputHeader, data + size);
  fc.part2Offset = uint32_t(std::min<size_t>(size_t(data[3] | data[4] << 8), fc.bytes.size()));
  return fc;
}

// Arial and Times New Roman, each with its own map; the caller adds the descriptors.
inline FontTable TwoFaceFonts() {
  FontTable t;
  t.faces = {"Arial,0", "Times New Roman,0"};
  t.faceNames = {"Arial", "Times New Roman"};
  t.faceMaps = {0, 0};
  return t;
}

}  // namespace tb::layout
