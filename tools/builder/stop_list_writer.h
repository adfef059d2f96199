#pragma once
// "|MVSTOP" bytes from a list of stop words (normalized form), hashed into buckets and written
// bucket 22 down to 0, as the engine saves them.

#include <cstdint>
#include <string>
#include <vector>

#include "common/status.h"

namespace tb::builder {

Result<std::vector<uint8_t>> WriteStopList(const std::vector<std::string>& words);

}  // namespace tb::builder
