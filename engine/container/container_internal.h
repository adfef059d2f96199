#pragma once
// In-memory records of the container layer, shared by its source files (not for callers).

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "container/container_file.h"
#include "container/storage.h"

namespace tb::fs {

struct Btree;

constexpr uint16_t kContainerMagic = 0x5F3F;
constexpr uint8_t kContainerVersion = 3;
constexpr int32_t kContainerHeaderSize = 16;
constexpr int32_t kSubfileHeaderSize = 9;
constexpr int32_t kFreeBlockHeaderSize = 8;
constexpr int32_t kAlignment = 2048;
constexpr int32_t kBtreeAlignBias = 38;  // pages follow the 38-byte tree header

// In-memory container flag bits (bits 2 and 3 never reach the file).
constexpr uint8_t CF_READ_ONLY = 2;
constexpr uint8_t CF_DIRECTORY_OPEN = 4;
constexpr uint8_t CF_HEADER_CHANGED = 8;

constexpr uint32_t kContainerStamp = 0x43544E52;  // validity stamps of live handles
constexpr uint32_t kSubfileStamp = 0x53554246;
constexpr uint32_t kDeadStamp = 0xDEADDEAD;

struct ContainerHeader {
  uint16_t magic = kContainerMagic;
  uint8_t version = kContainerVersion;
  uint8_t flags = 0;
  int32_t directory = 0;
  int32_t freeHead = -1;
  int32_t size = kContainerHeaderSize;
};

struct Container {
  uint32_t stamp = kContainerStamp;
  ContainerHeader header;
  std::unique_ptr<Storage> storage;
  PathName path;
  // Serialises every seek+read (and write) on `storage`, and use of the directory tree.
  // Recursive because opening a subfile looks its name up through the directory, which reads.
  std::recursive_mutex mutex;
  Btree* directory = nullptr;
  // A directory record as a lookup copies it out (under `mutex`): kept, so that opening a
  // subfile does not allocate for its four bytes every time.
  std::vector<uint8_t> directoryRecord;
  bool writable = false;
};

struct Subfile {
  uint32_t stamp = kSubfileStamp;
  Container* container = nullptr;
  int32_t headerOffset = -1;  // -1 while new
  int32_t blockSize = 0;      // of the block in the container, 0 while new
  int32_t size = 0;
  int32_t position = 0;
  int flags = 0;
  uint8_t storedFlags = 0;
  std::unique_ptr<FileStorage> temp;  // contents while being written
  // The first bytes of a subfile of a read-only container, read with its header: most
  // subfiles are read from the start right after opening (a header, a small table). `head`
  // views them inside `headRead`, which holds the whole read, header first.
  std::unique_ptr<uint8_t[]> headRead;
  std::span<const uint8_t> head;
  std::string name;
  std::function<int()> progress;
  bool writeFailed = false;
};

bool ValidContainer(const Container* c);
bool ValidSubfile(const Subfile* s);

// Closes a subfile; a subfile being written is committed with its block aligned so that byte
// start + 9 + bias falls on a 2048-byte boundary when it was created with SF_ALIGNED.
uint16_t SubfileCloseWithBias(Subfile* subfile, int32_t bias);

// Storage helpers under the caller's lock: exact positioned reads/writes with FS_ codes.
uint16_t ReadAt(Storage& storage, int64_t offset, void* buffer, int32_t count);
uint16_t WriteAt(Storage& storage, int64_t offset, const void* buffer, int32_t count);
uint16_t WriteContainerHeader(Container* c, const ContainerHeader& header);

}  // namespace tb::fs

namespace tb::fs {
// Writes a subfile being written into its block and records it in the directory.
uint16_t CommitSubfile(Subfile* subfile, int32_t bias);
}  // namespace tb::fs

#include <new>

namespace tb::fs {
// Runs an entry point's body; an exception (allocation failure above all) becomes the
// failure value with FS_OUT_OF_MEMORY in the caller's slot instead of crossing the API.
template <typename R, typename F>
R Guard(R failure, F&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    SetFsError(FS_OUT_OF_MEMORY);
  } catch (...) {
    SetFsError(FS_INVALID);
  }
  return failure;
}
// The same for entry points that return their code.
template <typename F>
uint16_t GuardCode(F&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return SetFsError(FS_OUT_OF_MEMORY);
  } catch (...) {
    return SetFsError(FS_INVALID);
  }
}
}  // namespace tb::fs
