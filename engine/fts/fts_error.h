#pragma once
// Error codes of the full-text layer (character, operator and stop tables, breakers, parser).
// The numbers are part of the engine's interface and never change.

#include <cstdint>

namespace tb::fts {

inline constexpr uint16_t ERR_OUT_OF_MEMORY = 2004;
inline constexpr uint16_t ERR_WORD_TOO_LONG = 2006;
inline constexpr uint16_t ERR_BAD_FORMAT = 2007;
inline constexpr uint16_t ERR_STOPLIST_FULL = 2009;
inline constexpr uint16_t ERR_QUERY_TOO_LONG = 2012;
inline constexpr uint16_t ERR_READ = 2013;
inline constexpr uint16_t ERR_BAD_ARGUMENT = 2015;
inline constexpr uint16_t ERR_BAD_OPERATOR = 2022;
inline constexpr uint16_t ERR_NO_CHARTABLE = 2029;
inline constexpr uint16_t ERR_CANT_OPEN = 2030;
inline constexpr uint16_t ERR_EMPTY_QUERY = 2200;
inline constexpr uint16_t ERR_SYNTAX = 2201;
inline constexpr uint16_t ERR_UNCLOSED_QUOTE = 2203;
inline constexpr uint16_t ERR_UNMATCHED_CLOSE = 2204;
inline constexpr uint16_t ERR_UNCLOSED_PAREN = 2205;
inline constexpr uint16_t ERR_QUERY_TOO_COMPLEX = 2206;
inline constexpr uint16_t ERR_BAD_FIELD_VALUE = 2208;
inline constexpr uint16_t ERR_FIELD_VALUE_RANGE = 2209;
inline constexpr uint16_t ERR_RANGE_TYPES = 2210;
inline constexpr uint16_t ERR_NO_BREAKERS = 2211;
inline constexpr uint16_t ERR_BAD_RANGE = 2212;
inline constexpr uint16_t ERR_WILDCARD_ONLY = 2213;
inline constexpr uint16_t ERR_WILDCARD_IN_FIELD = 2215;

}  // namespace tb::fts
