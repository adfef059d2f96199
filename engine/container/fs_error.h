#pragma once
// Container-layer error codes and the per-thread last-error slot.

#include <cstdint>

namespace tb::fs {

enum FsError : uint16_t {
  FS_OK = 0,
  FS_FAILURE = 1,
  FS_EXISTS = 2,
  FS_NOT_FOUND = 3,
  FS_INVALID = 4,
  FS_BAD_HANDLE = 5,
  FS_BAD_ARGUMENT = 6,
  FS_UNSUPPORTED = 7,
  FS_OUT_OF_MEMORY = 8,
  FS_NO_PERMISSION = 9,
  FS_BAD_VERSION = 10,
  FS_DISK_FULL = 11,
  FS_CANCELLED = 18,
  FS_CANT_CREATE = 20,
  FS_SEEK_FAILED = 21,
  FS_READ_FAILED = 23,
  FS_BAD_POSITION = 24,
  FS_DELETE_FAILED = 25,
  FS_TELL_FAILED = 26,
  FS_CLOSE_FAILED = 28,
};

// The calling thread's last container error (FS_OK before any).
uint16_t GetFsError();
// Stores code, module and line for the calling thread; returns code.
uint16_t SetFsError(uint16_t code, const char* module, int line);
#define TB_SET_FS_ERROR(code) ::tb::fs::SetFsError((code), __FILE__, __LINE__)

}  // namespace tb::fs
