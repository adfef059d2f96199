#pragma once
// Replacing a file without ever leaving it half written.
//
// The new contents go to a temporary file in the same folder; Commit() flushes it to the disk
// and renames it over the target, so a reader (or a crash) sees either the old file or the new
// one. When anything fails, the temporary file is removed and the target stays as it was.

#include <cstdio>
#include <filesystem>
#include <string_view>

namespace tb::platform {

class AtomicFileWriter {
 public:
  AtomicFileWriter() = default;
  ~AtomicFileWriter();  // an uncommitted file is discarded
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  // Creates the temporary file beside `target`. False when that is impossible (no such folder,
  // no permission, a target that is read-only or not a file); nothing is created then.
  bool Begin(const std::filesystem::path& target);
  bool is_open() const { return file_ != nullptr; }
  // Buffered; a failure is remembered and reported by Commit().
  void Write(std::string_view bytes);
  // Flushes, syncs and renames over the target. False (and the target untouched) on any failure.
  bool Commit();
  // Drops the temporary file.
  void Discard();

 private:
  std::FILE* file_ = nullptr;
  std::filesystem::path target_;
  std::filesystem::path temp_;
  bool failed_ = false;
};

}  // namespace tb::platform
