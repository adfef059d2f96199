#pragma once
// Error codes of the full-text index, hit lists and catalog, and the error record the search
// layer fills (code, source module and line, position in the query text).

#include <cstdint>

#include "fts/fts_error.h"

namespace tb::fts {

// Beside the codes shared with tables and parser (fts_error.h):
constexpr uint16_t ERR_WRITE = 2005;
constexpr uint16_t ERR_HIT_MEMORY = 2008;
constexpr uint16_t ERR_OPEN = 2023;
constexpr uint16_t ERR_CATALOG_RANGE = 2025;
constexpr uint16_t ERR_SEEK = 2026;
constexpr uint16_t ERR_CREATE = 2027;
constexpr uint16_t ERR_NO_FILE = 2031;

struct SearchErrorRecord {
  uint16_t code = 0;
  const char* module = "";
  int line = 0;
  int32_t position = 0;  // position in the query text, when the error is tied to one
};

}  // namespace tb::fts
