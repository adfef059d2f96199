// The compound title file: reading, damage, the write half and locating files.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <thread>

#include "common/byte_cursor.h"
#include "container/fs_error.h"
#include "fixture.h"
#include "platform/paths.h"

namespace tb::fs {
namespace {

using namespace testing_support;

int32_t I32At(const std::vector<uint8_t>& b, size_t at) {
  ByteCursor c(b.data() + at, 4);
  return c.i32();
}
void PutI32(std::vector<uint8_t>& b, size_t at, int32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(uint32_t(v) >> (8 * i));
}
// Offset of a subfile's header as its directory record gives it (finds "name\0" in the file).
size_t RecordOffsetOf(const std::vector<uint8_t>& b, const std::string& name) {
  std::string needle = name + '\0';
  auto it = std::search(b.begin(), b.end(), needle.begin(), needle.end());
  return size_t(it - b.begin()) + needle.size();
}

class SmallTitle : public ::testing::Test {
 protected:
  void SetUp() override {
    bytes_ = SmallTitleBytes(dir_);
    ASSERT_FALSE(bytes_.empty());
  }
  TempDir dir_;
  std::vector<uint8_t> bytes_;
};

TEST_F(SmallTitle, ReadAndSeekFollowTheSubfileBounds) {
  ContainerPtr c(OpenBytes(bytes_));
  ASSERT_TRUE(c);
  SubfilePtr s(SubfileOpen(c.get(), "|TOPIC", SF_READ_ONLY));
  ASSERT_TRUE(s);
  const auto want = Pattern(300, 2);
  ASSERT_EQ(SubfileSize(s.get()), 300);

  uint8_t buf[100];
  EXPECT_EQ(SubfileSeek(s.get(), -10, 2), 290);
  EXPECT_EQ(SubfileRead(s.get(), buf, 100), 10);
  EXPECT_TRUE(std::equal(buf, buf + 10, want.begin() + 290));
  EXPECT_TRUE(SubfileAtEnd(s.get()));
  EXPECT_EQ(SubfileRead(s.get(), buf, 100), 0);
  EXPECT_EQ(GetFsError(), FS_OK);

  EXPECT_EQ(SubfileRead(s.get(), buf, -1), -1);
  EXPECT_EQ(GetFsError(), FS_BAD_ARGUMENT);

  EXPECT_EQ(SubfileSeek(s.get(), 5, 0), 5);
  EXPECT_EQ(SubfileSeek(s.get(), -1, 0), -1);
  EXPECT_EQ(GetFsError(), FS_INVALID);
  EXPECT_EQ(SubfileTell(s.get()), 5);
  EXPECT_EQ(SubfileSeek(s.get(), 3, 1), 8);
  EXPECT_EQ(SubfileRead(s.get(), buf, 4), 4);
  EXPECT_TRUE(std::equal(buf, buf + 4, want.begin() + 8));
  EXPECT_EQ(SubfileSeek(s.get(), 0, 7), -1);

  EXPECT_EQ(SubfileSeek(s.get(), 1000, 0), 1000);
  EXPECT_FALSE(SubfileAtEnd(s.get()));
  EXPECT_EQ(SubfileRead(s.get(), buf, 4), 0);
}

TEST_F(SmallTitle, NamesAreCaseSensitiveAndPermissionsHold) {
  ContainerPtr c(OpenBytes(bytes_));
  ASSERT_TRUE(c);
  EXPECT_TRUE(SubfileExists(c.get(), "|SYSTEM"));
  EXPECT_FALSE(SubfileExists(c.get(), "|system"));
  EXPECT_EQ(SubfileOpen(c.get(), "|system", SF_READ_ONLY), nullptr);
  EXPECT_EQ(GetFsError(), FS_NOT_FOUND);
  EXPECT_EQ(SubfileOpen(c.get(), "|SYSTEM", 0), nullptr);
  EXPECT_EQ(GetFsError(), FS_NO_PERMISSION);
  EXPECT_EQ(SubfileCreate(c.get(), "new", 0), nullptr);
  EXPECT_EQ(GetFsError(), FS_NO_PERMISSION);
  // The directory is open for the container's own use.
  EXPECT_EQ(SubfileOpen(c.get(), {}, SF_DIRECTORY | SF_READ_ONLY), nullptr);
  EXPECT_EQ(GetFsError(), FS_BAD_ARGUMENT);
}

TEST_F(SmallTitle, DamagedHeadersGiveTheirCodes) {
  const int32_t size = I32At(bytes_, 12);
  const int32_t dir = I32At(bytes_, 4);
  const size_t topic = size_t(I32At(bytes_, RecordOffsetOf(bytes_, "|TOPIC")));
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    uint16_t code;  // FS_OK: opens
  } cases[] = {
      {"free list -1", [](auto&) {}, FS_OK},
      {"bad magic", [](auto& b) { b[0] = 0x40; }, FS_INVALID},
      {"version 2", [](auto& b) { b[2] = 2; }, FS_BAD_VERSION},
      {"free list 5", [](auto& b) { PutI32(b, 8, 5); }, FS_INVALID},
      {"free list past the end", [&](auto& b) { PutI32(b, 8, size + 1); }, FS_INVALID},
      {"directory at 15", [](auto& b) { PutI32(b, 4, 15); }, FS_INVALID},
      {"directory past the end", [&](auto& b) { PutI32(b, 4, size + 1); }, FS_INVALID},
      {"short header", [](auto& b) { b.resize(12); }, FS_INVALID},
      {"directory block smaller than used + 9", [&](auto& b) { PutI32(b, size_t(dir), I32At(b, size_t(dir) + 4) + 8); },
       FS_INVALID},
      {"negative used size", [&](auto& b) { PutI32(b, size_t(dir) + 4, -1); }, FS_INVALID},
      {"directory tree magic", [&](auto& b) { b[size_t(dir) + 9] ^= 0xFF; }, FS_INVALID},
      {"directory tree version 1", [&](auto& b) { b[size_t(dir) + 9 + 2] = 1; }, FS_BAD_VERSION},
      {"directory key type K", [&](auto& b) { b[size_t(dir) + 9 + 6] = 'K'; }, FS_INVALID},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    auto b = bytes_;
    tc.damage(b);
    ContainerPtr c(OpenBytes(b));
    EXPECT_EQ(c != nullptr, tc.code == FS_OK);
    if (!c) {
      EXPECT_EQ(GetFsError(), tc.code);
    }
  }

