/*
 * Exercises reading files stored in a title, or lying on disk, through an open handle, a one-call
 * read and a background read. Each test starts from a freshly built title with two stored files
 * and one loose file beside it. A background read takes its first bytes at the start, then waits
 * until AsyncReadPause is called with true; from there it reports progress through a callback and
 * through AsyncReadStatus, which the tests poll. Open files and background reads hold references
 * to the title, so several tests check what is still alive after each close.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <thread>
#include <utility>

#include "builder/baggage_writer.h"
#include "builder/title_set_builder.h"
#include "container/container_file.h"
#include "tomebox/baggage.h"
#include "tomebox/title.h"

namespace tb {
namespace {

namespace stdfs = std::filesystem;

// The step of 7 is odd, so the bytes repeat only after 256 positions and a read from a slightly
// wrong offset shows up as different data.
std::vector<uint8_t> Pattern(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * 7 + 3);
  return v;
}

class Baggage : public ::testing::Test {
 protected:
  // The process id and test name keep tests that run in parallel out of each other's folders;
  // remove_all clears what an earlier run with the same id left behind. The build comes before the
  // loose file, which is written into the folder the build made.
  void SetUp() override {
    dir_ = stdfs::temp_directory_path() /
           ("tomebox_baggage_" + std::to_string(::getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    stdfs::remove_all(dir_);
    builder::TitleSetBuilder b("BAG.M14");
    builder::AddBaggage(b, "PIC.BMP", Pattern(5000));
    builder::AddBaggage(b, "notes.txt", {'h', 'i'});
    ASSERT_TRUE(b.build(dir_).ok());
    std::ofstream(dir_ / "Loose.DAT", std::ios::binary) << "loose file";
    title_ = TitleOpen((dir_ / "BAG.M14").string());
    ASSERT_NE(title_, nullptr);
  }
  // A test that closes the title itself must leave title_ null, or it would be closed a second
  // time here.
  void TearDown() override {
    if (title_) TitleClose(title_);
    stdfs::remove_all(dir_);
  }
  stdfs::path dir_;
  Title* title_ = nullptr;
};

TEST_F(Baggage, OpensInTitleWithUpperCaseRetryAndOnDisk) {
  // 99 is no expected result, so the later check for 0 proves that the call wrote the error code.
  uint16_t err = 99;
  BaggageFile* f = BaggageOpen(title_, "pic.bmp", true, &err);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(BaggageSize(f, &err), 5000);
  // Whence 2 counts from the end: 5000 - 10 = 4990. The read of 20 then gets just the 10 bytes
  // left, and the next one returns 0 as the end-of-file answer, not an error.
  EXPECT_EQ(BaggageSeek(f, -10, 2, &err), 4990);
  uint8_t buf[20];
  EXPECT_EQ(BaggageRead(f, buf, 20, &err), 10);
  EXPECT_EQ(buf[0], Pattern(5000)[4990]);
  EXPECT_EQ(BaggageRead(f, buf, 20, &err), 0);
  EXPECT_EQ(BaggageSeek(f, 0, 7, &err), -1);
  EXPECT_EQ(err, TITLE_ERR_BAD_ARGUMENT);
  BaggageClose(f, &err);

  // The file on disk is Loose.DAT, so this open also has to match the name without regard to case.
  BaggageFile* disk = BaggageOpen(nullptr, (dir_ / "loose.dat").string(), false, &err);
  ASSERT_NE(disk, nullptr);
  EXPECT_EQ(BaggageSize(disk, &err), 10);
  EXPECT_EQ(BaggageRead(disk, buf, 5, &err), 5);
  EXPECT_EQ(std::string(buf, buf + 5), "loose");
  BaggageClose(disk, &err);
}

TEST_F(Baggage, OpenFailures) {
  struct Case {
    Title* title;
    const char* name;
    bool inTitle;
    uint16_t want;
  } cases[] = {
      {title_, "missing.bmp", true, TITLE_ERR_BAGGAGE_NOT_FOUND},
      {title_, "", true, TITLE_ERR_BAD_ARGUMENT},
      {nullptr, "pic.bmp", true, TITLE_ERR_BAD_ARGUMENT},
      {nullptr, "/no/such/dir/file", false, TITLE_ERR_BAGGAGE_NOT_FOUND},
  };
  for (const auto& c : cases) {
    uint16_t err = 0;
    EXPECT_EQ(BaggageOpen(c.title, c.name, c.inTitle, &err), nullptr) << c.name;
    EXPECT_EQ(err, c.want) << c.name;
  }
}

// A length of 0 means up to the end: 5000 - 1000 = 4000 bytes. With a length of 100 from 4990 the
// buffer keeps the full 100 bytes asked for, while n tells that 10 of them were really read. A
// start past the end is an error, not an empty result.
TEST_F(Baggage, ReadAllFromAStart) {
  int32_t n = -1;
  uint16_t err = 99;
  auto all = BaggageReadAll(title_, "PIC.BMP", true, 1000, 0, &n, &err);
  ASSERT_TRUE(all);
  EXPECT_EQ(n, 4000);
  const auto pattern = Pattern(5000);
  EXPECT_EQ(*all, std::vector<uint8_t>(pattern.begin() + 1000, pattern.end()));
  auto some = BaggageReadAll(title_, "pic.bmp", true, 4990, 100, &n, &err);
  ASSERT_TRUE(some);
  EXPECT_EQ(some->size(), 100u);
  EXPECT_EQ(n, 10);
  EXPECT_FALSE(BaggageReadAll(title_, "pic.bmp", true, 6000, 0, &n, &err));
  EXPECT_EQ(err, TITLE_ERR_BAD_ARGUMENT);
}

TEST_F(Baggage, BackgroundReadRunsOnlyWhenResumedAndStops) {
  std::atomic<int> calls{0};
  uint16_t err = 99;
  // The callback receives the 1 passed after it, so `calls` counts the calls. 100 is the size of
  // the first read and 512 that of the later chunks.
  AsyncRead* r = AsyncReadStart(title_, [&](intptr_t v) { calls += int(v); }, 1, 100, 512, "PIC.BMP", true, 0, 0, &err);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(err, 0);
  int32_t got = 0, total = 0;
  const uint8_t* data = nullptr;
  // Gives a thread that failed to wait the time to get past the first 100 bytes.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(AsyncReadStatus(r, &got, &total, &data), 0);
  EXPECT_EQ(got, 100);  // paused until resumed
  EXPECT_EQ(total, 5000);
  // Despite the function's name, true lets the read run.
  AsyncReadPause(r, true);
  // Waits at least 2 ms a turn for up to 5000 turns, so a stuck read fails the check below after
  // some ten seconds instead of hanging the test.
  for (int i = 0; i < 5000 && got < total; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    AsyncReadStatus(r, &got, &total, &data);
  }
  ASSERT_EQ(got, 5000);
  EXPECT_EQ(std::vector<uint8_t>(data, data + got), Pattern(5000));
  // Nine full chunks make 4608 bytes and a tenth brings the last 292. The first 100 bytes cause no
  // call.
  EXPECT_EQ(calls.load(), 10);  // 4900 bytes in chunks of 512
  AsyncReadClose(r, &err);
  EXPECT_EQ(err, 0);

  // Closing a read that was never resumed ends its thread too.
  AsyncRead* paused = AsyncReadStart(title_, nullptr, 0, 10, 0, "PIC.BMP", true, 0, 0, &err);
  ASSERT_NE(paused, nullptr);
  AsyncReadClose(paused, &err);

  // A first read that takes everything needs no thread.
  AsyncRead* whole = AsyncReadStart(title_, nullptr, 0, 100, 0, "notes.txt", true, 0, 0, &err);
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(AsyncReadStatus(whole, &got, &total, &data), 0);
  EXPECT_EQ(got, 2);
  EXPECT_EQ(total, 2);
  AsyncReadClose(whole, &err);
}

// A baggage file and a background read hold the title open: closing the title first, as a
// caller may, leaves their container open under them until they are closed.
TEST_F(Baggage, FilesAndReadsHoldTheirTitle) {
  uint16_t err = 99;
  BaggageFile* f = BaggageOpen(title_, "pic.bmp", true, &err);
  ASSERT_NE(f, nullptr);
  AsyncRead* r = AsyncReadStart(title_, nullptr, 0, 100, 512, "PIC.BMP", true, 0, 0, &err);
  ASSERT_NE(r, nullptr);
  // The handle is taken out of the fixture so that TearDown does not close it again.
  Title* t = std::exchange(title_, nullptr);
  TitleClose(t);
  ASSERT_TRUE(TitleIsValid(t)) << "the title closed under its open files";

  std::vector<uint8_t> got(5000);
  EXPECT_EQ(BaggageRead(f, got.data(), 5000, &err), 5000);
  EXPECT_EQ(got, Pattern(5000));
  BaggageClose(f, &err);
  EXPECT_TRUE(TitleIsValid(t));

  AsyncReadPause(r, true);
  int32_t done = 0, total = 0;
  const uint8_t* data = nullptr;
  for (int i = 0; i < 5000 && done < 5000; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    AsyncReadStatus(r, &done, &total, &data);
  }
  ASSERT_EQ(done, 5000);
  EXPECT_EQ(std::vector<uint8_t>(data, data + done), Pattern(5000));
  AsyncReadClose(r, &err);
  EXPECT_FALSE(TitleIsValid(t));  // the last reference went with the read
}

// The progress callback may close its own read: the thread ends when the callback returns
// and frees the read, releasing the title.
TEST_F(Baggage, AReadClosedFromItsCallbackEndsCleanly) {
  std::atomic<AsyncRead*> read{nullptr};
  std::atomic<int> calls{0};
  std::promise<uint16_t> closed;
  uint16_t err = 99;
  AsyncRead* r = AsyncReadStart(
      title_,
      [&](intptr_t) {
        // A second close, or a second set_value on the promise, would be an error, so later calls
        // return at once; the count at the end shows that none came.
        if (++calls != 1) return;
        uint16_t closeError = 99;
        AsyncReadClose(read.load(), &closeError);
        closed.set_value(closeError);
      },
      0, 100, 512, "PIC.BMP", true, 0, 0, &err);
  ASSERT_NE(r, nullptr);
  // The handle must be stored before the read is resumed, as the callback loads it on another
  // thread.
  read = r;
  AsyncReadPause(r, true);
  auto closing = closed.get_future();
  ASSERT_EQ(closing.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(closing.get(), 0);
  Title* t = std::exchange(title_, nullptr);
  TitleClose(t);
  // The callback has answered before its thread frees the read, so the release of the title has to
  // be polled for.
  for (int i = 0; i < 5000 && TitleIsValid(t); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_FALSE(TitleIsValid(t)) << "the read was never freed";
  EXPECT_EQ(calls.load(), 1);
}

// Only regular files are opened from disk: a FIFO named like a media file or a title must
// not block, and a folder is not a file.
TEST_F(Baggage, OnlyRegularFilesOpenFromDisk) {
  // Opening a FIFO for reading normally blocks until someone opens it for writing, and nobody does
  // here.
  const auto fifo = dir_ / "SOUND.WAV";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto fifoTitle = dir_ / "PIPE.M14";
  ASSERT_EQ(::mkfifo(fifoTitle.c_str(), 0600), 0);
  stdfs::create_directory(dir_ / "FOLDER.BMP");
  struct Case {
    const char* what;
    stdfs::path path;
    // Returns true for a wrong outcome, which for media files includes a refusal with some other
    // error code.
    std::function<bool(const stdfs::path&)> opens;
  } cases[] = {
      {"media file that is a FIFO", fifo,
       [](const stdfs::path& p) {
         uint16_t err = 0;
         BaggageFile* f = BaggageOpen(nullptr, p.string(), false, &err);
         BaggageClose(f, nullptr);
         return f != nullptr || err != TITLE_ERR_BAGGAGE_NOT_FOUND;
       }},
      {"media file that is a folder", dir_ / "FOLDER.BMP",
       [](const stdfs::path& p) {
         uint16_t err = 0;
         BaggageFile* f = BaggageOpen(nullptr, p.string(), false, &err);
         BaggageClose(f, nullptr);
         return f != nullptr || err != TITLE_ERR_BAGGAGE_NOT_FOUND;
       }},
      {"title that is a FIFO", fifoTitle,
       [](const stdfs::path& p) {
         Title* t = TitleOpen(p.string());
         TitleClose(t);
         return t != nullptr;
       }},
      {"container that is a FIFO", fifoTitle,
       [](const stdfs::path& p) {
         fs::ContainerPtr c(fs::ContainerOpen(p.string(), fs::CONTAINER_READ_ONLY));
         return c != nullptr;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The open runs on its own thread so that a blocked one can be timed. The future from
    // std::async waits for that thread when destroyed, so a blocked open must be released before
    // the loop goes on.
    auto opened = std::async(std::launch::async, c.opens, c.path);
    if (opened.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      ADD_FAILURE() << "the open blocked";
      // Give the blocked reader a writer so that it returns.
      const int fd = ::open(c.path.c_str(), O_WRONLY);
      if (fd >= 0) ::close(fd);
    }
    EXPECT_FALSE(opened.get());
  }
}

}  // namespace
}  // namespace tb
