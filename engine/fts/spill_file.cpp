/*
 * Keeps overflow data in an unnamed temporary file reached only through its descriptor. Data is
 * added at the end with append and fetched from any offset with readAt; both loop until the whole
 * span is done. The object owns the descriptor, and a moved-from object holds -1.
 */
#include "fts/spill_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "fts/search_error.h"

namespace tb::fts {

Result<SpillFile> SpillFile::create(const std::string& prefix) {
  std::error_code ec;
  std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
  if (ec) dir = "/tmp";
  std::string pattern = (dir / (prefix + "XXXXXX")).string();
  // mkostemp replaces the X's in place, so it needs a writable, zero-terminated copy of the
  // pattern.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  // mkstemp opens with O_EXCL and mode 0600 under a random name.
  int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return Fail(ERR_CREATE, "cannot create a temporary file in " + dir.string());
  unlink(name.data());
  return SpillFile(fd);
}

SpillFile& SpillFile::operator=(SpillFile&& o) noexcept {
  if (this != &o) {
    // Closes the descriptor held so far, which would otherwise leak when it is overwritten.
    if (fd_ >= 0) close(fd_);
    fd_ = o.fd_;
    o.fd_ = -1;
  }
  return *this;
}

SpillFile::~SpillFile() {
  if (fd_ >= 0) close(fd_);
}

Status SpillFile::append(std::span<const uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write may take only part of the bytes; zero progress counts as failure, so the loop cannot
    // spin.
    if (n <= 0) return Fail(ERR_WRITE, "temporary file: write failed");
    done += size_t(n);
  }
  return Status::success();
}

Status SpillFile::readAt(uint64_t offset, std::span<uint8_t> out) const {
  size_t done = 0;
  while (done < out.size()) {
    // pread leaves the file position alone, so reads can be mixed with appends. Reaching the end
    // early returns 0 and fails.
    ssize_t n = pread(fd_, out.data() + done, out.size() - done, off_t(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Fail(ERR_READ, "temporary file: read failed");
    done += size_t(n);
  }
  return Status::success();
}

}  // namespace tb::fts