  struct SubCase {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
  } sub_cases[] = {
      {"header at 15", [&](auto& b) { PutI32(b, RecordOffsetOf(b, "|TOPIC"), 15); }},
      {"header past the end", [&](auto& b) { PutI32(b, RecordOffsetOf(b, "|TOPIC"), size + 1); }},
      {"block smaller than used + 9", [&](auto& b) { PutI32(b, topic, 300 + 8); }},
      {"block past the end", [&](auto& b) { PutI32(b, topic, size); }},
  };
  for (const auto& tc : sub_cases) {
    SCOPED_TRACE(tc.what);
    auto b = bytes_;
    tc.damage(b);
    ContainerPtr c(OpenBytes(b));
    ASSERT_TRUE(c);
    EXPECT_EQ(SubfileOpen(c.get(), "|TOPIC", SF_READ_ONLY), nullptr);
    EXPECT_EQ(GetFsError(), FS_INVALID);
  }
}

// Every prefix and every single-byte change of a title file: opening and reading may fail,
// but only with a code, and never crash or hang (run under ASan in CI).
TEST_F(SmallTitle, CutAndFlippedFilesFailCleanly) {
  auto attempt = [](std::vector<uint8_t> b) {
    ContainerPtr c(OpenBytes(std::move(b)));
    if (!c) {
      EXPECT_NE(GetFsError(), FS_OK);
      return;
    }
    std::vector<std::string> names;
    if (!ContainerListSubfiles(c.get(), &names)) return;
    for (const auto& n : names) {
      std::string data;
      if (!SubfileReadAll(c.get(), n, data)) {
        EXPECT_NE(GetFsError(), FS_OK);
      }
    }
  };
  for (size_t n = 0; n < bytes_.size(); ++n) attempt(std::vector<uint8_t>(bytes_.begin(), bytes_.begin() + std::ptrdiff_t(n)));
  for (size_t i = 0; i < bytes_.size(); ++i) {
    auto b = bytes_;
    b[i] ^= 0xA5;
    attempt(std::move(b));
  }
}

// A storage over bytes in memory that a test can watch or trouble through its overrides.
class ForwardingStorage : public Storage {
 public:
  explicit ForwardingStorage(std::vector<uint8_t> bytes) : inner_(std::move(bytes)) {}
  uint16_t open(bool w) override { return inner_.open(w); }
  uint16_t close() override { return inner_.close(); }
  bool isOpen() const override { return inner_.isOpen(); }
  bool seek(int64_t pos) override { return inner_.seek(pos); }
  int32_t read(void* b, int32_t n) override { return inner_.read(b, n); }
  int32_t write(const void* b, int32_t n) override { return inner_.write(b, n); }
  bool truncate(int64_t n) override { return inner_.truncate(n); }
  uint16_t lastError() const override { return 0; }

