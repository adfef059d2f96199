#pragma once
// Turning a resolved title font into a device font request: the size in points becomes
// pixels at the device's vertical resolution and the zoom, small capitals shrink to three
// quarters, and a face the device has supplies its own character set, precisions, quality and
// pitch-and-family. A face the device lacks keeps the descriptor's values, and the device
// falls back to a similar face.

#include "platform/device.h"
#include "title/font_table.h"

namespace tb {

// Effects bit that the copy writes as small capitals.
constexpr uint8_t kEffectSmallCaps = 0x04;

// height = points x zoom x vertical pixels-per-inch / 7200, at least 1 in size, sign kept.
int32_t FontPixelHeight(int32_t points, bool smallCaps, int zoomPercent, int dpiY);
// The request for `font` on `device` (in device pixels: the device's mapping is not applied).
platform::LogFont TitleLogFont(platform::Device& device, const ResolvedFont& font, int zoomPercent);

}  // namespace tb
