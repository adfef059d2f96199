/*
 * Opens media by name as a MediaStream, either a baggage file inside a title ("title+file") or a
 * plain disk file. OpenMediaFile chooses between them by the installed flag and the file name.
 * Both stream classes forward reads and seeks to the baggage calls and own their handles, which
 * they release when destroyed.
 */
#include "tomebox/title_stream.h"

#include "title/media_file.h"

#include <atomic>

#include "platform/paths.h"
#include "tomebox/baggage.h"
#include "tomebox/title.h"

namespace tb {
namespace {

std::atomic<bool> gInstalled{false};
std::atomic<bool> gDllLoading{true};

class TitleStream : public MediaStream {
 public:
  TitleStream(Title* title, BaggageFile* file) : title_(title), file_(file) {}
  ~TitleStream() override {
    // The baggage file came from the title, so it is closed before the title reference is given
    // up.
    BaggageClose(file_, nullptr);
    TitleClose(title_);
  }
  int32_t read(void* buffer, int32_t count) override { return BaggageRead(file_, buffer, count, nullptr); }
  int32_t seek(int32_t offset, int origin) override { return BaggageSeek(file_, offset, origin, nullptr); }

 private:
  Title* title_;
  BaggageFile* file_;
};

// A disk file through the same baggage interface (no title needed).
class DiskStream : public MediaStream {
 public:
  explicit DiskStream(BaggageFile* file) : file_(file) {}
  ~DiskStream() override { BaggageClose(file_, nullptr); }
  int32_t read(void* buffer, int32_t count) override { return BaggageRead(file_, buffer, count, nullptr); }
  int32_t seek(int32_t offset, int origin) override { return BaggageSeek(file_, offset, origin, nullptr); }

 private:
  BaggageFile* file_;
};

}  // namespace

void InstallTitleIoProc() {
  gInstalled = true;
  // RemoveTitleIoProc leaves this flag alone, so it stays false once the procedure has been
  // installed.
  gDllLoading = false;
}

void RemoveTitleIoProc() { gInstalled = false; }
bool TitleIoProcInstalled() { return gInstalled; }
bool EmbeddedDllLoadingEnabled() { return gDllLoading; }

Result<std::unique_ptr<MediaStream>> OpenTitleStream(std::string_view name) {
  // The first '+' splits the name: "a.m14+b+c" opens title "a.m14" and baggage "b+c".
  const size_t plus = name.find('+');
  if (plus == std::string_view::npos) return Fail(MMIO_ERR_BAD_NAME, "no '+' in " + std::string(name));
  Title* title = TitleOpenEx(name.substr(0, plus), nullptr, 0);
  if (!title) return Fail(MMIO_ERR_CANNOT_OPEN, "title " + std::string(name.substr(0, plus)));
  uint16_t error = 0;
  BaggageFile* file = BaggageOpen(title, name.substr(plus + 1), true, &error);
  if (!file) {
    // No stream owns the title yet, so this path has to close it.
    TitleClose(title);
    return Fail(MMIO_ERR_CANNOT_OPEN, "baggage " + std::string(name.substr(plus + 1)));
  }
  return std::unique_ptr<MediaStream>(std::make_unique<TitleStream>(title, file));
}

Result<std::unique_ptr<MediaStream>> OpenMediaFile(std::string_view name) {
  const std::string normal = platform::NormaliseSeparators(name);
  const size_t slash = normal.rfind('/');
  // Just the last path component is tested, in lower case: "dir/BOOK.M14+Pic" matches, while
  // "x.m14+y/clip" does not. The name is passed on to be opened as the caller gave it.
  const std::string file = platform::AsciiLower(slash == std::string::npos ? normal : normal.substr(slash + 1));
  if (gInstalled && file.find(".m14+") != std::string::npos) return OpenTitleStream(name);
  uint16_t error = 0;
  BaggageFile* disk = BaggageOpen(nullptr, name, false, &error);
  if (!disk) return Fail(MMIO_ERR_CANNOT_OPEN, std::string(name));
  return std::unique_ptr<MediaStream>(std::make_unique<DiskStream>(disk));
}

std::unique_ptr<MediaStream> OpenMediaFile(std::string_view name, uint16_t* error) {
  auto opened = OpenMediaFile(name);
  // Callers may pass a null error pointer; otherwise it is written on success too, as 0.
  if (error) *error = opened.ok() ? 0 : opened.code();
  return opened.ok() ? std::move(*opened) : nullptr;
}

}  // namespace tb
