// The metafile player over arbitrary bits, on a recording device.

#include <cstddef>
#include <cstdint>
#include <span>

#include "layout/metafile_player.h"
#include "platform/recording_device.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tb::platform::RecordingDevice device;
  const int level = device.saveLevel();
  (void)tb::layout::DrawMetafile(device, std::span<const uint8_t>(data, size), 8, {0, 0, 200, 100});
  // Playback leaves the device as it found it.
  if (device.saveLevel() != level) __builtin_trap();
  return 0;
}
