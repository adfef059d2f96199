/*
 * Gives index and catalog code one way to read bytes, whether they lie in memory, on disk or
 * inside a container. The public readAt runs the callback and checks the range, then hands over to
 * the readRaw of the concrete class, which relies on that check. OpenSearchFile picks the source
 * from the container argument and the form of the name. A container opened here is handed to the
 * file object, which keeps it open as long as the file.
 */
#include "fts/search_file.h"

#include <fstream>

#include "fts/search_error.h"

namespace tb::fts {

Status SearchFile::readAt(uint64_t offset, std::span<uint8_t> out) {
  if (callback_) {
    // The callback's nonzero value itself becomes the error code, and nothing is read.
    if (uint16_t rc = callback_(callbackValue_)) return Fail(rc, "search file callback");
  }
  // The offset is tested first so that the subtraction cannot wrap. With size 100 and offset 90,
  // 10 bytes pass and 11 fail; an empty read at offset 100 passes.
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
    // Has no bounds check of its own; readAt has already established that the range lies within
    // bytes_.
    std::copy_n(bytes_.begin() + std::ptrdiff_t(offset), out.size(), out.begin());
    return Status::success();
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
    // A short read leaves the stream's fail bit set, and seekg would then fail as well, so one bad
    // read would spoil the later ones.
    in_.clear();
    in_.seekg(std::streamoff(offset));
    if (!in_) return Fail(ERR_SEEK, "search file: seek");
    in_.read(reinterpret_cast<char*>(out.data()), std::streamsize(out.size()));
    if (size_t(in_.gcount()) != out.size()) return Fail(ERR_READ, "search file: short read");
    return Status::success();
  }

 private:
  std::ifstream in_;
  uint64_t size_;
};

// An internal file of a title container; owns the container when it opened it itself.
class SubfileSearchFile final : public SearchFile {
 public:
  // `owned` is null when the caller supplied the container; that container must then outlive this
  // object.
  SubfileSearchFile(fs::ContainerPtr owned, fs::SubfilePtr subfile, uint64_t size)
      : owned_(std::move(owned)), subfile_(std::move(subfile)), size_(size) {}
  ~SubfileSearchFile() override {
    subfile_.reset();  // before the container it lives in
  }
  uint64_t size() const override { return size_; }

 protected:
  Status readRaw(uint64_t offset, std::span<uint8_t> out) override {
    // SubfileSeek takes a 32-bit offset, so a larger one is refused before the cast could change
    // it.
    if (offset > INT32_MAX || fs::SubfileSeek(subfile_.get(), int32_t(offset), 0) < 0)
      return Fail(ERR_SEEK, "search file: seek");
    // The length fits int32_t: readAt limits it to size_, which OpenSubfile took from a
    // nonnegative int32_t.
    if (fs::SubfileRead(subfile_.get(), out.data(), int32_t(out.size())) != int32_t(out.size()))
      return Fail(ERR_READ, "search file: short read");
    return Status::success();
  }

 private:
  fs::ContainerPtr owned_;
  fs::SubfilePtr subfile_;
  uint64_t size_;
};

Result<std::unique_ptr<SearchFile>> OpenSubfile(fs::Container* container, fs::ContainerPtr owned,
                                                const std::string& internal, std::optional<int32_t> headBytes) {
  fs::SubfilePtr sub(headBytes ? fs::SubfileOpenWithHead(container, internal, fs::SF_READ_ONLY, *headBytes)
                               : fs::SubfileOpen(container, internal, fs::SF_READ_ONLY));
  if (!sub) return Fail(ERR_OPEN, "cannot open internal file " + internal);
  int32_t size = fs::SubfileSize(sub.get());
  // On this return the local `sub` is destroyed before the parameter `owned`, so the subfile still
  // closes ahead of its container.
  if (size < 0) return Fail(ERR_OPEN, "cannot size internal file " + internal);
  return std::unique_ptr<SearchFile>(std::make_unique<SubfileSearchFile>(std::move(owned), std::move(sub), uint64_t(size)));
}

}  // namespace

Result<std::unique_ptr<SearchFile>> OpenSearchFile(fs::Container* container, std::string_view name,
                                                   std::string_view defaultName, std::optional<int32_t> headBytes) {
  if (container) return OpenSubfile(container, nullptr, std::string(name.empty() ? defaultName : name), headBytes);
  SearchFileName n = SplitSearchFileName(name);
  // Without a "!" the whole name is a disk path, and defaultName is not used even when the name is
  // empty.
  if (!n.hasBang) {
    auto f = DiskSearchFile(n.internal);
    if (!f) return Fail(ERR_OPEN, "cannot open " + n.internal);
    return f;
  }
  fs::ContainerPtr owned(fs::ContainerOpen(n.container, fs::CONTAINER_READ_ONLY));
  if (!owned) return Fail(ERR_OPEN, "cannot open container " + n.container);
  // Fetched before the move, because the order in which arguments are evaluated is unspecified and
  // `owned` could already be empty.
  fs::Container* c = owned.get();
  return OpenSubfile(c, std::move(owned), n.internal.empty() ? std::string(defaultName) : n.internal, headBytes);
}

std::unique_ptr<SearchFile> MemorySearchFile(std::vector<uint8_t> bytes) {
  return std::make_unique<MemoryFile>(std::move(bytes));
}

std::unique_ptr<SearchFile> DiskSearchFile(const std::string& path) {
  // Opening at the end makes tellg give the file size; readRaw seeks before each read, so the
  // starting position does not matter.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return nullptr;
  auto end = in.tellg();
  if (end < 0) return nullptr;
  return std::make_unique<DiskFile>(std::move(in), uint64_t(end));
}

SearchFileName SplitSearchFileName(std::string_view name) {
  SearchFileName out;
  // Splits at the first "!", so "a!b!c" gives container "a" and internal name "b!c".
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
