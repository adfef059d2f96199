#pragma once
// Replacing a file without ever leaving it half written.
//
// The new contents go to a temporary file in the same folder; Commit() flushes it to the disk,
// renames it over the target and syncs the folder, so a reader (or a crash) sees either the old
// file or the new one. When anything before the rename fails, the temporary file is removed and
// the target stays as it was. A target that is a symbolic link is written through: the file it
// points to is replaced and the link stays.

#include <cstdio>
#include <filesystem>
#include <string_view>

namespace tb::platform {

// Every fsync the writer makes goes through this function, so that tests can see what is synced
// and when. Returns the one it replaces.
using SyncFunction = int (*)(int fd);
SyncFunction SetSyncFunction(SyncFunction sync);

class AtomicFileWriter {
 public:
  AtomicFileWriter() = default;
  ~AtomicFileWriter();  // an uncommitted file is discarded
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  // Creates the temporary file beside `target`. False when that is impossible (no such folder,
  // no permission, a target that is read-only or not a file); nothing is created then.
  bool begin(const std::filesystem::path& target);
  bool is_open() const { return file_ != nullptr; }
  // Buffered; a failure is remembered and reported by commit().
  void write(std::string_view bytes);
  // Flushes, syncs, renames over the target and syncs its folder. False on any failure: the
  // target is then untouched, unless only the last sync failed (it then holds the new contents,
  // perhaps not yet safely on the disk).
  bool commit();
  // Drops the temporary file.
  void discard();

 private:
  std::FILE* file_ = nullptr;
  std::filesystem::path target_;
  std::filesystem::path temp_;
  bool failed_ = false;
};

}  // namespace tb::platform
