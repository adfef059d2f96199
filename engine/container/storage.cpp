/*
 * Moves bytes for a container, either through a POSIX file descriptor or in a byte vector. Both
 * kinds keep their own position: seek() sets it without touching the data, and a read or write
 * advances it by the bytes transferred, so callers seek first and then transfer. A file must be
 * opened by open(), create() or createTemporary() before that, or the calls fail. System errors
 * become FS_ codes in error_, which a successful transfer does not clear, so it tells something
 * only after a failure.
 */
#include "container/storage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "container/fs_error.h"

namespace tb::fs {

uint16_t FsErrorFromErrno(int err) {
  switch (err) {
    case 0:
      return FS_OK;
    case EACCES:
    case EPERM:
    case EROFS:
      return FS_NO_PERMISSION;
    case EBADF:
      return FS_BAD_ARGUMENT;
    case ENOSPC:
    case EDQUOT:
      return FS_DISK_FULL;
    default:
      return FS_INVALID;
  }
}

FileStorage::~FileStorage() { close(); }

uint16_t FileStorage::create() {
  close();
  fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  pos_ = 0;
  error_ = fd_ < 0 ? FsErrorFromErrno(errno) : FS_OK;
  return error_;
}

std::unique_ptr<FileStorage> FileStorage::createTemporary(const std::string& prefix, uint16_t* error) {
  std::error_code ec;
  std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
  if (ec) dir = "/tmp";
  // mkstemp gives O_EXCL, mode 0600 and a random suffix.
  std::string templ = (dir / (prefix + "XXXXXX")).string();
  // mkstemp replaces the X characters in place, so it needs a writable, zero-terminated copy; the
  // final name is read back from it.
  std::vector<char> name(templ.begin(), templ.end());
  name.push_back('\0');
  int fd = ::mkstemp(name.data());
  if (fd < 0) {
    *error = FS_CANT_CREATE;
    return nullptr;
  }
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  auto storage = std::make_unique<FileStorage>(std::string(name.data()));
  storage->fd_ = fd;
  storage->pos_ = 0;
  *error = FS_OK;
  return storage;
}

uint16_t FileStorage::remove() {
  close();
  // A file that is already gone counts as removed, so a second call succeeds.
  if (::unlink(path_.c_str()) != 0 && errno != ENOENT) return error_ = FS_DELETE_FAILED;
  return FS_OK;
}

uint16_t FileStorage::open(bool writable) {
  close();
  // Without O_NONBLOCK a FIFO under a title's name would block the open until a writer came.
  fd_ = ::open(path_.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK);
  pos_ = 0;
  if (fd_ < 0) return error_ = (errno == ENOENT ? FS_NOT_FOUND : FsErrorFromErrno(errno));
  struct stat st {};
  const int flags = ::fcntl(fd_, F_GETFL);
  // Only a regular file is accepted. O_NONBLOCK has done its work once the open returns, so it is
  // cleared again.
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    close();
    return error_ = FS_INVALID;
  }
  return error_ = FS_OK;
}

uint16_t FileStorage::close() {
  if (fd_ < 0) return FS_OK;
  int rc = ::close(fd_);
  // Forgotten even when closing failed, so that a descriptor number the system may have reused is
  // not closed a second time.
  fd_ = -1;
  return rc == 0 ? FS_OK : (error_ = FS_CLOSE_FAILED);
}

// The position is kept here and every transfer is positioned (pread/pwrite): a seek costs no
// system call, and a read or write of a page costs one.
bool FileStorage::seek(int64_t pos) {
  if (fd_ < 0) {
    error_ = FS_BAD_ARGUMENT;
    return false;
  }
  if (pos < 0) {
    error_ = FS_INVALID;
    return false;
  }
  pos_ = pos;
  return true;
}

// Repeats until `count` bytes or the end of the file. An error after some bytes returns those
// bytes, not -1, so callers must compare the result with `count`.
int32_t FileStorage::read(void* buffer, int32_t count) {
  if (fd_ < 0) {
    error_ = FS_BAD_ARGUMENT;
    return -1;
  }
  int32_t done = 0;
  auto* out = static_cast<uint8_t*>(buffer);
  while (done < count) {
    ssize_t n = ::pread(fd_, out + done, size_t(count - done), off_t(pos_));
    if (n < 0) {
      if (errno == EINTR) continue;
      error_ = FsErrorFromErrno(errno);
      return done ? done : -1;
    }
    if (n == 0) break;
    done += int32_t(n);
    pos_ += n;
  }
  return done;
}

int32_t FileStorage::write(const void* buffer, int32_t count) {
  if (fd_ < 0) {
    error_ = FS_BAD_ARGUMENT;
    return -1;
  }
  int32_t done = 0;
  auto* in = static_cast<const uint8_t*>(buffer);
  while (done < count) {
    ssize_t n = ::pwrite(fd_, in + done, size_t(count - done), off_t(pos_));
    if (n < 0) {
      if (errno == EINTR) continue;
      error_ = FsErrorFromErrno(errno);
      return done ? done : -1;
    }
    if (n == 0) break;
    done += int32_t(n);
    pos_ += n;
  }
  return done;
}

bool FileStorage::truncate(int64_t size) {
  if (fd_ < 0 || ::ftruncate(fd_, off_t(size)) != 0) {
    error_ = FS_INVALID;
    return false;
  }
  return true;
}

bool MemoryStorage::seek(int64_t pos) {
  if (pos < 0) {
    error_ = FS_INVALID;
    return false;
  }
  pos_ = pos;
  return true;
}

int32_t MemoryStorage::read(void* buffer, int32_t count) {
  if (count < 0) return -1;
  if (pos_ >= int64_t(bytes_.size())) return 0;
  int32_t n = int32_t(std::min<int64_t>(count, int64_t(bytes_.size()) - pos_));
  if (n) std::memcpy(buffer, bytes_.data() + pos_, size_t(n));
  pos_ += n;
  return n;
}

int32_t MemoryStorage::write(const void* buffer, int32_t count) {
  if (count < 0) return -1;
  // Writing past the end fills the gap with zeros: with 10 bytes held, 5 bytes at position 20 make
  // 25, and bytes 10 to 19 are zero.
  if (pos_ + count > int64_t(bytes_.size())) bytes_.resize(size_t(pos_ + count));
  if (count) std::memcpy(bytes_.data() + pos_, buffer, size_t(count));
  pos_ += count;
  return count;
}

bool MemoryStorage::truncate(int64_t size) {
  // A negative size empties the vector. The position stays, so a read beyond the new end returns
  // 0.
  bytes_.resize(size_t(std::max<int64_t>(size, 0)));
  return true;
}

}  // namespace tb::fs
