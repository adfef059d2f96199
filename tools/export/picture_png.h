#pragma once
// Pictures of a title as PNG files for the exported site.

#include <filesystem>

#include "layout/picture_file.h"

namespace tb::exporter {

// The picture at its display size: bitmaps as the reference device draws them (two-colour
// ones black on white), metafiles played onto a white image. False when this build has no
// image writer (no Qt) or the file cannot be written.
bool WritePicturePng(const layout::DecodedPicture& picture, const std::filesystem::path& file);

}  // namespace tb::exporter
