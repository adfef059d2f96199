#pragma once
// The fixed font metrics of RecordingDevice, shared with an independent layout implementation
// so that both lay the same topic out to the same pixels.
//
// Device: 96 x 96 pixels per inch, 1 plane, 24 bits per pixel.
// Font of pixel height h (|requested height|, at least 1):
//   height h, ascent h - h/5, descent h/5, external leading h/8, overhang 1 if italic else 0,
//   maximum character width h.
// Width of character c: 0 below 0x20; else max(1, h*u/16) with
//   u = 4  for space, 0xA0 and i l j . , ' ! | : ;
//   u = 12 for m w M W
//   u = 10 for the other letters A-Z
//   u = 8  otherwise
// plus 1 when the weight is 600 or more. No kerning pairs; a text extent is the sum of widths.

#include <array>
#include <cstdint>

#include "platform/font.h"

namespace tb::platform {

constexpr int kReferenceDpi = 96;

TextMetrics ReferenceTextMetrics(int pixelHeight, int weight, bool italic);
int ReferenceCharWidth(int pixelHeight, int weight, uint8_t c);
std::array<int, 256> ReferenceCharWidths(int pixelHeight, int weight);

}  // namespace tb::platform