 private:
  MemoryStorage inner_;
};

// A storage whose seeks fail a given number of times (a medium that is briefly away).
class FlakyStorage : public ForwardingStorage {
 public:
  FlakyStorage(std::vector<uint8_t> bytes, std::atomic<int>* failures, std::atomic<int>* reopens)
      : ForwardingStorage(std::move(bytes)), failures_(failures), reopens_(reopens) {}
  uint16_t open(bool w) override {
    ++*reopens_;
    return ForwardingStorage::open(w);
  }
  bool seek(int64_t pos) override {
    if (*failures_ > 0) {
      --*failures_;
      return false;
    }
    return ForwardingStorage::seek(pos);
  }

 private:
  std::atomic<int>* failures_;
  std::atomic<int>* reopens_;
};

// The first bytes of a read-only subfile come with its header, so the failing reads here start
// inside them and end past them, where only the storage can answer.
TEST_F(SmallTitle, AFailedSeekReopensTheFileOnce) {
  builder::TitleFileWriter w(128);
  const auto want = Pattern(6000, 1);
  w.addSubfile("|BIG", want);
  ASSERT_TRUE(w.write(dir_ / "big.m14").ok());
  std::atomic<int> failures{0}, reopens{0};
  ContainerPtr c(ContainerOpenStorage(std::make_unique<FlakyStorage>(ReadBytes(dir_ / "big.m14"), &failures, &reopens),
                                      CONTAINER_READ_ONLY));
  ASSERT_TRUE(c);
  SubfilePtr s(SubfileOpen(c.get(), "|BIG", SF_READ_ONLY));
  ASSERT_TRUE(s);
  uint8_t buf[40];
  ASSERT_EQ(SubfileRead(s.get(), buf, 40), 40);  // from the bytes read with the header
  EXPECT_TRUE(std::equal(buf, buf + 40, want.begin()));

  int before = reopens;
  failures = 1;
  SubfileSeek(s.get(), 4070, 0);
  ASSERT_EQ(SubfileRead(s.get(), buf, 40), 40);
  EXPECT_EQ(reopens, before + 1);
  EXPECT_TRUE(std::equal(buf, buf + 40, want.begin() + 4070));

  SubfileSeek(s.get(), 4070, 0);
  failures = 2;
  EXPECT_EQ(SubfileRead(s.get(), buf, 40), -1);
  EXPECT_EQ(GetFsError(), FS_INVALID);
  EXPECT_EQ(SubfileTell(s.get()), 4070);
}

// Counts the reads that reach the storage.
class CountingStorage : public ForwardingStorage {
 public:
  CountingStorage(std::vector<uint8_t> bytes, int* reads) : ForwardingStorage(std::move(bytes)), reads_(reads) {}
  int32_t read(void* b, int32_t n) override {
    ++*reads_;
    return ForwardingStorage::read(b, n);
  }

 private:
  int* reads_;
};

// A small directory of a read-only title comes whole when the title opens: looking names up
// across its many pages afterwards reads only each subfile's own first bytes.
TEST_F(SmallTitle, NamesAreLookedUpWithoutReadingTheDirectoryAgain) {
  builder::TitleFileWriter w(128);
  std::vector<std::string> names;
  for (int i = 0; i < 40; ++i) {
    names.push_back("|FILE" + std::to_string(100 + i));
    w.addSubfile(names.back(), Pattern(10, uint8_t(i)));
  }
  ASSERT_TRUE(w.write(dir_ / "many.m14").ok());
  int reads = 0;
  ContainerPtr c(ContainerOpenStorage(std::make_unique<CountingStorage>(ReadBytes(dir_ / "many.m14"), &reads),
                                      CONTAINER_READ_ONLY));
  ASSERT_TRUE(c);
  for (int i = 39; i >= 0; --i) {
    const int before = reads;
    SubfilePtr s(SubfileOpen(c.get(), names[size_t(i)], SF_READ_ONLY));
    ASSERT_TRUE(s) << names[size_t(i)];
    std::vector<uint8_t> got(10);
    ASSERT_EQ(SubfileRead(s.get(), got.data(), 10), 10);
    EXPECT_EQ(got, Pattern(10, uint8_t(i)));
    EXPECT_EQ(reads, before + 1) << names[size_t(i)];
  }
}

// A caller that names how much it reads first gets those bytes with the header and no more:
// they need no second read, and whatever lies past them still comes from the file.
TEST_F(SmallTitle, AHeadOfTheCallersSizeComesWithTheHeader) {
  builder::TitleFileWriter w(128);
  const auto want = Pattern(6000, 3);
  w.addSubfile("|BIG", want);
  ASSERT_TRUE(w.write(dir_ / "big.m14").ok());
  int reads = 0;
  ContainerPtr c(ContainerOpenStorage(std::make_unique<CountingStorage>(ReadBytes(dir_ / "big.m14"), &reads),
                                      CONTAINER_READ_ONLY));
  ASSERT_TRUE(c);
  struct Case {
    int32_t head;
    int32_t firstRead;  // bytes read from the start
    int extraReads;     // reads past the one that opened the subfile
  };
  const Case cases[] = {{100, 100, 0}, {100, 101, 1}, {0, 1, 1}, {1 << 20, 4087, 0}, {1 << 20, 4088, 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.head) + " " + std::to_string(k.firstRead));
    int before = reads;
    SubfilePtr s(SubfileOpenWithHead(c.get(), "|BIG", SF_READ_ONLY, k.head));
    ASSERT_TRUE(s);
    EXPECT_EQ(reads, before + 1);
    std::vector<uint8_t> got(size_t(k.firstRead));
    ASSERT_EQ(SubfileRead(s.get(), got.data(), k.firstRead), k.firstRead);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), want.begin()));
    EXPECT_EQ(reads, before + 1 + k.extraReads);
    got.resize(want.size());
    SubfileSeek(s.get(), 0, 0);
    ASSERT_EQ(SubfileRead(s.get(), got.data(), int32_t(got.size())), int32_t(want.size()));
    EXPECT_EQ(got, want);
  }
}

