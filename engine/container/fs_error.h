#pragma once
// Container-layer error codes and the per-thread last-error slot.

#include <cstdint>

#include "common/status.h"

namespace tb::fs {

// Plain constants rather than an enum, so that codes mix freely with uint16_t results.
using FsError = uint16_t;
constexpr uint16_t FS_OK = 0;
constexpr uint16_t FS_FAILURE = 1;
constexpr uint16_t FS_EXISTS = 2;
constexpr uint16_t FS_NOT_FOUND = 3;
constexpr uint16_t FS_INVALID = 4;
constexpr uint16_t FS_BAD_HANDLE = 5;
constexpr uint16_t FS_BAD_ARGUMENT = 6;
constexpr uint16_t FS_UNSUPPORTED = 7;
constexpr uint16_t FS_OUT_OF_MEMORY = 8;
constexpr uint16_t FS_NO_PERMISSION = 9;
constexpr uint16_t FS_BAD_VERSION = 10;
constexpr uint16_t FS_DISK_FULL = 11;
constexpr uint16_t FS_CANCELLED = 18;
constexpr uint16_t FS_CANT_CREATE = 20;
constexpr uint16_t FS_SEEK_FAILED = 21;
constexpr uint16_t FS_READ_FAILED = 23;
constexpr uint16_t FS_BAD_POSITION = 24;
constexpr uint16_t FS_DELETE_FAILED = 25;
constexpr uint16_t FS_TELL_FAILED = 26;
constexpr uint16_t FS_CLOSE_FAILED = 28;

// The calling thread's last container error (FS_OK before any).
uint16_t GetFsError();
// The same with the engine source that set it.
const Status& LastFsError();
// Stores the code and the place that raised it in the calling thread's slot; returns the code.
// Every container operation ends through here, with FS_OK on success.
uint16_t SetFsError(uint16_t code, RaisedAt raised = RaisedAt::here());
uint16_t SetFsError(const Status& status);

}  // namespace tb::fs
