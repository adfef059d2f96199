#pragma once
// LZSS as stored in topic blocks and in the phrase text.
//
// A flag byte governs the next eight items, least significant bit first:
//   bit 0: one literal byte
//   bit 1: two bytes lo, hi; w = lo | hi << 8; length = (w >> 12) + 3 (3..18);
//          distance = (w & 0xFFF) + 1 (1..4096); bytes are copied one at a time from
//          output - distance (overlapping copies repeat bytes).
// A flag byte that is the last source byte ends the stream.

#include <cstddef>
#include <cstdint>
#include <span>

#include "common/status.h"

namespace tb {

// Longest back-reference; a reference started below the limit is copied in full, so an output
// buffer needs this much room past its limit.
inline constexpr size_t kLzssMaxMatch = 18;
inline constexpr size_t kLzssMaxDistance = 4096;

// Decodes `source` into `dest`, stopping once `limit` bytes are written (a reference already
// started may run up to kLzssMaxMatch - 1 past it, never past dest's end). Returns the bytes
// produced. A reference reaching before the start of the output is corrupt data:
// TITLE_ERR_READ_FAILED. Allocates nothing.
Result<size_t> LzssDecode(std::span<const uint8_t> source, std::span<uint8_t> dest, size_t limit);

}  // namespace tb