TEST_F(SmallTitle, ThreadsReadTogetherAndKeepTheirOwnErrors) {
  auto path = dir_ / "small.m14";
  ContainerPtr c(ContainerOpen(path.string(), CONTAINER_READ_ONLY));
  ASSERT_TRUE(c);
  const auto want = Pattern(300, 2);
  std::atomic<int> bad{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      SetFsError(uint16_t(100 + t));
      SubfilePtr s(SubfileOpen(c.get(), "|TOPIC", SF_READ_ONLY));
      for (int round = 0; round < 200 && s; ++round) {
        uint8_t buf[30];
        int32_t at = (round * 13 + t * 7) % 270;
        SubfileSeek(s.get(), at, 0);
        if (SubfileRead(s.get(), buf, 30) != 30 || !std::equal(buf, buf + 30, want.begin() + at)) ++bad;
      }
      SubfileRead(s.get(), nullptr, -t - 1);  // each thread's own failure
      if (GetFsError() != FS_BAD_ARGUMENT) ++bad;
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(bad, 0);
  EXPECT_EQ(GetFsError(), FS_OK);  // this thread's slot is untouched by the others
}

// Bytes owned by the test (they outlive the container); writes past the header can be made
// to fail like a full disk.
class SharedBytesStorage : public Storage {
 public:
  SharedBytesStorage(std::vector<uint8_t>* bytes, bool* disk_full) : bytes_(bytes), disk_full_(disk_full) {}
  uint16_t open(bool) override { return FS_OK; }
  uint16_t close() override { return FS_OK; }
  bool isOpen() const override { return true; }
  bool seek(int64_t pos) override {
    pos_ = pos;
    return true;
  }
  int32_t read(void* b, int32_t n) override {
    if (pos_ >= int64_t(bytes_->size())) return 0;
    n = int32_t(std::min<int64_t>(n, int64_t(bytes_->size()) - pos_));
    std::memcpy(b, bytes_->data() + pos_, size_t(n));
    pos_ += n;
    return n;
  }
  int32_t write(const void* b, int32_t n) override {
    if (*disk_full_ && pos_ >= 16) return 0;
    if (pos_ + n > int64_t(bytes_->size())) bytes_->resize(size_t(pos_ + n));
    std::memcpy(bytes_->data() + pos_, b, size_t(n));
    pos_ += n;
    return n;
  }
  bool truncate(int64_t n) override {
    bytes_->resize(size_t(n));
    return true;
  }
  uint16_t lastError() const override { return 0; }

 private:
  std::vector<uint8_t>* bytes_;
  bool* disk_full_;
  int64_t pos_ = 0;
};

TEST_F(SmallTitle, AContainerThatCannotStoreItsDirectoryIsSpoiled) {
  bool disk_full = false;
  ContainerPtr c(ContainerOpenStorage(std::make_unique<SharedBytesStorage>(&bytes_, &disk_full), 0));
  ASSERT_TRUE(c);
  Subfile* s = SubfileCreate(c.get(), "extra", 0);
  ASSERT_TRUE(s);
  ASSERT_EQ(SubfileWrite(s, "abc", 3), 3);
  ASSERT_EQ(SubfileClose(s), FS_OK);
  disk_full = true;  // the directory, changed by "extra", cannot be written back
  EXPECT_EQ(ContainerClose(c.release()), FS_DISK_FULL);
  EXPECT_EQ(bytes_[0], 0);
  EXPECT_EQ(bytes_[1], 0);
  EXPECT_EQ(OpenBytes(bytes_), nullptr);
  EXPECT_EQ(GetFsError(), FS_INVALID);
}

// A subfile rewritten in place (no larger than its block) goes through a new block too: a
// copy stopped halfway leaves the stored bytes as they were.
TEST(ContainerWrite, AStoppedRewriteLeavesTheStoredSubfileWhole) {
  TempDir dir;
  builder::TitleFileWriter w;
  const auto old_bytes = Pattern(5000, 7);  // several 1024-byte copy pieces
  w.addSubfile("one", old_bytes);
  w.addSubfile("two", Pattern(40, 8));
  ASSERT_TRUE(w.write(dir / "r.m14").ok());
  const auto file = ReadBytes(dir / "r.m14");
  struct Case {
    const char* what;
    bool cancel;  // else the disk fills up
    uint16_t code;
  } cases[] = {{"cancelled by the progress callback", true, FS_CANCELLED}, {"short write", false, FS_DISK_FULL}};
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    auto bytes = file;
    bool disk_full = false;
    ContainerPtr c(ContainerOpenStorage(std::make_unique<SharedBytesStorage>(&bytes, &disk_full), 0));
    ASSERT_TRUE(c);
    Subfile* s = SubfileOpen(c.get(), "one", 0);
    ASSERT_TRUE(s);
    const auto new_bytes = Pattern(5000, 99);
    ASSERT_EQ(SubfileWrite(s, new_bytes.data(), 5000), 5000);
    int calls = 0;
    SubfileSetProgress(s, [&] {
      if (++calls < 3) return 0;
      if (tc.cancel) return 1;
      disk_full = true;
      return 0;
    });
    EXPECT_EQ(SubfileClose(s), tc.code);
    disk_full = false;
    const std::string want(old_bytes.begin(), old_bytes.end());
    std::string data;
    ASSERT_TRUE(SubfileReadAll(c.get(), "one", data));
    EXPECT_TRUE(data == want) << "the stored bytes changed";
    EXPECT_EQ(ContainerClose(c.release()), FS_OK);
    ContainerPtr again(OpenBytes(bytes));
    ASSERT_TRUE(again);
    ASSERT_TRUE(SubfileReadAll(again.get(), "one", data));
    EXPECT_TRUE(data == want) << "the stored bytes changed";
  }
}

