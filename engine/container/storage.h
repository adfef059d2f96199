#pragma once
// What a container reads and writes through: the operating-system file of a title, a
// temporary file holding a subfile being written, or bytes in memory (tests and fuzzing).
//
// The container serialises seek+read pairs under its own lock; a Storage is not thread-safe.
// Failures return false / -1 and leave an FS_ code in lastError().

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tb::fs {

class Storage {
 public:
  virtual ~Storage() = default;
  // (Re)opens the backing; a no-op for memory. Returns an FS_ code.
  virtual uint16_t open(bool writable) = 0;
  virtual uint16_t close() = 0;
  virtual bool isOpen() const = 0;
  // Moves the position; true when it landed exactly at `pos`.
  virtual bool seek(int64_t pos) = 0;
  // Bytes read (0 at end) or -1.
  virtual int32_t read(void* buffer, int32_t count) = 0;
  // Bytes written or -1; a short write is reported by the caller as FS_DISK_FULL.
  virtual int32_t write(const void* buffer, int32_t count) = 0;
  // Cuts or extends the backing to `size` bytes.
  virtual bool truncate(int64_t size) = 0;
  virtual uint16_t lastError() const = 0;
};

// Maps an errno value to the container's code (access denied, bad handle, disk full, other).
uint16_t FsErrorFromErrno(int err);

// A file on disk, opened by path (so it can be reopened after a failed seek).
class FileStorage final : public Storage {
 public:
  explicit FileStorage(std::string path) : path_(std::move(path)) {}
  ~FileStorage() override;
  // Creates (or truncates) the file with mode 0644 and opens it read-write.
  uint16_t create();
  // Creates an exclusive temporary file (mode 0600, unpredictable name) in the system's
  // temporary folder; the name starts with `prefix`. The caller removes it with remove().
  static std::unique_ptr<FileStorage> createTemporary(const std::string& prefix, uint16_t* error);
  uint16_t remove();
  const std::string& path() const { return path_; }

  uint16_t open(bool writable) override;
  uint16_t close() override;
  bool isOpen() const override { return fd_ >= 0; }
  bool seek(int64_t pos) override;
  int32_t read(void* buffer, int32_t count) override;
  int32_t write(const void* buffer, int32_t count) override;
  bool truncate(int64_t size) override;
  uint16_t lastError() const override { return error_; }

 private:
  std::string path_;
  int fd_ = -1;
  int64_t pos_ = 0;
  uint16_t error_ = 0;
};

// Bytes in memory, growable when written.
class MemoryStorage final : public Storage {
 public:
  explicit MemoryStorage(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  const std::vector<uint8_t>& bytes() const { return bytes_; }

  uint16_t open(bool) override {
    open_ = true;
    return 0;
  }
  uint16_t close() override {
    open_ = false;
    return 0;
  }
  bool isOpen() const override { return open_; }
  bool seek(int64_t pos) override;
  int32_t read(void* buffer, int32_t count) override;
  int32_t write(const void* buffer, int32_t count) override;
  bool truncate(int64_t size) override;
  uint16_t lastError() const override { return error_; }

 private:
  std::vector<uint8_t> bytes_;
  int64_t pos_ = 0;
  bool open_ = true;
  uint16_t error_ = 0;
};

}  // namespace tb::fs
