/*
 * Deals out the lines of a tips file one at a time and remembers between runs how far the reader
 * has got. The constructor compares the file's time stamp with the profile to choose the starting
 * offset, nextTip moves the stream on, and the destructor stores the offset reached.
 */
#include "app/startup/tip_file.h"

#include <sys/stat.h>

#include <ctime>

#include "app/core/options.h"
#include "platform/paths.h"
#include "platform/ui_services.h"

namespace tb::app {
namespace {

constexpr size_t kTipBuffer = 1000;

bool IsTip(const std::string& line) {
  if (line.empty()) return true;
  const char c = line[0];
  return c != ' ' && c != '\t' && c != '\n' && c != ';';
}

void ReportTrouble() { platform::Ui().messageBox(kTipsTrouble, "tomebox", platform::MsgIcon::Warning); }

}  // namespace

std::string ModificationTimeText(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  char buffer[32] = {};
  const time_t t = st.st_mtime;
  if (!::ctime_r(&t, buffer)) return {};
  std::string text(buffer);
  // ctime_r ends its text with a newline, which is dropped to keep the profile value on one line.
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

TipFile::TipFile(platform::ProfileFile profile, const std::string& titleSetDir) : profile_(std::move(profile)) {
  auto path = platform::ResolvePath(titleSetDir + "tips.txt");
  if (path) stream_ = TextStream::open(*path);
  if (!stream_) return;

  const std::string stamp = ModificationTimeText(path->string());
  int64_t start = 0;
  // A changed stamp leaves start at 0, because an offset saved for the old text could fall in the
  // middle of a line of the new one.
  if (stamp != profile_.getString(kTipSection, "TimeStamp"))
    profile_.writeString(kTipSection, "TimeStamp", stamp);
  else
    start = ParseLeadingInt(profile_.getString(kTipSection, "FilePos"));
  if (!stream_->seek(start)) {
    state_ = State::Unreadable;
    ReportTrouble();
    return;
  }
  state_ = State::Ready;
}

TipFile::~TipFile() {
  // This also runs in the Unreadable state, where the stream is still held; only a missing file
  // leaves FilePos untouched.
  if (stream_) profile_.writeString(kTipSection, "FilePos", std::to_string(stream_->tell()));
}

bool TipFile::showAtStartup(const platform::ProfileFile& profile) {
  return ParseLeadingInt(profile.getString(kTipSection, "StartUp")) == 0;
}

void TipFile::writeShowAtStartup(const platform::ProfileFile& profile, bool show) {
  profile.writeString(kTipSection, "StartUp", show ? "0" : "1");
}

std::optional<std::string> TipFile::nextTip() {
  if (state_ != State::Ready) return std::nullopt;
  // Starting again from the top once more than that means the file holds no tip at all.
  int restarts = 0;
  for (;;) {
    std::optional<std::string> line = ReadTextLine(*stream_, kTipBuffer);
    if (!line) {
      // The first end may come from a start in mid-file, with tips still unread above it. A second
      // end means a full pass from offset 0 found none.
      if (++restarts > 1) return std::string();
      stream_->seek(0);  // cannot fail on a file held in memory
      continue;
    }
    if (IsTip(*line)) return line;
  }
}

}  // namespace tb::app
