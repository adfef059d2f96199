#pragma once
// Bitmap files ("BM") the image window shows: uncompressed, or run-length coded with 8 or 4
// bits per pixel, expanded here into plain device-independent bits.

#include <cstdint>
#include <optional>
#include <span>

#include "platform/bitmap.h"

namespace tb::layout {

// Nothing when the file is damaged, of a kind we do not read, or larger than we allow.
std::optional<platform::Dib> DecodeBmpFile(std::span<const uint8_t> file);

}  // namespace tb::layout