// Bit 1 of the stored flags byte tells nothing about this open: a read-write open still writes.
TEST(ContainerWrite, AStoredReadOnlyBitDoesNotLockAReadWriteOpen) {
  TempDir dir;
  builder::TitleFileWriter w;
  w.addSubfile("one", Pattern(10, 1));
  auto path = dir / "b.m14";
  ASSERT_TRUE(w.write(path).ok());
  auto bytes = ReadBytes(path);
  bytes[3] |= 2;
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  {
    ContainerPtr c(ContainerOpen(path.string(), 0));
    ASSERT_TRUE(c) << GetFsError();
    Subfile* s = SubfileCreate(c.get(), "added", 0);
    ASSERT_TRUE(s);
    ASSERT_EQ(SubfileWrite(s, "abc", 3), 3);
    EXPECT_EQ(SubfileClose(s), FS_OK);
    EXPECT_EQ(ContainerClose(c.release()), FS_OK);
  }
  ContainerPtr c(ContainerOpen(path.string(), CONTAINER_READ_ONLY));
  ASSERT_TRUE(c);
  std::string data;
  ASSERT_TRUE(SubfileReadAll(c.get(), "added", data));
  EXPECT_EQ(data, "abc");
  EXPECT_EQ(SubfileOpen(c.get(), "one", 0), nullptr);  // a read-only open stays read-only
  EXPECT_EQ(GetFsError(), FS_NO_PERMISSION);
}

