// The compound title file: the write half (the builder and tests; the viewer never writes).
//
// A subfile being written lives in a temporary file (its 9-byte header first) until it is
// closed; then a block is found for it (first fit on the free list, else at the end of the
// container), the header and data are copied in and the directory records its offset.
// Free blocks are kept in ascending order, merged with their neighbours, and a block freed at
// the end shrinks the container instead. Aligned blocks start so that byte start + 9 + bias
// falls on a 2048-byte boundary (a full 2048 further when it already would).

#include <algorithm>
#include <cctype>
#include <cstring>
#include <random>

#include "common/byte_cursor.h"
#include "container/btree.h"
#include "container/container_internal.h"
#include "platform/paths.h"

namespace tb::fs {
namespace {

constexpr int32_t kCopyPiece = 1024;

// A subfile header and a free block both begin with such a pair, block size first; the second
// field is the used size in the one and the offset of the next free block in the other.
uint16_t ReadI32Pair(Container* c, int32_t at, int32_t* a, int32_t* b) {
  uint8_t raw[8];
  if (uint16_t err = ReadAt(*c->storage, at, raw, 8)) return err;
  ByteCursor cur(raw, 8);
  *a = cur.i32();
  *b = cur.i32();
  return FS_OK;
}

uint16_t WriteI32Pair(Container* c, int32_t at, int32_t a, int32_t b) {
  uint8_t raw[8];
  for (int i = 0; i < 4; ++i) {
    raw[i] = uint8_t(uint32_t(a) >> (8 * i));
    raw[4 + i] = uint8_t(uint32_t(b) >> (8 * i));
  }
  return WriteAt(*c->storage, at, raw, 8);
}

// The result runs from 1 to 2048 and is never 0. With start 16 and bias 38 the sum is 63, so the
// padding is 1985: the block begins at 2001, and 2001 + 9 + 38 = 2048.
int32_t AlignPadding(int64_t start, int32_t bias) {
  return kAlignment - int32_t((start + bias + kSubfileHeaderSize) % kAlignment);
}

// A free-list offset we may follow: inside the container and past the previous one (the list
// is ascending, which also keeps a damaged list from looping).
bool FreeLinkOk(const Container* c, int32_t at, int32_t prev) {
  // With a container size of 500 the last offset accepted is 492, which leaves room for the size
  // and link. The sum is 64-bit so that an offset near INT32_MAX cannot wrap.
  return at >= kContainerHeaderSize && int64_t(at) + kFreeBlockHeaderSize <= c->header.size && at > prev;
}

uint16_t WriteZeros(Container* c, int64_t at, int32_t count) {
  std::vector<uint8_t> zeros(size_t(std::max(count, 0)), 0);
  return count > 0 ? WriteAt(*c->storage, at, zeros.data(), count) : FS_OK;
}

// Finds a block of `need` bytes. Caller holds the lock.
uint16_t AllocateBlock(Container* c, int32_t need, bool aligned, int32_t bias, int32_t* offset, int32_t* block) {
  int32_t prev = -1, cur = c->header.freeHead;
  while (cur != -1) {
    if (!FreeLinkOk(c, cur, prev)) return FS_INVALID;
    int32_t size, next;
    if (uint16_t err = ReadI32Pair(c, cur, &size, &next)) return err;
    int32_t pad = aligned ? AlignPadding(cur, bias) : 0;
    // Padding counts against the block: with need 100 and padding 1985 a free block must hold at
    // least 2085 bytes. A block that fits is taken whole and not split, so *block can be larger
    // than `need`.
    if (int64_t(size) >= int64_t(need) + pad) {
      if (prev == -1) {
        c->header.freeHead = next;
      } else {
        int32_t prev_size, prev_next;
        if (uint16_t err = ReadI32Pair(c, prev, &prev_size, &prev_next)) return err;
        if (uint16_t err = WriteI32Pair(c, prev, prev_size, next)) return err;
      }
      if (uint16_t err = WriteZeros(c, cur, pad)) return err;
      *offset = cur + pad;
      *block = size - pad;
      c->header.flags |= CF_HEADER_CHANGED;
      return FS_OK;
    }
    prev = cur;
    cur = next;
  }
  int64_t start = c->header.size;
  int32_t pad = aligned ? AlignPadding(start, bias) : 0;
  if (start + pad + need > INT32_MAX) return FS_DISK_FULL;
  if (uint16_t err = WriteZeros(c, start, pad)) return err;
  *offset = int32_t(start + pad);
  *block = need;
  // The new size is recorded only after the padding is written, so a failed write leaves the
  // container's end where it was.
  c->header.size = int32_t(start + pad + need);
  c->header.flags |= CF_HEADER_CHANGED;
  return FS_OK;
}

// Returns a block to the free list. Caller holds the lock.
uint16_t FreeBlock(Container* c, int32_t offset, int32_t size) {
  c->header.flags |= CF_HEADER_CHANGED;
  // A block at the end does not join the list: only the recorded size drops, and the bytes in
  // storage are not cut here.
  if (int64_t(offset) + size == c->header.size) {
    c->header.size = offset;
    // The last free block may now end at the container's end too: absorb it.
    int32_t before = -1, last = -1, cur = c->header.freeHead, last_size = 0;
    while (cur != -1) {
      if (!FreeLinkOk(c, cur, last)) return FS_INVALID;
      int32_t sz, next;
      if (uint16_t err = ReadI32Pair(c, cur, &sz, &next)) return err;
      before = last;
      last = cur;
      last_size = sz;
      cur = next;
    }
    // Say the size was 500, the block from 400 to 500 is freed and the last free block covers 300
    // to 400: the size goes to 400 above and to 300 here. One step is enough, because free
    // neighbours are kept merged.
    if (last != -1 && int64_t(last) + last_size == c->header.size) {
      c->header.size = last;
      if (before == -1) {
        c->header.freeHead = -1;
      } else {
        int32_t sz, next;
        if (uint16_t err = ReadI32Pair(c, before, &sz, &next)) return err;
        if (uint16_t err = WriteI32Pair(c, before, sz, -1)) return err;
      }
    }
    return FS_OK;
  }
  int32_t prev = -1, prev_size = 0, next = c->header.freeHead;
  // Stops with `prev` as the last free block below `offset` and `next` as the first one at or
  // above it, either being -1 if there is none; linking between them keeps the list ascending.
  while (next != -1 && next < offset) {
    if (!FreeLinkOk(c, next, prev)) return FS_INVALID;
    int32_t sz, link;
    if (uint16_t err = ReadI32Pair(c, next, &sz, &link)) return err;
    prev = next;
    prev_size = sz;
    next = link;
  }
  if (next != -1 && !FreeLinkOk(c, next, prev)) return FS_INVALID;
  int32_t link = next;
  // The forward merge comes first so that the backward merge can take in all three. With free
  // blocks 60 to 100 and 150 to 180, freeing 100 to 150 gives size 80 here, and then the block at
  // 60 grows to 120.
  if (next != -1 && int64_t(offset) + size == next) {
    int32_t next_size, next_link;
    if (uint16_t err = ReadI32Pair(c, next, &next_size, &next_link)) return err;
    size += next_size;
    link = next_link;
  }
  if (prev != -1 && int64_t(prev) + prev_size == offset)
    return WriteI32Pair(c, prev, prev_size + size, link);
  // The freed block gets its size and link before anything points to it, so if this write fails
  // the old links are still in place.
  if (uint16_t err = WriteI32Pair(c, offset, size, link)) return err;
  if (prev == -1) {
    c->header.freeHead = offset;
    return FS_OK;
  }
  return WriteI32Pair(c, prev, prev_size, offset);
}

// Copies `count` bytes between storages in small pieces, asking `progress` before each.
uint16_t CopyBytes(Storage& from, int64_t from_at, Storage& to, int64_t to_at, int32_t count,
                   const std::function<int()>& progress) {
  uint8_t buffer[kCopyPiece];
  // A length of 2500 goes as 1024, 1024 and 452 bytes. An error or a non-zero progress() leaves
  // the earlier pieces in the destination, so the caller has to discard them.
  for (int32_t done = 0; done < count;) {
    if (progress && progress() != 0) return FS_CANCELLED;
    int32_t piece = std::min(kCopyPiece, count - done);
    if (uint16_t err = ReadAt(from, from_at + done, buffer, piece)) return err;
    if (uint16_t err = WriteAt(to, to_at + done, buffer, piece)) return err;
    done += piece;
  }
  return FS_OK;
}

// Keeps the first five letters and skips other characters: "a1-bcdefg" gives "abcde". A name
// without letters gets three random capitals, so the prefix is never empty.
std::string TempPrefix(std::string_view name) {
  std::string prefix;
  for (char ch : name) {
    if (std::isalpha(static_cast<unsigned char>(ch))) prefix += ch;
    if (prefix.size() == 5) break;
  }
  if (prefix.empty()) {
    std::random_device rd;
    for (int i = 0; i < 3; ++i) prefix += char('A' + rd() % 26);
  }
  return prefix;
}

// `block` counts the nine header bytes and `used` does not: 100 bytes of contents in a block of
// exact size give 109 and 100, each low byte first.
std::vector<uint8_t> SubfileHeaderBytes(int32_t block, int32_t used, uint8_t flags) {
  std::vector<uint8_t> raw(kSubfileHeaderSize);
  for (int i = 0; i < 4; ++i) {
    raw[size_t(i)] = uint8_t(uint32_t(block) >> (8 * i));
    raw[size_t(4 + i)] = uint8_t(uint32_t(used) >> (8 * i));
  }
  raw[8] = flags;
  return raw;
}

uint16_t StartTemporary(Subfile* s) {
  uint16_t err = FS_OK;
  s->temp = FileStorage::createTemporary(TempPrefix(s->name), &err);
  return s->temp ? FS_OK : (err ? err : FS_CANT_CREATE);
}

// This is the directory's record for a subfile. Offset 0x12345 becomes the bytes 45 23 01 00.
std::vector<uint8_t> OffsetRecord(int32_t offset) {
  return {uint8_t(offset), uint8_t(offset >> 8), uint8_t(offset >> 16), uint8_t(uint32_t(offset) >> 24)};
}

}  // namespace

static Container* ContainerCreateImpl(std::string_view path, uint16_t page_size) {
  if (path.empty()) {
    SetFsError(FS_BAD_ARGUMENT);
    return nullptr;
  }
  std::string real = platform::ResolveForCreate(path).string();
  auto storage = std::make_unique<FileStorage>(real);
  if (storage->create() != FS_OK) {
    SetFsError(FS_CANT_CREATE);
    return nullptr;
  }
  FileStorage* file = storage.get();
  auto c = std::make_unique<Container>();
  c->storage = std::move(storage);
  c->path = PathName{real, platform::AsciiUpper(real)};
  c->writable = true;
  c->header.flags = CF_HEADER_CHANGED;
  uint16_t err = WriteContainerHeader(c.get(), c->header);
  if (!err) {
    c->directory = BtCreate(c.get(), {}, BtCreateParams{"z4", page_size, SF_DIRECTORY});
    if (!c->directory) err = GetFsError() ? GetFsError() : FS_CANT_CREATE;
  }
  if (err) {
    // Deletes the file so that a failed creation does not leave a half-made container. `file` is
    // still valid, as `c` owns it until the return.
    file->remove();
    SetFsError(err);
    return nullptr;
  }
  SetFsError(FS_OK);
  return c.release();
}

static Subfile* SubfileCreateImpl(Container* c, std::string_view name, int flags) {
  if (!ValidContainer(c)) {
    SetFsError(FS_BAD_ARGUMENT);
    return nullptr;
  }
  std::lock_guard lock(c->mutex);
  if (!c->writable) {
    SetFsError(FS_NO_PERMISSION);
    return nullptr;
  }
  bool directory = flags & SF_DIRECTORY;
  if (directory && (c->header.flags & CF_DIRECTORY_OPEN)) {
    SetFsError(FS_BAD_ARGUMENT);
    return nullptr;
  }
  auto s = std::make_unique<Subfile>();
  s->container = c;
  s->name = std::string(name);
  // SF_READ_ONLY is dropped because SubfileWriteImpl refuses writes with it. SF_TEMPORARY says the
  // contents are already in `temp`, and SF_NEW tells CommitSubfile that this handle has no earlier
  // block to free.
  s->flags = (flags & ~SF_READ_ONLY) | SF_TEMPORARY | SF_NEW;
  s->storedFlags = uint8_t(flags & (SUBFILE_READ_ONLY | SF_ALIGNED));
  if (uint16_t err = StartTemporary(s.get())) {
    SetFsError(err);
    return nullptr;
  }
  // The block size is a placeholder: CommitSubfile chooses the block and writes this header again.
  // Until then the name is not entered in the directory.
  auto raw = SubfileHeaderBytes(kSubfileHeaderSize, 0, s->storedFlags);
  if (uint16_t err = WriteAt(*s->temp, 0, raw.data(), kSubfileHeaderSize)) {
    s->temp->remove();
    SetFsError(err);
    return nullptr;
  }
  if (directory) c->header.flags |= CF_DIRECTORY_OPEN;
  SetFsError(FS_OK);
  return s.release();
}

static int32_t SubfileWriteImpl(Subfile* s, const void* buffer, int32_t count) {
  if (!ValidSubfile(s) || count < 0 || (!buffer && count > 0)) {
    SetFsError(FS_BAD_ARGUMENT);
    return -1;
  }
  Container* c = s->container;
  if (!c->writable || (s->flags & SF_READ_ONLY)) {
    SetFsError(FS_NO_PERMISSION);
    return -1;
  }
  if (int64_t(s->position) + count + kSubfileHeaderSize > INT32_MAX) {
    SetFsError(FS_DISK_FULL);
    return -1;
  }
  std::lock_guard lock(c->mutex);
  if (!(s->flags & SF_TEMPORARY)) {
    // First write into a stored subfile: work on a copy until it is closed.
    uint16_t err = StartTemporary(s);
    if (!err && !c->storage->isOpen()) err = c->storage->open(true);
    if (!err) err = CopyBytes(*c->storage, s->headerOffset, *s->temp, 0, s->size + kSubfileHeaderSize, nullptr);
    if (err) {
      if (s->temp) s->temp->remove();
      s->temp.reset();
      SetFsError(err);
      return -1;
    }
    // Set only after a complete copy. After a failure the handle still refers to its stored block,
    // and the next write starts a new copy.
    s->flags |= SF_TEMPORARY;
  }
  if (uint16_t err = WriteAt(*s->temp, int64_t(s->position) + kSubfileHeaderSize, buffer, count)) {
    // This is not reset by a later write that succeeds: CommitSubfile then refuses, so incomplete
    // contents do not replace a stored subfile.
    s->writeFailed = true;
    SetFsError(err);
    return -1;
  }
  s->position += count;
  // Writing inside the contents does not shorten them: with size 100, 30 bytes at position 20 give
  // position 50 and size 100, while 30 bytes at position 90 make both 120.
  s->size = std::max(s->size, s->position);
  SetFsError(FS_OK);
  return count;
}

// The callback runs during CommitSubfile with the container's lock held, and a non-zero result
// stops the commit with FS_CANCELLED. An invalid handle is ignored.
void SubfileSetProgress(Subfile* s, std::function<int()> progress) {
  if (ValidSubfile(s)) s->progress = std::move(progress);
}

uint16_t CommitSubfile(Subfile* s, int32_t bias) {
  Container* c = s->container;
  std::lock_guard lock(c->mutex);
  if (s->writeFailed) return FS_DISK_FULL;
  if (!c->storage->isOpen()) {
    if (uint16_t err = c->storage->open(true)) return err;
  }
  const int32_t need = s->size + kSubfileHeaderSize;
  const bool is_new = s->flags & SF_NEW;
  const bool aligned = s->storedFlags & SF_ALIGNED;
  // Always into a new block, even when the old one is large enough: a copy stopped by the
  // progress callback or a full disk must leave the stored subfile as it was.
  int32_t offset = 0, block = 0;
  if (uint16_t err = AllocateBlock(c, need, aligned, bias, &offset, &block)) return err;
  auto raw = SubfileHeaderBytes(block, s->size, s->storedFlags);
  // The block's real size is known only now, so the header in the temporary file is rewritten
  // first and the copy below carries header and data over together.
  uint16_t err = WriteAt(*s->temp, 0, raw.data(), kSubfileHeaderSize);
  if (!err) err = CopyBytes(*s->temp, 0, *c->storage, offset, need, s->progress);
  if (err) {
    // Gives the new block back. The result is dropped so that the caller sees the error that
    // stopped the copy.
    FreeBlock(c, offset, block);
    return err;
  }
  // The directory is not listed in itself; the container header holds its offset.
  if (s->flags & SF_DIRECTORY) {
    c->header.directory = offset;
    c->header.flags |= CF_HEADER_CHANGED;
  } else {
    if (!c->directory) return FS_INVALID;
    std::vector<uint8_t> old;
    BtPosition pos;
    uint16_t found = BtLookup(c->directory, s->name, &pos, &old, 0);
    if (found == FS_OK) {
      if (is_new && old.size() >= 4) {
        // A new subfile replaces one of the same name: its old block goes.
        ByteCursor rc(old);
        int32_t old_offset = rc.i32();
        int32_t old_block, used;
        // The old block is freed only if its header can be read and its size is at least nine
        // bytes and ends inside the container. Otherwise the block is left alone and the entry is
        // still replaced.
        if (uint32_t(old_offset) >= uint32_t(kContainerHeaderSize) && old_offset < c->header.size &&
            ReadI32Pair(c, old_offset, &old_block, &used) == FS_OK && old_block >= kSubfileHeaderSize &&
            int64_t(old_offset) + old_block <= c->header.size) {
          if (uint16_t e = FreeBlock(c, old_offset, old_block)) return e;
        }
      }
      if (uint16_t e = BtDelete(c->directory, s->name)) return e;
    } else if (found != FS_NOT_FOUND) {
      return found;
    }
    if (uint16_t e = BtInsert(c->directory, s->name, OffsetRecord(offset))) return e;
  }
  // A rewritten subfile gives up its former block last, once the directory (or the header, for the
  // directory itself) holds the new offset.
  if (!is_new) return FreeBlock(c, s->headerOffset, s->blockSize);
  return FS_OK;
}

static uint16_t SubfileDeleteImpl(Container* c, std::string_view name) {
  if (!ValidContainer(c)) return SetFsError(FS_BAD_ARGUMENT);
  std::lock_guard lock(c->mutex);
  if (!c->writable) return SetFsError(FS_NO_PERMISSION);
  if (!c->directory) return SetFsError(FS_INVALID);
  std::vector<uint8_t> record;
  BtPosition pos;
  if (uint16_t err = BtLookup(c->directory, name, &pos, &record, 0)) return SetFsError(err);
  if (record.size() < 4) return SetFsError(FS_INVALID);
  ByteCursor rc(record);
  int32_t offset = rc.i32();
  if (uint32_t(offset) < uint32_t(kContainerHeaderSize) || offset > c->header.size) return SetFsError(FS_INVALID);
  int32_t block, used;
  if (uint16_t err = ReadI32Pair(c, offset, &block, &used)) return SetFsError(err);
  if (block < kSubfileHeaderSize || int64_t(offset) + block > c->header.size) return SetFsError(FS_INVALID);
  // The entry goes before the block: if freeing then fails, space is lost, but no name points into
  // the free list.
  if (uint16_t err = BtDelete(c->directory, name)) return SetFsError(err);
  return SetFsError(FreeBlock(c, offset, block));
}

static uint16_t SubfileRenameImpl(Container* c, std::string_view old_name, std::string_view new_name) {
  if (!ValidContainer(c)) return SetFsError(FS_BAD_ARGUMENT);
  std::lock_guard lock(c->mutex);
  if (!c->writable) return SetFsError(FS_NO_PERMISSION);
  if (!c->directory) return SetFsError(FS_INVALID);
  std::vector<uint8_t> record;
  BtPosition pos;
  if (uint16_t err = BtLookup(c->directory, old_name, &pos, &record, 0)) return SetFsError(err);
  // Only the record is copied; the data stays where it is. For a moment both names lead to the
  // same block, so if the old one cannot be deleted the new one is taken out again.
  if (uint16_t err = BtInsert(c->directory, new_name, record)) return SetFsError(err);
  if (BtDelete(c->directory, old_name) != FS_OK) {
    BtDelete(c->directory, new_name);
    return SetFsError(FS_FAILURE);
  }
  return SetFsError(FS_OK);
}

// Public entry points: no exception leaves the container layer.
Container* ContainerCreate(std::string_view path, uint16_t page_size) {
  // A caught exception gives the same nullptr as an ordinary failure, so callers test one value
  // and find the reason in GetFsError().
  return Guard<Container*>(nullptr, [&] { return ContainerCreateImpl(path, page_size); });
}

Subfile* SubfileCreate(Container* c, std::string_view name, int flags) {
  return Guard<Subfile*>(nullptr, [&] { return SubfileCreateImpl(c, name, flags); });
}

int32_t SubfileWrite(Subfile* s, const void* buffer, int32_t count) {
  return Guard<int32_t>(-1, [&] { return SubfileWriteImpl(s, buffer, count); });
}

uint16_t SubfileDelete(Container* c, std::string_view name) {
  return GuardCode([&] { return SubfileDeleteImpl(c, name); });
}

uint16_t SubfileRename(Container* c, std::string_view old_name, std::string_view new_name) {
  return GuardCode([&] { return SubfileRenameImpl(c, old_name, new_name); });
}

}  // namespace tb::fs
