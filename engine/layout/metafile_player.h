#pragma once
// Our own player for the metafiles pictures hold (type 8 images), drawing on a Device.
//
// Bits: an 18-byte header (type, header size in words, version, size in words, number of
// objects, largest record, 0), then records of (size in words: 4 bytes, function: 2 bytes,
// parameters: 16-bit words, stored last argument first), ending with function 0. Records we do
// not know are skipped; a record whose size does not fit ends playback; objects live in a
// table of bounded size, as the header asks.

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/device.h"

namespace tb::layout {

// Largest object table we make, whatever the header asks for.
constexpr size_t kMaxMetafileObjects = 4096;
// Deepest nesting of saved states a metafile may make.
constexpr int kMaxMetafileSaves = 64;

struct MetafilePlayback {
  size_t records = 0;   // records drawn or applied
  size_t skipped = 0;   // unknown or unusable records
  bool complete = false;  // the end record was reached
};

// Plays `bits` on `device` as it is set up; the device's state is the same afterwards.
MetafilePlayback PlayMetafile(platform::Device& device, std::span<const uint8_t> bits);

// Plays a picture's metafile into `dest` (logical units of the device): in a saved state, with
// the mapping mode `mapMode` and the viewport set to `dest`.
MetafilePlayback DrawMetafile(platform::Device& device, std::span<const uint8_t> bits, int mapMode,
                              const platform::Rect& dest);

}  // namespace tb::layout