TEST(ContainerWrite, RoundTripKeepsBytesFlagsAndAlignment) {
  TempDir dir;
  builder::TitleFileWriter w;
  const auto big = Pattern(200000, 9);  // read in several OS pieces
  w.addSubfile("|SYSTEM", Pattern(33, 3));
  w.addSubfile("empty", {});
  w.addSubfile("|bm1", big, /*aligned=*/true);
  w.addSubfile("locked", Pattern(5, 4), false, /*read_only=*/true);
  std::vector<builder::BtreeEntry> entries;
  for (int i = 0; i < 50; ++i) entries.push_back({BtKeyFromLong(i), Le32(-i)});
  w.addBtree("|CONTEXT", {"L4", 128, true, {}}, entries);
  auto path = dir / "t.m14";
  ASSERT_TRUE(w.write(path).ok());

  ContainerPtr c(ContainerOpen(path.string(), CONTAINER_READ_ONLY));
  ASSERT_TRUE(c);
  std::vector<std::string> names;
  ASSERT_TRUE(ContainerListSubfiles(c.get(), &names));
  EXPECT_EQ(names, (std::vector<std::string>{"empty", "locked", "|CONTEXT", "|SYSTEM", "|bm1"}));

  std::string data;
  ASSERT_TRUE(SubfileReadAll(c.get(), "|bm1", data));
  EXPECT_TRUE(std::equal(data.begin(), data.end(), big.begin(), big.end(),
                         [](char a, uint8_t b) { return uint8_t(a) == b; }));
  ASSERT_TRUE(SubfileReadAll(c.get(), "empty", data));
  EXPECT_TRUE(data.empty());

  SubfilePtr bm(SubfileOpen(c.get(), "|bm1", SF_READ_ONLY));
  EXPECT_EQ((SubfileHeaderOffset(bm.get()) + 9) % 2048, 0);
  SubfilePtr ctx(SubfileOpen(c.get(), "|CONTEXT", SF_READ_ONLY));
  EXPECT_EQ((SubfileHeaderOffset(ctx.get()) + 9 + 38) % 2048, 0);
  c.reset();

  // The stored flag SUBFILE_READ_ONLY holds even in a writable container.
  ContainerPtr rw(ContainerOpen(path.string(), 0));
  ASSERT_TRUE(rw);
  EXPECT_EQ(SubfileOpen(rw.get(), "locked", 0), nullptr);
  EXPECT_EQ(GetFsError(), FS_NO_PERMISSION);
  SubfilePtr locked(SubfileOpen(rw.get(), "locked", SF_READ_ONLY));
  EXPECT_TRUE(locked);
}

class FreeList : public ::testing::Test {
 protected:
  int32_t offsetOf(Container* c, const std::string& name) {
    SubfilePtr s(SubfileOpen(c, name, SF_READ_ONLY));
    return s ? SubfileHeaderOffset(s.get()) : -1;
  }
  void add(Container* c, const std::string& name, size_t n, int flags = 0) {
    Subfile* s = SubfileCreate(c, name, flags);
    ASSERT_TRUE(s);
    auto bytes = Pattern(n, uint8_t(name[0]));
    ASSERT_EQ(SubfileWrite(s, bytes.data(), int32_t(n)), int32_t(n));
    ASSERT_EQ(SubfileClose(s), FS_OK);
  }
  std::string content(Container* c, const std::string& name) {
    std::string d;
    EXPECT_TRUE(SubfileReadAll(c, name, d));
    return d;
  }
  static std::string Expect(const std::string& name, size_t n) {
    auto p = Pattern(n, uint8_t(name[0]));
    return std::string(p.begin(), p.end());
  }
  TempDir dir_;
};

TEST_F(FreeList, FirstFitReuseMergeAndShrink) {
  auto path = (dir_ / "f.m14").string();
  ContainerPtr c(ContainerCreate(path, 256));
  ASSERT_TRUE(c);
  add(c.get(), "a", 100);
  add(c.get(), "b", 200);
  add(c.get(), "c", 300);
  add(c.get(), "d", 50);
  const int32_t a = offsetOf(c.get(), "a"), b = offsetOf(c.get(), "b"), cc = offsetOf(c.get(), "c");
  EXPECT_EQ(a, 16);
  EXPECT_EQ(b, a + 109);
  EXPECT_EQ(cc, b + 209);

  // b's block is free: a smaller subfile takes it whole (first fit).
  ASSERT_EQ(SubfileDelete(c.get(), "b"), FS_OK);
  EXPECT_FALSE(SubfileExists(c.get(), "b"));
  add(c.get(), "e", 150);
  EXPECT_EQ(offsetOf(c.get(), "e"), b);

  // a and e (holding b's block) merge into one free block; a subfile of their joint size fits.
  ASSERT_EQ(SubfileDelete(c.get(), "a"), FS_OK);
  ASSERT_EQ(SubfileDelete(c.get(), "e"), FS_OK);
  add(c.get(), "f", 109 + 209 - 9);
  EXPECT_EQ(offsetOf(c.get(), "f"), a);

  // Freeing the last block shrinks the container, absorbing a free block that then ends it.
  ASSERT_EQ(SubfileDelete(c.get(), "c"), FS_OK);  // free, in the middle
  ASSERT_EQ(SubfileDelete(c.get(), "d"), FS_OK);  // at the end: shrinks past c too
  add(c.get(), "g", 400);                          // larger than c: goes to the end, now c's start
  EXPECT_EQ(offsetOf(c.get(), "g"), cc);
  ASSERT_EQ(SubfileDelete(c.get(), "g"), FS_OK);
  EXPECT_EQ(content(c.get(), "f"), Expect("f", 109 + 209 - 9));
  c.reset();
  // The directory was written at the end after the shrink; the file holds no dead tail.
  ContainerPtr again(ContainerOpen(path, CONTAINER_READ_ONLY));
  ASSERT_TRUE(again);
  std::vector<std::string> names;
  ASSERT_TRUE(ContainerListSubfiles(again.get(), &names));
  EXPECT_EQ(names, (std::vector<std::string>{"f"}));
  EXPECT_EQ(content(again.get(), "f"), Expect("f", 109 + 209 - 9));
  auto bytes = ReadBytes(path);
  EXPECT_EQ(int32_t(bytes.size()), I32At(bytes, 12));
  EXPECT_EQ(I32At(bytes, 8), -1);
  EXPECT_EQ(bytes[3], 0);  // in-memory flag bits never reach the file
}

