#pragma once
// A temporary file for a spilled hit list: created exclusively under an unpredictable name in
// the system's temporary folder, readable and writable by the user only, and unlinked at once,
// so that it disappears when closed and is never left behind, even if the program dies.

#include <cstdint>
#include <span>
#include <string>

#include "common/status.h"

namespace tb::fts {

class SpillFile {
 public:
  // `prefix` begins the name ("Doc", "occ"). ERR_CREATE when the file cannot be made.
  static Result<SpillFile> create(const std::string& prefix);
  SpillFile(SpillFile&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  SpillFile& operator=(SpillFile&& o) noexcept;
  SpillFile(const SpillFile&) = delete;
  SpillFile& operator=(const SpillFile&) = delete;
  ~SpillFile();

  Status append(std::span<const uint8_t> bytes);                 // ERR_WRITE
  Status readAt(uint64_t offset, std::span<uint8_t> out) const;  // ERR_READ / ERR_SEEK

 private:
  explicit SpillFile(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace tb::fts
