#pragma once
// Title-layer error codes used by topic storage. Their numbers are the programming interface's.

#include <cstdint>

namespace tb {

inline constexpr uint16_t TITLE_ERR_OUT_OF_MEMORY = 1001;
inline constexpr uint16_t TITLE_ERR_NO_LAYOUT = 1005;
inline constexpr uint16_t TITLE_ERR_READ_FAILED = 1010;
inline constexpr uint16_t TITLE_ERR_BAD_TITLE = 1007;
inline constexpr uint16_t TITLE_ERR_NO_MORE = 1011;
inline constexpr uint16_t TITLE_ERR_BAD_ARGUMENT = 1012;

}  // namespace tb
