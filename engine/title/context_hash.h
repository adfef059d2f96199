#pragma once
// The 32-bit hash that keys "|CONTEXT" and that jump and popup hotspots carry.

#include <cstdint>
#include <string_view>

namespace tb {

// A ten-character "0x" string is taken as the hexadecimal value it spells; otherwise
// h = h * 43 + v over the characters (digits 1..9, letters 17..42 in either case, "0" 10,
// "!" 11, "." 12, "_" 13), wrapping at 32 bits; 0 becomes 1.
uint32_t ContextHash(std::string_view context);

}  // namespace tb
