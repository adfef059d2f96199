#include "fts/search_file.h"

#include <fstream>

#include "fts/search_error.h"

namespace tb::fts {

Status SearchFile::readAt(uint64_t offset, std::span<uint8_t> out) {
  if (callback_) {
    if (uint16_t rc = callback_(callbackValue_)) return Fail(rc, "search file callback");
  }
  if (offset > size() || out.size() > size() - offset) return Fail(ERR_READ, "search file: read past end");
  return readRaw(offset, out);
}

namespace {

class MemoryFile final : public SearchFile {
 public:
  explicit MemoryFile(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  uint64_t size() const override { return bytes_.size(); }

 protected:
  Status readRaw(uint64_t offset, std::span<uint8_t> out) override {
    std::copy_n(bytes_.begin() + std::ptrdiff_t(offset), out.size(), out.begin());
    return Status::Ok();
  }

 private:
  std::vector<uint8_t> bytes_;
};

class DiskFile final : public SearchFile {
 public:
  DiskFile(std::ifstream in, uint64_t size) : in_(std::move(in)), size_(size) {}
  uint64_t size() const override { return size_; }

 protected:
  Status readRaw(uint64_t offset, std::span<uint8_t> out) override {
    in_.clear();
    in_.seekg(std::streamoff(offset));
    if (!in_) return Fail(ERR_SEEK, "search file: seek");
    in_.read(reinterpret_cast<char*>(out.data()), std::streamsize(out.size()));
    if (size_t(in_.gcount()) != out.size()) return Fail(ERR_READ, "search file: short read");
    return Status::Ok();
  }

 private:
  std::ifstream in_;
  uint64_t size_;
};

}  // namespace

std::unique_ptr<SearchFile> MemorySearchFile(std::vector<uint8_t> bytes) {
  return std::make_unique<MemoryFile>(std::move(bytes));
}

std::unique_ptr<SearchFile> DiskSearchFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return nullptr;
  auto end = in.tellg();
  if (end < 0) return nullptr;
  return std::make_unique<DiskFile>(std::move(in), uint64_t(end));
}

SearchFileName SplitSearchFileName(std::string_view name) {
  SearchFileName out;
  auto bang = name.find('!');
  if (bang == std::string_view::npos) {
    out.internal = std::string(name);
    return out;
  }
  out.hasBang = true;
  out.container = std::string(name.substr(0, bang));
  out.internal = std::string(name.substr(bang + 1));
  return out;
}

}  // namespace tb::fts
