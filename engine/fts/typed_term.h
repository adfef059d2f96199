#pragma once
// Typed index terms, as the typed breakers write them (no length byte here: the term's bytes).
//   byte 0    0x01
//   byte 1    type code: 1 date, 2 epoch, 3 time, 4 number
//   byte 2    sign: '1' negative (or before the era), '2' otherwise
//   bytes 3-5 exponent, three decimal digits
//   then      significant digits, trailing '0' removed
// A negative value has every exponent and digit character d replaced by 9 - d, so that more
// negative values sort lower. A date or time count of 0 is written "2" "0000" and a NUL.

#include <cstdint>
#include <string>
#include <string_view>

namespace tb::fts {

inline constexpr uint8_t kTypeDate = 1;
inline constexpr uint8_t kTypeEpoch = 2;
inline constexpr uint8_t kTypeTime = 3;
inline constexpr uint8_t kTypeNumber = 4;

// `digits`: the significant digits with trailing zeros already removed.
std::string TypedTerm(uint8_t type, bool negative, int exponent, std::string_view digits);
// A day count (dates) or hundredths of a second (times): exponent 500 + number of digits.
std::string CountTerm(uint8_t type, bool negative, uint64_t count);

}  // namespace tb::fts
