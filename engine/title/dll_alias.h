#pragma once
// DLL alias records ("|SYSTEM" type 19): zero-terminated strings back to back.
//   string 1  the alias a topic names
//   string 4  the file name of the library
// Only the first 512 bytes of a record are read; a longer record is cut there.

#include <optional>
#include <span>
#include <string>

namespace tb {

constexpr size_t DLL_ALIAS_BUFFER = 512;

struct DllAlias {
  std::string alias;
  std::string fileName;  // empty when the record holds fewer than four strings
};

// Nothing when the record holds no string at all.
std::optional<DllAlias> ParseDllAlias(std::span<const uint8_t> data);

}  // namespace tb
