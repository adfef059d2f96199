#pragma once
// "|MVCHARTAB" bytes from a character table (10-byte entries, version 9, or 3-byte entries,
// version 8). The table's ligature mode is written as is; its own ligatures follow the entries
// only for a mode other than 1 (built-in) and 2 (none).

#include <cstdint>
#include <vector>

#include "fts/char_table.h"

namespace tb::builder {

enum class CharTableLayout { Wide, Old };

std::vector<uint8_t> WriteCharTable(const fts::CharTable& table, CharTableLayout layout = CharTableLayout::Wide);

}  // namespace tb::builder
