#pragma once
// The "picture" block of the title source: one picture file "|bm<N>" made of bitmap images
// (from BMP or PNG files) and metafile images, with hot regions (tools/build/FORMAT.md).

#include "builder/title_source.h"

namespace tb::builder {

Status DoPictureBlock(SourceContext& context, const SourceLine& line);
// "begin hotspots NAME WIDTH HEIGHT": a "PLY2" hot-region file for image windows, stored as the
// title's file NAME.
Status DoHotspotsBlock(SourceContext& context, const SourceLine& line);
// Text hotspots: their region carries text rather than a 4-byte target.
bool IsTextRegionKind(uint8_t kind);

}  // namespace tb::builder
