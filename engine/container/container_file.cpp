// The compound title file: reading.
//
// ContainerHeader, 16 bytes at offset 0:
//   0  u16  magic 0x5F3F
//   2  u8   version, 3
//   3  u8   flags (bits 2 and 3 are in-memory only and stored clear)
//   4  i32  offset of the directory's SubfileHeader (16 .. container size)
//   8  i32  first free block, -1 for none (else 16 .. container size)
//  12  i32  container size: logical end, next byte to allocate
//
// SubfileHeader, 9 bytes in front of every subfile's data (the directory's too):
//   0  i32  block size, these 9 bytes included (>= used size + 9)
//   4  i32  used size (the subfile's length)
//   8  u8   stored flags: bit 0 SUBFILE_READ_ONLY, bit 5 created aligned
//
// FreeBlockHeader, 8 bytes at the start of a free block: i32 block size, i32 next (-1 ends).
// The directory is a B-tree of format "z4": subfile name -> SubfileHeader offset.

#include <algorithm>
#include <cstring>

#include "common/byte_cursor.h"
#include "container/btree.h"
#include "container/btree_internal.h"
#include "container/container_internal.h"
#include "platform/paths.h"

namespace tb::fs {
namespace {

// Header and first bytes of a subfile in one read: at most one page of the usual file system.
constexpr int32_t kSubfileHeadBytes = 4096 - kSubfileHeaderSize;

// Makes sure the OS file is open (it is opened lazily and may have been closed after a failed
// seek). Caller holds the lock.
uint16_t EnsureOpen(Container* c) {
  if (c->storage->isOpen()) return FS_OK;
  return c->storage->open(c->writable);
}

bool ParseSubfileHeader(const uint8_t* raw, int32_t offset, int32_t container_size, int32_t* block_size,
                        int32_t* used, uint8_t* flags) {
  ByteCursor cur(raw, kSubfileHeaderSize);
  *block_size = cur.i32();
  *used = cur.i32();
  *flags = cur.u8();
  if (*used < 0) return false;
  if (int64_t(*block_size) < int64_t(*used) + kSubfileHeaderSize) return false;
  return int64_t(offset) + *block_size <= container_size;
}

Container* OpenWith(std::unique_ptr<Storage> storage, PathName path, int flags) {
  auto c = std::make_unique<Container>();
  c->storage = std::move(storage);
  c->path = std::move(path);
  c->writable = !(flags & CONTAINER_READ_ONLY);
  uint16_t err = c->storage->open(c->writable);
  if (err) {
    SetFsError(err);
    return nullptr;
  }
  uint8_t raw[kContainerHeaderSize];
  if (!c->storage->seek(kContainerHeaderSize) || !c->storage->seek(0) ||
      c->storage->read(raw, kContainerHeaderSize) != kContainerHeaderSize) {
    SetFsError(FS_INVALID);
    return nullptr;
  }
  ByteCursor cur(raw, sizeof raw);
  ContainerHeader& h = c->header;
  h.magic = cur.u16();
  h.version = cur.u8();
  // Bit 1 says how this open sees the file, not how some earlier writer did: a stored bit 1
  // must not make a read-write open refuse every subfile.
  h.flags = uint8_t((cur.u8() & ~(CF_READ_ONLY | CF_DIRECTORY_OPEN | CF_HEADER_CHANGED)));
  h.directory = cur.i32();
  h.freeHead = cur.i32();
  h.size = cur.i32();
  if (!c->writable) h.flags |= CF_READ_ONLY;
  bool free_ok = h.freeHead == -1 || (h.freeHead >= kContainerHeaderSize && h.freeHead <= h.size);
  if (h.magic != kContainerMagic || h.directory < kContainerHeaderSize || h.directory > h.size || !free_ok) {
    SetFsError(FS_INVALID);
    return nullptr;
  }
  if (h.version != kContainerVersion) {
    SetFsError(FS_BAD_VERSION);
    return nullptr;
  }
  Container* raw_c = c.release();
  raw_c->directory = BtOpen(raw_c, {}, (flags & CONTAINER_READ_ONLY) | SF_DIRECTORY);
  if (!raw_c->directory) {
    uint16_t code = GetFsError();
    raw_c->storage->close();
    raw_c->stamp = kDeadStamp;
    delete raw_c;
    SetFsError(code ? code : FS_INVALID);
    return nullptr;
  }
  SetFsError(FS_OK);
  return raw_c;
}

}  // namespace

bool ValidContainer(const Container* c) { return c && c->stamp == kContainerStamp; }
bool ValidSubfile(const Subfile* s) { return s && s->stamp == kSubfileStamp; }

uint16_t ReadAt(Storage& storage, int64_t offset, void* buffer, int32_t count) {
  if (!storage.seek(offset)) return storage.lastError() ? storage.lastError() : FS_SEEK_FAILED;
  int32_t n = storage.read(buffer, count);
  if (n < 0) return FS_READ_FAILED;
  return n == count ? FS_OK : FS_INVALID;
}

uint16_t WriteAt(Storage& storage, int64_t offset, const void* buffer, int32_t count) {
  if (!storage.seek(offset)) return storage.lastError() ? storage.lastError() : FS_SEEK_FAILED;
  int32_t n = storage.write(buffer, count);
  if (n == count) return FS_OK;
  return n < 0 && storage.lastError() ? storage.lastError() : FS_DISK_FULL;
}

uint16_t WriteContainerHeader(Container* c, const ContainerHeader& h) {
  uint8_t raw[kContainerHeaderSize];
  raw[0] = uint8_t(h.magic);
  raw[1] = uint8_t(h.magic >> 8);
  raw[2] = h.version;
  raw[3] = uint8_t(h.flags & ~(CF_DIRECTORY_OPEN | CF_HEADER_CHANGED | CF_READ_ONLY));
  for (int i = 0; i < 4; ++i) {
    raw[4 + i] = uint8_t(uint32_t(h.directory) >> (8 * i));
    raw[8 + i] = uint8_t(uint32_t(h.freeHead) >> (8 * i));
    raw[12 + i] = uint8_t(uint32_t(h.size) >> (8 * i));
  }
  return WriteAt(*c->storage, 0, raw, kContainerHeaderSize);
}

static Container* ContainerOpenImpl(std::string_view path, int flags) {
  if (path.empty()) {
    SetFsError(FS_BAD_ARGUMENT);
    return nullptr;
  }
  auto resolved = platform::ResolvePath(path);
  std::string real = resolved ? resolved->string() : platform::FullPath(path).string();
  PathName name{real, platform::AsciiUpper(real)};
  return OpenWith(std::make_unique<FileStorage>(real), std::move(name), flags);
}

static Container* ContainerOpenStorageImpl(std::unique_ptr<Storage> storage, int flags) {
  if (!storage) {
    SetFsError(FS_BAD_ARGUMENT);
    return nullptr;
  }
  return OpenWith(std::move(storage), PathName{"<memory>", "<MEMORY>"}, flags);
}

static uint16_t ContainerCloseImpl(Container* c) {
  if (!ValidContainer(c)) return SetFsError(FS_BAD_ARGUMENT);
  uint16_t err = FS_OK;
  {
    std::lock_guard lock(c->mutex);
    if (c->directory) err = BtClose(c->directory);
    c->directory = nullptr;
    if (c->writable) {
      if (err) {
        // A half-written container must not open again: spoil its magic.
        ContainerHeader spoiled = c->header;
        spoiled.magic = 0;
        if (EnsureOpen(c) == FS_OK) WriteContainerHeader(c, spoiled);
      } else if (c->header.flags & CF_HEADER_CHANGED) {
        err = EnsureOpen(c);
        if (!err) err = WriteContainerHeader(c, c->header);
        if (!err && !c->storage->truncate(c->header.size)) err = FS_INVALID;
      }
    }
    uint16_t close_err = c->storage->close();
    if (!err) err = close_err;
  }
  c->stamp = kDeadStamp;
  delete c;
  return SetFsError(err);
}

static Subfile* SubfileOpenImpl(Container* c, std::string_view name, int flags, int32_t headBytes) {
  if (!ValidContainer(c)) {
    SetFsError(FS_BAD_ARGUMENT);
    return nullptr;
  }
  std::lock_guard lock(c->mutex);
  if ((c->header.flags & CF_READ_ONLY) && !(flags & SF_READ_ONLY)) {
    SetFsError(FS_NO_PERMISSION);
    return nullptr;
  }
  if (uint16_t err = EnsureOpen(c)) {
    SetFsError(err);
    return nullptr;
  }
  int32_t offset;
  bool directory = flags & SF_DIRECTORY;
  if (directory) {
    if (c->header.flags & CF_DIRECTORY_OPEN) {
      SetFsError(FS_BAD_ARGUMENT);
      return nullptr;
    }
    offset = c->header.directory;
  } else {
    if (!c->directory) {
      SetFsError(FS_INVALID);
      return nullptr;
    }
    std::vector<uint8_t>& record = c->directoryRecord;
    BtPosition pos;
    uint16_t err = BtLookup(c->directory, name, &pos, &record, 0);
    if (err) {
      SetFsError(err);
      return nullptr;
    }
    if (record.size() < 4) {
      SetFsError(FS_INVALID);
      return nullptr;
    }
    ByteCursor rc(record);
    offset = rc.i32();
  }
  if (offset < kContainerHeaderSize || offset > c->header.size) {
    SetFsError(FS_INVALID);
    return nullptr;
  }
  // Every read is a system call, so the start of a read-only title's subfile comes with its
  // header; a file shorter than its header says gets the header alone, as before. The
  // directory too: a small one comes whole, so no name looked up later reads the file.
  // The bytes are not cleared first: the read fills them, or fails.
  const int64_t left = int64_t(c->header.size) - offset;
  const bool withHead = !c->writable && (flags & SF_READ_ONLY) && left > kSubfileHeaderSize && headBytes > 0;
  const int32_t wanted = kSubfileHeaderSize + std::min(headBytes, kSubfileHeadBytes);
  int32_t read = withHead ? int32_t(std::min<int64_t>(wanted, left)) : kSubfileHeaderSize;
  auto raw = std::make_unique_for_overwrite<uint8_t[]>(size_t(read));
  uint16_t err = FS_INVALID;
  if (withHead) err = ReadAt(*c->storage, offset, raw.get(), read);
  if (err) {
    read = kSubfileHeaderSize;
    err = ReadAt(*c->storage, offset, raw.get(), kSubfileHeaderSize);
  }
  int32_t block_size, used;
  uint8_t stored;
  if (err || !ParseSubfileHeader(raw.get(), offset, c->header.size, &block_size, &used, &stored)) {
    SetFsError(err == FS_OK || err == FS_SEEK_FAILED ? FS_INVALID : err);
    return nullptr;
  }
  if ((stored & SUBFILE_READ_ONLY) && !(flags & SF_READ_ONLY)) {
    SetFsError(FS_NO_PERMISSION);
    return nullptr;
  }
  auto s = std::make_unique<Subfile>();
  s->container = c;
  s->headerOffset = offset;
  s->blockSize = block_size;
  s->size = used;
  s->storedFlags = stored;
  s->flags = flags & ~(SF_TEMPORARY | SF_NEW);
  s->name = std::string(name);
  s->head = std::span<const uint8_t>(raw.get() + kSubfileHeaderSize,
                                     std::min<size_t>(size_t(used), size_t(read - kSubfileHeaderSize)));
  s->headRead = std::move(raw);
  if (directory) c->header.flags |= CF_DIRECTORY_OPEN;
  SetFsError(FS_OK);
  return s.release();
}

static int32_t SubfileReadImpl(Subfile* s, void* buffer, int32_t count) {
  if (!ValidSubfile(s) || (!buffer && count > 0) || count < 0) {
    SetFsError(FS_BAD_ARGUMENT);
    return -1;
  }
  if (int64_t(s->position) + count > s->size) count = s->size - s->position;
  if (count <= 0) {
    SetFsError(FS_OK);
    return 0;
  }
  if (size_t(s->position) + size_t(count) <= s->head.size()) {
    std::memcpy(buffer, s->head.data() + s->position, size_t(count));
    s->position += count;
    SetFsError(FS_OK);
    return count;
  }
  Container* c = s->container;
  std::lock_guard lock(c->mutex);
  bool temporary = s->flags & SF_TEMPORARY;
  Storage* storage = temporary ? static_cast<Storage*>(s->temp.get()) : c->storage.get();
  if (!temporary) {
    if (uint16_t err = EnsureOpen(c)) {
      SetFsError(err);
      return -1;
    }
  }
  int64_t at = int64_t(temporary ? 0 : s->headerOffset) + s->position + kSubfileHeaderSize;
  if (!storage->seek(at)) {
    // The medium may have been away for a moment: reopen once and try again.
    if (temporary || (c->storage->close(), c->storage->open(c->writable)) != FS_OK || !storage->seek(at)) {
      uint16_t os = storage->lastError();
      SetFsError(os && os != FS_SEEK_FAILED ? os : FS_INVALID);
      return -1;
    }
  }
  auto* out = static_cast<uint8_t*>(buffer);
  int32_t done = 0;
  while (done < count) {
    int32_t piece = std::min(kSubfileReadPiece, count - done);
    int32_t n = storage->read(out + done, piece);
    if (n < 0) {
      if (done == 0) {
        SetFsError(FS_READ_FAILED);
        return -1;
      }
      break;
    }
    done += n;
    if (n < piece) break;
  }
  s->position += done;
  SetFsError(FS_OK);
  return done;
}

int32_t SubfileSeek(Subfile* s, int32_t offset, int origin) {
  if (!ValidSubfile(s)) {
    SetFsError(FS_BAD_ARGUMENT);
    return -1;
  }
  int64_t base;
  switch (origin) {
    case 0: base = 0; break;
    case 1: base = s->position; break;
    case 2: base = s->size; break;
    default:
      SetFsError(FS_BAD_ARGUMENT);
      return -1;
  }
  int64_t target = base + offset;
  if (target < 0 || target > INT32_MAX) {
    SetFsError(FS_INVALID);
    return -1;
  }
  s->position = int32_t(target);
  SetFsError(FS_OK);
  return s->position;
}

int32_t SubfileTell(Subfile* s) {
  if (!ValidSubfile(s)) {
    SetFsError(FS_BAD_ARGUMENT);
    return -1;
  }
  SetFsError(FS_OK);
  return s->position;
}

int32_t SubfileSize(Subfile* s) {
  if (!ValidSubfile(s)) {
    SetFsError(FS_BAD_ARGUMENT);
    return -1;
  }
  SetFsError(FS_OK);
  return s->size;
}

bool SubfileAtEnd(Subfile* s) {
  if (!ValidSubfile(s)) {
    SetFsError(FS_BAD_ARGUMENT);
    return false;
  }
  SetFsError(FS_OK);
  return s->position == s->size;
}

int32_t SubfileHeaderOffset(Subfile* s) {
  if (!ValidSubfile(s)) {
    SetFsError(FS_BAD_ARGUMENT);
    return -1;
  }
  SetFsError(FS_OK);
  return (s->flags & SF_NEW) ? -1 : s->headerOffset;
}

static bool SubfileExistsImpl(Container* c, std::string_view name) {
  if (!ValidContainer(c)) {
    SetFsError(FS_BAD_ARGUMENT);
    return false;
  }
  std::lock_guard lock(c->mutex);
  if (!c->directory) {
    SetFsError(FS_INVALID);
    return false;
  }
  BtPosition pos;
  uint16_t err = BtLookup(c->directory, name, &pos, nullptr, 0);
  SetFsError(err);
  return err == FS_OK;
}

static bool ContainerListSubfilesImpl(Container* c, std::vector<std::string>* names) {
  if (!ValidContainer(c) || !names) {
    SetFsError(FS_BAD_ARGUMENT);
    return false;
  }
  std::lock_guard lock(c->mutex);
  names->clear();
  if (!c->directory) {
    SetFsError(FS_INVALID);
    return false;
  }
  std::string key;
  BtPosition pos;
  uint16_t err = BtFirst(c->directory, &key, nullptr, &pos);
  if (err == FS_NOT_FOUND) {
    SetFsError(FS_OK);
    return true;
  }
  int32_t count = 0;
  BtGetInfo(c->directory, nullptr, &count, nullptr);
  // The stored count may claim billions; the walk never needs more than the pages hold.
  const int64_t most = std::min<int64_t>(count, EntryCapacity(*c->directory));
  while (err == FS_OK) {
    names->push_back(key);
    if (int64_t(names->size()) >= most) break;
    int32_t moved = 0;
    err = BtMove(c->directory, pos, 1, &moved, &pos);
    if (err == FS_NOT_FOUND) break;
    if (err == FS_OK) err = BtReadAt(c->directory, pos, &key, SIZE_MAX, nullptr);
  }
  if (err != FS_OK && err != FS_NOT_FOUND) {
    SetFsError(err);
    return false;
  }
  SetFsError(FS_OK);
  return true;
}

uint16_t SubfileClose(Subfile* s) { return SubfileCloseWithBias(s, 0); }

static uint16_t SubfileCloseWithBiasImpl(Subfile* s, int32_t bias) {
  if (!ValidSubfile(s)) return SetFsError(FS_BAD_ARGUMENT);
  uint16_t err = FS_OK;
  if (s->flags & SF_TEMPORARY) err = CommitSubfile(s, bias);
  Container* c = s->container;
  if (s->flags & SF_DIRECTORY) {
    std::lock_guard lock(c->mutex);
    c->header.flags &= uint8_t(~CF_DIRECTORY_OPEN);
  }
  if (s->temp) s->temp->remove();
  s->stamp = kDeadStamp;
  delete s;
  return SetFsError(err);
}

static bool SubfileReadAllImpl(Container* c, std::string_view name, std::string& out, int32_t limit) {
  out.clear();
  Subfile* s = SubfileOpen(c, name, SF_READ_ONLY);
  if (!s) return false;
  int32_t size = s->size;
  uint16_t err = size > limit ? FS_INVALID : FS_OK;
  // Grow as bytes arrive rather than trusting the stored size for the allocation.
  constexpr int32_t kChunk = 1 << 20;
  while (!err && int32_t(out.size()) < size) {
    size_t at = out.size();
    int32_t want = std::min(kChunk, size - int32_t(at));
    out.resize(at + size_t(want));
    int32_t n = SubfileRead(s, out.data() + at, want);
    if (n != want) err = n < 0 ? GetFsError() : FS_INVALID;
  }
  SubfileClose(s);
  if (err) out.clear();
  SetFsError(err);
  return err == FS_OK;
}

// Public entry points: no exception leaves the container layer.
Container* ContainerOpen(std::string_view path, int flags) {
  return Guard<Container*>(nullptr, [&] { return ContainerOpenImpl(path, flags); });
}

Container* ContainerOpenStorage(std::unique_ptr<Storage> storage, int flags) {
  return Guard<Container*>(nullptr, [&] { return ContainerOpenStorageImpl(std::move(storage), flags); });
}

uint16_t ContainerClose(Container* c) {
  return GuardCode([&] { return ContainerCloseImpl(c); });
}

Subfile* SubfileOpen(Container* c, std::string_view name, int flags) {
  return Guard<Subfile*>(nullptr, [&] { return SubfileOpenImpl(c, name, flags, kSubfileHeadBytes); });
}

Subfile* SubfileOpenWithHead(Container* c, std::string_view name, int flags, int32_t headBytes) {
  return Guard<Subfile*>(nullptr, [&] { return SubfileOpenImpl(c, name, flags, headBytes); });
}

int32_t SubfileRead(Subfile* s, void* buffer, int32_t count) {
  return Guard<int32_t>(-1, [&] { return SubfileReadImpl(s, buffer, count); });
}

bool SubfileExists(Container* c, std::string_view name) {
  return Guard<bool>(false, [&] { return SubfileExistsImpl(c, name); });
}

bool ContainerListSubfiles(Container* c, std::vector<std::string>* names) {
  return Guard<bool>(false, [&] { return ContainerListSubfilesImpl(c, names); });
}

uint16_t SubfileCloseWithBias(Subfile* s, int32_t bias) {
  return GuardCode([&] { return SubfileCloseWithBiasImpl(s, bias); });
}

bool SubfileReadAll(Container* c, std::string_view name, std::string& out, int32_t limit) {
  return Guard<bool>(false, [&] { return SubfileReadAllImpl(c, name, out, limit); });
}

}  // namespace tb::fs
