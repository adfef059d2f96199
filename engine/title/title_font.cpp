/*
 * Builds the device font request from a resolved title font. The descriptor's values go in first,
 * then the first face the device lists under that name overrides the character set, precisions,
 * quality and pitch-and-family; size, weight and style stay as the descriptor gave them.
 */
#include "title/title_font.h"

#include <algorithm>
#include <cstdlib>

namespace tb {

int32_t FontPixelHeight(int32_t points, bool smallCaps, int zoomPercent, int dpiY) {
  int64_t h = points;
  if (smallCaps) h = h * 3 / 4;
  // The division comes last to keep precision: 12 points at 100 percent and 96 dpi give 115200 /
  // 7200 = 16, or 12 with small capitals.
  h = h * zoomPercent * dpiY / 7200;
  if (h == 0) h = points < 0 ? -1 : 1;
  return int32_t(std::clamp<int64_t>(h, -32767, 32767));
}

platform::LogFont TitleLogFont(platform::Device& device, const ResolvedFont& font, int zoomPercent) {
  const FontDescriptor& d = font.descriptor;
  platform::LogFont lf;
  lf.height = FontPixelHeight(d.height, d.effects & kEffectSmallCaps, zoomPercent, device.caps().dpiY);
  lf.width = d.width;
  lf.escapement = d.escapement;
  lf.orientation = d.orientation;
  lf.weight = d.weight;
  lf.italic = d.italic;
  lf.underline = d.underline;
  lf.strikeOut = d.strikeOut;
  lf.charSet = d.charSet;
  lf.outPrecision = d.outPrecision;
  lf.clipPrecision = d.clipPrecision;
  lf.quality = d.quality;
  lf.pitchAndFamily = d.pitchAndFamily;
  lf.faceName = font.faceName;
  const auto faces = device.enumerateFaces(font.faceName);
  if (!faces.empty()) {
    lf.charSet = faces.front().charSet;
    lf.outPrecision = faces.front().outPrecision;
    lf.clipPrecision = faces.front().clipPrecision;
    lf.quality = faces.front().quality;
    lf.pitchAndFamily = faces.front().pitchAndFamily;
  }
  return lf;
}

}  // namespace tb
