// Container open and subfile reads over arbitrary file bytes.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "container/container_file.h"
#include "container/storage.h"

using namespace tb::fs;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  ContainerPtr c(ContainerOpenStorage(std::make_unique<MemoryStorage>(std::move(bytes)), CONTAINER_READ_ONLY));
  if (!c) return 0;
  std::vector<std::string> names;
  if (!ContainerListSubfiles(c.get(), &names)) return 0;
  std::vector<uint8_t> buffer(4096);
  for (const std::string& name : names) {
    SubfilePtr s(SubfileOpen(c.get(), name, SF_READ_ONLY));
    if (!s) continue;
    // Read the whole subfile in pieces (the stored size may claim far more than exists).
    int64_t total = 0;
    for (;;) {
      int32_t n = SubfileRead(s.get(), buffer.data(), int32_t(buffer.size()));
      if (n <= 0 || (total += n) > int64_t(size)) break;
    }
    SubfileSeek(s.get(), -7, 2);
    SubfileRead(s.get(), buffer.data(), 100);
    std::string all;
    SubfileReadAll(c.get(), name, all, int32_t(size) + 1);
  }
  return 0;
}
