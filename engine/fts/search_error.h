#pragma once
// Error codes of the full-text index, hit lists and catalog. The search layer's error record
// is a Status (code, source file and line, position in the query text).

#include <cstdint>

#include "common/status.h"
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

}  // namespace tb::fts
