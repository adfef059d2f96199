// Bitmap files of the image window, with their run-length codings.

#include <cstddef>
#include <cstdint>
#include <span>

#include "layout/bmp_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (auto dib = tb::layout::DecodeBmpFile(std::span<const uint8_t>(data, size))) (void)tb::platform::DibToBitmap(*dib);
  return 0;
}
