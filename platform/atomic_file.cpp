#include "platform/atomic_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

#include "platform/paths.h"

namespace tb::platform {

namespace {
std::atomic<SyncFunction> g_sync{&::fsync};

// A file system that cannot sync folders (EINVAL) keeps its entries some other way.
bool SyncFolder(const std::filesystem::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = g_sync.load()(fd) == 0 || errno == EINVAL;
  ::close(fd);
  return ok;
}

}  // namespace

SyncFunction SetSyncFunction(SyncFunction sync) { return g_sync.exchange(sync ? sync : &::fsync); }

AtomicFileWriter::~AtomicFileWriter() { discard(); }

bool AtomicFileWriter::begin(const std::filesystem::path& target) {
  namespace fs = std::filesystem;
  discard();
  // A symbolic link (an options file kept elsewhere, say) stays a link: the file it points to is
  // the one replaced.
  target_ = WriteTarget(target);
  // A file marked read-only is not to be replaced, as on the systems the files come from (the
  // rename below would otherwise succeed wherever the folder is writable).
  std::error_code sec;
  fs::file_status old = fs::status(target_, sec);
  bool replacing = !sec && fs::exists(old);
  if (replacing && (!fs::is_regular_file(old) || (old.permissions() & fs::perms::owner_write) == fs::perms::none))
    return false;
  std::string pattern = target_.string() + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = ::mkstemp(name.data());
  if (fd < 0) return false;
  file_ = ::fdopen(fd, "wb");
  if (!file_) {
    ::close(fd);
    ::unlink(name.data());
    return false;
  }
  temp_ = name.data();
  failed_ = false;
  // mkstemp creates the file readable by its owner only; a replaced file keeps its own
  // permissions, a new one gets those that the user's umask gives a new file.
  fs::perms perms = old.permissions();
  if (!replacing) {
    mode_t mask = ::umask(0);
    ::umask(mask);
    perms = fs::perms(0666 & ~mask);
  }
  std::error_code ec;
  fs::permissions(temp_, perms, ec);
  return true;
}

void AtomicFileWriter::write(std::string_view bytes) {
  if (!file_ || failed_ || bytes.empty()) return;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) failed_ = true;
}

bool AtomicFileWriter::commit() {
  if (!file_) return false;
  bool ok = !failed_ && std::fflush(file_) == 0 && g_sync.load()(::fileno(file_)) == 0;
  ok = (std::fclose(file_) == 0) && ok;
  file_ = nullptr;
  if (ok) {
    std::error_code ec;
    std::filesystem::rename(temp_, target_, ec);
    ok = !ec;
    // The rename is an entry of the folder: until the folder is on the disk too, a crash may
    // bring back the old file, or none.
    if (ok) ok = SyncFolder(target_.parent_path());
  }
  if (!ok) {
    std::error_code ec;
    std::filesystem::remove(temp_, ec);
  }
  temp_.clear();
  return ok;
}

void AtomicFileWriter::discard() {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!temp_.empty()) {
    std::error_code ec;
    std::filesystem::remove(temp_, ec);
    temp_.clear();
  }
}

}  // namespace tb::platform
