#pragma once
// Small file helpers for the builder and tests.

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "common/status.h"

namespace tb::builder {

Status WriteFileBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
Status WriteFileText(const std::filesystem::path& path, std::string_view text);
Result<std::vector<uint8_t>> ReadFileBytes(const std::filesystem::path& path);

}  // namespace tb::builder
