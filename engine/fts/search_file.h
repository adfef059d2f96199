#pragma once
// Read access to a search file ("|MVINDEX", "|CATALOG", ...): a plain disk file, an internal
// file of a title container, or bytes in memory. An optional caller callback runs before every
// read; a nonzero result aborts the read with that value as the error (a host cancels a long
// search this way).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/status.h"
#include "container/container_file.h"

namespace tb::fts {

using SearchCallback = std::function<uint16_t(uintptr_t value)>;

class SearchFile {
 public:
  virtual ~SearchFile() = default;
  // Reads exactly out.size() bytes at `offset`; ERR_READ when the file ends first.
  Status readAt(uint64_t offset, std::span<uint8_t> out);
  virtual uint64_t size() const = 0;
  void setCallback(SearchCallback callback, uintptr_t value) {
    callback_ = std::move(callback);
    callbackValue_ = value;
  }

 protected:
  virtual Status readRaw(uint64_t offset, std::span<uint8_t> out) = 0;

 private:
  SearchCallback callback_;
  uintptr_t callbackValue_ = 0;
};

// Bytes held in memory (fixtures, fuzzing, files read whole).
std::unique_ptr<SearchFile> MemorySearchFile(std::vector<uint8_t> bytes);
// A file on disk; nullptr when it cannot be opened.
std::unique_ptr<SearchFile> DiskSearchFile(const std::string& path);

// Opens a search file: with a title container, the internal file `name` (or `defaultName`
// when `name` is empty); without one, "path!internal" opens an internal file of the container
// at path ("path!" the default internal file) and any other name a plain disk file.
// ERR_OPEN when it cannot be opened. `headBytes`: how much of an internal file is read
// first, which then comes with its header in one read (else as SubfileOpen reads).
Result<std::unique_ptr<SearchFile>> OpenSearchFile(fs::Container* container, std::string_view name,
                                                   std::string_view defaultName,
                                                   std::optional<int32_t> headBytes = std::nullopt);

// Splits "container!internal" into its two parts; without "!" the container part is empty
// and the whole name is the file.
struct SearchFileName {
  std::string container;
  std::string internal;
  bool hasBang = false;
};
SearchFileName SplitSearchFileName(std::string_view name);

}  // namespace tb::fts
