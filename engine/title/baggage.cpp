/*
 * Reads files that belong to a title, either subfiles inside its container or ordinary files on
 * disk, through one handle that hides which of the two it is. The kind is fixed at opening, and
 * reading, seeking and sizing branch on it; the whole-range read is built from those same calls. A
 * background read owns such a handle, fetches its first bytes at once and leaves the rest to a
 * thread that starts paused and has to be resumed. That thread and its callers share counters and
 * a mutex, and closing the read ends the thread. Errors go to an optional code, set to 0 on
 * success.
 */
#include "tomebox/baggage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "container/container_file.h"
#include "platform/paths.h"
#include "title/title_state.h"

namespace tb {

namespace {

constexpr size_t kMaxBaggageName = 258;

void Set(uint16_t* error, uint16_t code) {
  if (error) *error = code;
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

struct BaggageFile {
  BaggageFile() = default;
  BaggageFile(const BaggageFile&) = delete;
  BaggageFile& operator=(const BaggageFile&) = delete;
  ~BaggageFile() {
    // Members are destroyed only after this body, so the subfile is closed by hand first, while
    // the title reference still keeps its container open.
    subfile.reset();
    if (title) TitleClose(title);
  }

  fs::SubfilePtr subfile;                      // in-title
  std::unique_ptr<std::FILE, FileCloser> disk;  // on disk
  // In-title: a reference of the file's own, so that closing the title first (or from
  // another thread) leaves its container open under the file.
  Title* title = nullptr;
  bool inTitle = false;
};

namespace {

// Opens a file on disk for reading, refusing anything but a regular file: opening a FIFO
// would block until some writer came, and a folder reads nothing.
std::FILE* OpenRegularFile(const char* path) {
  // O_NONBLOCK makes the open of a FIFO return at once. It is taken off again below, so that later
  // reads block as usual.
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return nullptr;
  struct stat st {};
  const int flags = ::fcntl(fd, F_GETFL);
  // The check is made on the descriptor, not the path, so the file checked is the file that will
  // be read.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return nullptr;
  }
  std::FILE* f = ::fdopen(fd, "rb");
  // On success the stream owns the descriptor and fclose closes it; only a failed fdopen leaves it
  // to be closed here.
  if (!f) ::close(fd);
  return f;
}

}  // namespace

// Returns a handle to be released with BaggageClose, or null with the code in `error`. `title` is
// checked only for in-title files. Until the final release() the handle is held by a unique_ptr,
// so each early return also gives back the title reference.
BaggageFile* BaggageOpen(Title* title, std::string_view name, bool inTitle, uint16_t* error) {
  if (name.empty() || (inTitle && !CheckTitle(title))) {
    Set(error, TITLE_ERR_BAD_ARGUMENT);
    return nullptr;
  }
  try {
    auto file = std::make_unique<BaggageFile>();
    file->inTitle = inTitle;
    if (inTitle) {
      file->title = RetainTitle(title);
      if (!file->title) {
        Set(error, TITLE_ERR_BAD_ARGUMENT);
        return nullptr;
      }
      // Only in-title names are cut, to 258 bytes; a disk path is resolved at full length.
      const std::string_view cut = name.substr(0, std::min(name.size(), kMaxBaggageName));
      fs::Container* c = title->container.get();
      file->subfile.reset(fs::SubfileOpen(c, cut, fs::SF_READ_ONLY));
      // Discs carry upper-case names that titles name in lower case.
      if (!file->subfile) file->subfile.reset(fs::SubfileOpen(c, platform::AsciiUpper(cut), fs::SF_READ_ONLY));
      if (!file->subfile) {
        Set(error, TITLE_ERR_BAGGAGE_NOT_FOUND);
        return nullptr;
      }
    } else {
      auto path = platform::ResolvePath(name);
      if (path) file->disk.reset(OpenRegularFile(path->c_str()));
      if (!file->disk) {
        Set(error, TITLE_ERR_BAGGAGE_NOT_FOUND);
        return nullptr;
      }
    }
    Set(error, 0);
    return file.release();
  } catch (const std::bad_alloc&) {
    Set(error, TITLE_ERR_OUT_OF_MEMORY);
    return nullptr;
  }
}

// Returns the bytes read, which may be fewer than `count` at the end of the file, or -1 on
// failure. A null buffer is accepted only with a count of 0.
int32_t BaggageRead(BaggageFile* file, void* buffer, int32_t count, uint16_t* error) {
  if (!file || count < 0 || (!buffer && count > 0)) {
    Set(error, TITLE_ERR_BAD_ARGUMENT);
    return -1;
  }
  if (file->inTitle) {
    const int32_t n = fs::SubfileRead(file->subfile.get(), buffer, count);
    Set(error, n < 0 ? fs::GetFsError() : 0);
    return n;
  }
  const size_t n = std::fread(buffer, 1, size_t(count), file->disk.get());
  // fread gives a short count both at the end of the file and on an error; ferror tells them
  // apart, and the end of the file is no failure.
  if (n < size_t(count) && std::ferror(file->disk.get())) {
    Set(error, fs::FS_READ_FAILED);
    return -1;
  }
  Set(error, 0);
  return int32_t(n);
}

// Origins 0, 1 and 2 count from the start, the current position and the end. Returns the new
// position from the start of the file, or -1.
int32_t BaggageSeek(BaggageFile* file, int32_t offset, int origin, uint16_t* error) {
  if (!file || origin < 0 || origin > 2) {
    Set(error, TITLE_ERR_BAD_ARGUMENT);
    return -1;
  }
  if (file->inTitle) {
    const int32_t pos = fs::SubfileSeek(file->subfile.get(), offset, origin);
    Set(error, pos < 0 ? fs::GetFsError() : 0);
    return pos;
  }
  static constexpr int kOrigins[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  if (std::fseek(file->disk.get(), offset, kOrigins[origin]) != 0) {
    Set(error, fs::FS_SEEK_FAILED);
    return -1;
  }
  const long pos = std::ftell(file->disk.get());
  // long may be wider than 32 bits, so a position that the int32_t result cannot hold is reported
  // as a failure.
  if (pos < 0 || pos > INT32_MAX) {
    Set(error, fs::FS_TELL_FAILED);
    return -1;
  }
  Set(error, 0);
  return int32_t(pos);
}

int32_t BaggageSize(BaggageFile* file, uint16_t* error) {
  if (!file) {
    Set(error, TITLE_ERR_BAD_ARGUMENT);
    return -1;
  }
  if (file->inTitle) {
    const int32_t size = fs::SubfileSize(file->subfile.get());
    Set(error, size < 0 ? fs::GetFsError() : 0);
    return size;
  }
  // The size of a disk file is found by seeking to its end; the old position is noted first and
  // restored afterwards, so a size query between two reads does not move them.
  std::FILE* f = file->disk.get();
  const long here = std::ftell(f);
  if (here < 0 || std::fseek(f, 0, SEEK_END) != 0) {
    Set(error, fs::FS_SEEK_FAILED);
    return -1;
  }
  const long size = std::ftell(f);
  std::fseek(f, here, SEEK_SET);
  if (size < 0 || size > INT32_MAX) {
    Set(error, fs::FS_TELL_FAILED);
    return -1;
  }
  Set(error, 0);
  return int32_t(size);
}

void BaggageClose(BaggageFile* file, uint16_t* error) {
  if (!file) {
    Set(error, TITLE_ERR_BAD_ARGUMENT);
    return;
  }
  delete file;
  Set(error, 0);
}

namespace {

struct BaggageCloser {
  void operator()(BaggageFile* f) const { BaggageClose(f, nullptr); }
};
using BaggagePtr = std::unique_ptr<BaggageFile, BaggageCloser>;

// Opens the file and finds how much to read from `start`; -1 length on failure.
BaggagePtr OpenRange(Title* title, std::string_view name, bool inTitle, int32_t start, int32_t* length,
                     uint16_t* error) {
  BaggagePtr file(BaggageOpen(title, name, inTitle, error));
  if (!file) return nullptr;
  const int32_t size = BaggageSize(file.get(), error);
  if (size < 0) return nullptr;
  // A start equal to the size is allowed and leaves nothing to read.
  if (start < 0 || start > size || *length < 0) {
    Set(error, TITLE_ERR_BAD_ARGUMENT);
    return nullptr;
  }
  // A length of 0 asks for the rest of the file: with size 100 and start 30 it becomes 70. A
  // length given by the caller is not cut to the file's end, so the read itself may come up short.
  if (*length == 0) *length = size - start;
  if (BaggageSeek(file.get(), start, 0, error) < 0) return nullptr;
  return file;
}

}  // namespace

std::optional<std::vector<uint8_t>> BaggageReadAll(Title* title, std::string_view name, bool inTitle, int32_t start,
                                                   int32_t length, int32_t* bytesRead, uint16_t* error) {
  if (bytesRead) *bytesRead = 0;
  BaggagePtr file = OpenRange(title, name, inTitle, start, &length, error);
  if (!file) return std::nullopt;
  try {
    // The block keeps the requested length even when the file ends early. With length 50 and 20
    // bytes left, bytesRead is 20 and the last 30 bytes stay zero.
    std::vector<uint8_t> block(static_cast<size_t>(length));
    const int32_t n = BaggageRead(file.get(), block.data(), length, error);
    if (n < 0) return std::nullopt;
    if (bytesRead) *bytesRead = n;
    return block;
  } catch (const std::bad_alloc&) {
    Set(error, TITLE_ERR_OUT_OF_MEMORY);
    return std::nullopt;
  }
}

// The state a background read shares with its thread. `running` and the pause state change
// under `mutex`; the thread waits on `wake` while paused.
struct AsyncRead {
  AsyncReadCallback callback;
  intptr_t value = 0;
  std::atomic<int32_t> bytesRead{0};
  std::atomic<int32_t> total{0};
  int32_t chunk = kAsyncDefaultChunk;
  // Sized once before the thread starts and not resized after, so pointers into it hold until the
  // read is freed.
  std::vector<uint8_t> destination;
  BaggagePtr file;
  std::atomic<uint16_t> error{0};
  std::mutex mutex;
  std::condition_variable wake;
  bool running = false;
  bool suspended = true;
  bool stop = false;
  bool freeOnExit = false;  // closed from its own callback: the thread frees the read as it ends
  std::thread thread;

  // The thread's loop: waits while paused, reads one chunk, publishes the new count, then calls
  // back. It ends on stop, on an error or when `total` is reached. The mutex is not held while
  // reading or calling back, so the callback may itself ask for status, pause or close.
  void run() {
    for (;;) {
      {
        std::unique_lock lock(mutex);
        wake.wait(lock, [this] { return !suspended || stop; });
        if (stop) break;
      }
      const int32_t done = bytesRead.load();
      if (done >= total) break;
      // The last chunk is cut to what remains: with total 100, chunk 40 and 80 done, 20 bytes are
      // read.
      const int32_t want = std::min(chunk, total.load() - done);
      uint16_t err = 0;
      const int32_t n = BaggageRead(file.get(), destination.data() + done, want, &err);
      if (n < 0) {
        error = err ? err : uint16_t(TITLE_ERR_READ_FAILED);
        break;
      }
      if (n == 0) {  // the file ended early: what was read is all there is
        total = done;
        break;
      }
      // The count is raised only after the bytes are in place, so whoever sees it may read that
      // much of the destination.
      bytesRead = done + n;
      if (callback) callback(value);
    }
    bool freeSelf = false;
    {
      // This lock must end before the read is freed, since the mutex is one of its members.
      std::lock_guard lock(mutex);
      running = false;
      freeSelf = freeOnExit;
    }
    if (freeSelf) {
      // Nobody else holds the read any more: its close returned inside the callback.
      thread.detach();
      // The detach has to come first, because destroying a std::thread that is still joinable
      // terminates the program.
      delete this;
    }
  }
};

// Returns a read to be freed with AsyncReadClose, or null with the code in `error`. The first
// `initialBytes` are read on the calling thread. As `suspended` starts true, no callback can come
// before the caller has the pointer and resumes the read.
AsyncRead* AsyncReadStart(Title* title, AsyncReadCallback callback, intptr_t value, int32_t initialBytes,
                          int32_t chunkSize, std::string_view name, bool inTitle, int32_t start, int32_t length,
                          uint16_t* error) {
  try {
    auto read = std::make_unique<AsyncRead>();
    read->file = OpenRange(title, name, inTitle, start, &length, error);
    if (!read->file) return nullptr;
    read->callback = std::move(callback);
    read->value = value;
    read->total = length;
    read->chunk = chunkSize > 0 ? chunkSize : kAsyncDefaultChunk;
    read->destination.resize(size_t(length));
    // Negative amounts become 0 and larger ones the whole length: 500 asked of a 200-byte range
    // reads 200 and needs no thread.
    const int32_t first = std::clamp(initialBytes, 0, length);
    const int32_t n = BaggageRead(read->file.get(), read->destination.data(), first, error);
    if (n < 0) return nullptr;
    read->bytesRead = n;
    if (n < first || n >= length) {
      // Everything there is has been read already: no thread.
      read->total = n < first ? n : length;
      read->file.reset();
      Set(error, 0);
      return read.release();
    }
    read->running = true;
    try {
      read->thread = std::thread(&AsyncRead::run, read.get());
    } catch (const std::system_error&) {
      Set(error, BAGGAGE_ERR_NO_THREAD);
      return nullptr;
    }
    Set(error, 0);
    return read.release();
  } catch (const std::bad_alloc&) {
    Set(error, TITLE_ERR_OUT_OF_MEMORY);
    return nullptr;
  }
}

// Each output may be null. Returns the error of the background part, 0 while there is none. The
// destination pointer is valid until the read is freed, but only its first `bytesRead` bytes are
// filled.
uint16_t AsyncReadStatus(AsyncRead* read, int32_t* bytesRead, int32_t* total, const uint8_t** destination) {
  if (!read) return TITLE_ERR_BAD_ARGUMENT;
  std::lock_guard lock(read->mutex);
  if (bytesRead) *bytesRead = read->bytesRead.load();
  if (total) *total = read->total.load();
  if (destination) *destination = read->destination.data();
  return read->error;
}

// Resumes when `resume` is true and pauses otherwise. A chunk already under way is finished first,
// and its callback still comes.
void AsyncReadPause(AsyncRead* read, bool resume) {
  if (!read) return;
  {
    std::lock_guard lock(read->mutex);
    read->suspended = !resume;
  }
  read->wake.notify_all();
}

// From another thread this waits for a chunk or callback in progress, then frees the read. From
// the callback it returns at once and the thread does the freeing. Either way the caller must not
// use the pointer again.
void AsyncReadClose(AsyncRead* read, uint16_t* error) {
  if (!read) {
    Set(error, TITLE_ERR_BAD_ARGUMENT);
    return;
  }
  {
    std::lock_guard lock(read->mutex);
    read->stop = true;
    if (read->thread.joinable() && read->thread.get_id() == std::this_thread::get_id()) {
      // Called from the read's own callback: the thread cannot wait for itself. It stops when
      // the callback returns and frees the read then.
      read->freeOnExit = true;
      Set(error, 0);
      return;
    }
  }
  // A paused thread sleeps on `wake`; without this call the join below would wait for ever.
  read->wake.notify_all();
  // Waiting for the thread means no callback comes after the close returns.
  if (read->thread.joinable()) read->thread.join();
  delete read;
  Set(error, 0);
}

}  // namespace tb
