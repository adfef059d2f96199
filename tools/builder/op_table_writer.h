#pragma once
// "|MVOPTAB" bytes from an operator table (version 8).

#include <cstdint>
#include <vector>

#include "fts/op_table.h"

namespace tb::builder {

std::vector<uint8_t> WriteOpTable(const fts::OpTable& table);

}  // namespace tb::builder
