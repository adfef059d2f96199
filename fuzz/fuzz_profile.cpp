// The options file: lookups and rewrites of any file contents. Input: the key, a zero byte,
// then the file's contents.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/profile_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view all(reinterpret_cast<const char*>(data), size);
  size_t zero = all.find('\0');
  if (zero == std::string_view::npos) return 0;
  std::string_view key = all.substr(0, zero);
  std::string_view contents = all.substr(zero + 1);
  using tb::platform::ProfileFile;
  (void)ProfileFile::lookup(contents, "OPTITEM", key);
  std::string updated = ProfileFile::update(contents, "OPTITEM", key, "value");
  (void)ProfileFile::lookup(updated, "OPTITEM", key, 8);
  return 0;
}
