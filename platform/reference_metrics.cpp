/*
 * Computes font metrics from height, weight and slant with integer arithmetic alone, so they come
 * out the same on every machine.
 */
#include "platform/reference_metrics.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace tb::platform {
namespace {

int Units(uint8_t c) {
  static constexpr std::string_view kNarrow = "ilj.,'!|:;";
  if (c == ' ' || c == 0xA0 || kNarrow.find(char(c)) != std::string_view::npos) return 4;
  if (c == 'm' || c == 'w' || c == 'M' || c == 'W') return 12;
  if (c >= 'A' && c <= 'Z') return 10;
  return 8;
}

}  // namespace

TextMetrics ReferenceTextMetrics(int pixelHeight, int weight, bool italic) {
  const int h = std::max(1, std::abs(pixelHeight));
  TextMetrics m;
  m.height = h;
  // The ascent is what the descent leaves, so the two add up to the height despite rounding: 18
  // gives 15 and 3.
  m.ascent = h - h / 5;
  m.descent = h / 5;
  m.externalLeading = h / 8;
  m.overhang = italic ? 1 : 0;
  m.maxCharWidth = h;
  m.aveCharWidth = std::max(1, h * 8 / 16);
  m.weight = weight;
  m.italic = italic;
  return m;
}

int ReferenceCharWidth(int pixelHeight, int weight, uint8_t c) {
  if (c < 0x20) return 0;
  const int h = std::max(1, std::abs(pixelHeight));
  // Multiplying before dividing keeps precision: "A" at height 13 is 130 / 16 = 8, or 9 when bold.
  return std::max(1, h * Units(c) / 16) + (weight >= 600 ? 1 : 0);
}

std::array<int, 256> ReferenceCharWidths(int pixelHeight, int weight) {
  std::array<int, 256> w{};
  for (int c = 0; c < 256; ++c) w[size_t(c)] = ReferenceCharWidth(pixelHeight, weight, uint8_t(c));
  return w;
}

}  // namespace tb::platform
