// Picture files: splitting, choosing, decoding and hot regions on two devices.

#include <cstddef>
#include <cstdint>
#include <span>

#include "layout/picture_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> file(data, size);
  tb::platform::DeviceCaps screen;
  tb::platform::DeviceCaps printer;
  printer.dpiX = printer.dpiY = 600;
  printer.bitsPerPixel = 1;
  // The same bytes are decoded for the default device and for a 600 dpi, one-bit one, so choices
  // that depend on the device see both.
  for (const auto& caps : {screen, printer}) {
    if (auto p = tb::layout::DecodePicture(file, caps)) (void)p->displayRegions();
  }
  if (auto images = tb::layout::SplitPictureFile(file)) {
    for (auto image : *images) {
      auto h = tb::layout::ReadImageHeader(image);
      // A header that cannot be read skips this image only, since both calls below dereference it.
      if (!h) continue;
      (void)tb::layout::ReadHotRegions(*h, image);
      (void)tb::layout::DecodeBitmapImage(*h, image);
    }
  }
  return 0;
}