TEST_F(FreeList, RewriteRenameReplaceAndCancel) {
  auto path = (dir_ / "g.m14").string();
  {
    ContainerPtr c(ContainerCreate(path));
    ASSERT_TRUE(c);
    add(c.get(), "one", 10);
    add(c.get(), "two", 10);
  }
  ContainerPtr c(ContainerOpen(path, 0));
  ASSERT_TRUE(c);
  // Growing a stored subfile moves it to a new block; its old contents are kept.
  {
    SubfilePtr s(SubfileOpen(c.get(), "one", 0));
    ASSERT_TRUE(s);
    SubfileSeek(s.get(), 0, 2);
    const char more[] = "0123456789";
    ASSERT_EQ(SubfileWrite(s.get(), more, 10), 10);
    EXPECT_EQ(SubfileSize(s.get()), 20);
  }
  EXPECT_EQ(content(c.get(), "one"), Expect("one", 10) + "0123456789");

  ASSERT_EQ(SubfileRename(c.get(), "two", "three"), FS_OK);
  EXPECT_FALSE(SubfileExists(c.get(), "two"));
  EXPECT_EQ(content(c.get(), "three"), Expect("two", 10));
  EXPECT_EQ(SubfileRename(c.get(), "missing", "x"), FS_NOT_FOUND);
  EXPECT_EQ(SubfileRename(c.get(), "one", "three"), FS_EXISTS);

  // A new subfile under an existing name replaces it.
  add(c.get(), "three", 4);
  EXPECT_EQ(content(c.get(), "three"), Expect("three", 4));

  // A progress callback that says stop cancels the commit; nothing is stored.
  Subfile* s = SubfileCreate(c.get(), "big", 0);
  auto bytes = Pattern(5000, 1);
  ASSERT_EQ(SubfileWrite(s, bytes.data(), 5000), 5000);
  int calls = 0;
  SubfileSetProgress(s, [&] { return ++calls == 3 ? 1 : 0; });
  EXPECT_EQ(SubfileClose(s), FS_CANCELLED);
  EXPECT_FALSE(SubfileExists(c.get(), "big"));
  c.reset();
  ContainerPtr ro(ContainerOpen(path, CONTAINER_READ_ONLY));
  ASSERT_TRUE(ro);
  EXPECT_EQ(content(ro.get(), "one"), Expect("one", 10) + "0123456789");
  EXPECT_EQ(content(ro.get(), "three"), Expect("three", 4));
}

// Points the system's temporary folder at a fresh folder for the life of the object.
class TemporaryFolder {
 public:
  TemporaryFolder() {
    if (const char* old = std::getenv("TMPDIR")) old_ = old;
    ::setenv("TMPDIR", dir_.path().c_str(), 1);
  }
  ~TemporaryFolder() {
    if (old_) ::setenv("TMPDIR", old_->c_str(), 1);
    else ::unsetenv("TMPDIR");
  }
  std::vector<std::filesystem::path> files() const {
    std::vector<std::filesystem::path> out;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path())) out.push_back(e.path());
    return out;
  }

 private:
  TempDir dir_;
  std::optional<std::string> old_;
};

TEST(ContainerWrite, TemporaryFilesArePrivateAndRemoved) {
  TempDir dir;
  TemporaryFolder temp_folder;
  uint16_t err = 0;
  auto temp = FileStorage::createTemporary("TOPIC", &err);
  ASSERT_TRUE(temp);
  struct stat st {};
  ASSERT_EQ(::stat(temp->path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  auto other = FileStorage::createTemporary("TOPIC", &err);
  EXPECT_NE(temp->path(), other->path());
  temp->remove();
  other->remove();
  EXPECT_TRUE(temp_folder.files().empty());

  // A subfile being written lives in one private temporary file named after it, which goes
  // whether its commit succeeds, is cancelled or is refused.
  auto path = (dir / "p.m14").string();
  {
    ContainerPtr c(ContainerCreate(path));
    ASSERT_TRUE(c);
    Subfile* s = SubfileCreate(c.get(), "stored", 0);
    ASSERT_TRUE(s);
    ASSERT_EQ(SubfileWrite(s, "abc", 3), 3);
    ASSERT_EQ(SubfileClose(s), FS_OK);
  }
  const auto big = Pattern(5000, 3);
  struct Case {
    const char* what;
    bool create;    // else write into the stored subfile
    int cancel_at;  // progress call that stops the commit, 0: never
    uint16_t code;
  } cases[] = {
      {"new subfile committed", true, 0, FS_OK},
      {"new subfile cancelled", true, 2, FS_CANCELLED},
      {"stored subfile rewritten", false, 0, FS_OK},
      {"stored subfile rewrite cancelled", false, 2, FS_CANCELLED},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    ContainerPtr c(ContainerOpen(path, 0));
    ASSERT_TRUE(c);
    Subfile* s = tc.create ? SubfileCreate(c.get(), "fresh", 0) : SubfileOpen(c.get(), "stored", 0);
    ASSERT_TRUE(s);
    ASSERT_EQ(SubfileWrite(s, big.data(), int32_t(big.size())), int32_t(big.size()));
    const auto files = temp_folder.files();
    ASSERT_EQ(files.size(), 1u);
    const std::string name = files[0].filename().string();
    EXPECT_EQ(name.substr(0, 5), tc.create ? "fresh" : "store");
    ASSERT_EQ(::stat(files[0].c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    int calls = 0;
    SubfileSetProgress(s, [&] { return ++calls == tc.cancel_at ? 1 : 0; });
    EXPECT_EQ(SubfileClose(s), tc.code);
    EXPECT_TRUE(temp_folder.files().empty());
  }
  // Closing the container writes its directory through a temporary file too.
  EXPECT_TRUE(temp_folder.files().empty());
}

TEST(LocateFile, SearchesTheFoldersWithoutRegardToCase) {
  TempDir dir;
  std::filesystem::create_directories(dir / "CONF");
  { std::ofstream(dir / "TITLE.M14") << "x"; }
  { std::ofstream(dir / "CONF" / "Other.Dat") << "x"; }
  auto old = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  platform::SetConfigDir(dir / "CONF");

  auto t = LocateTitleFile("title");  // no file "title": the ".M14" fallback finds it
  ASSERT_TRUE(t);
  EXPECT_EQ(t->path, (dir / "TITLE.M14").string());
  EXPECT_EQ(t->key, platform::AsciiUpper((dir / "TITLE.M14").string()));

  auto o = LocateFile("other.dat", SEARCH_CURRENT_DIR | SEARCH_WINDOWS_DIR);
  ASSERT_TRUE(o);
  EXPECT_EQ(o->path, (dir / "CONF" / "Other.Dat").string());
  EXPECT_FALSE(LocateFile("other.dat", SEARCH_CURRENT_DIR | 2));
  EXPECT_EQ(GetFsError(), FS_NOT_FOUND);
  EXPECT_FALSE(LocateFile((dir / "nothing.m14").string(), SEARCH_CURRENT_DIR));
  EXPECT_EQ(GetFsError(), FS_NOT_FOUND);
  auto abs = LocateFile((dir / "title.m14").string(), 0);  // absolute: taken as written
  ASSERT_TRUE(abs);
  EXPECT_TRUE(*abs == *t);

  std::filesystem::create_directories(dir / "bin");
  { std::ofstream(dir / "bin" / "TOOL.DAT") << "x"; }
  std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", ("/nonexistent:" + (dir / "bin").string()).c_str(), 1);
  auto on_path = LocateFile("tool.dat", SEARCH_SYSTEM_PATH);
  ::setenv("PATH", old_path.c_str(), 1);
  ASSERT_TRUE(on_path);
  EXPECT_EQ(on_path->path, (dir / "bin" / "TOOL.DAT").string());
  std::filesystem::current_path(old);
  platform::SetConfigDir({});
}

}  // namespace
}  // namespace tb::fs
