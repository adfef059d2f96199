#pragma once
// The tip of the day without its window: the tips file "tips.txt" of the title set and the
// state kept in the profile section "Tip":
//
//   StartUp    integer; 0 (or absent) shows the tips at start-up
//   FilePos    integer; where the next tip is read from
//   TimeStamp  text; the tips file's modification time as last seen
//
// One tip per line; lines that begin with a blank, a tab or ";" are skipped (an empty line is
// an empty tip). At the end of the file the tips start again from the first. A file edited
// since the last run (another modification time) starts from its first tip.

#include <cstdint>
#include <optional>
#include <string>

#include "common/text_line.h"
#include "platform/profile_file.h"

namespace tb::app {

inline constexpr const char* kTipSection = "Tip";
inline constexpr const char* kTipsMissing = "Tips file does not exist in the prescribed directory";
inline constexpr const char* kTipsTrouble = "Trouble reading the tips file";

class TipFile {
 public:
  enum class State { Missing, Unreadable, Ready };

  // Opens "tips.txt" in `titleSetDir` and positions it (see state()). A position that cannot
  // be taken has been reported with kTipsTrouble.
  TipFile(platform::ProfileFile profile, const std::string& titleSetDir);
  // Writes the read position to FilePos when the file was open.
  ~TipFile();
  TipFile(const TipFile&) = delete;
  TipFile& operator=(const TipFile&) = delete;

  static bool showAtStartup(const platform::ProfileFile& profile);
  // What the Close button keeps: StartUp = 0 when the tips are to show at start-up, else 1.
  static void writeShowAtStartup(const platform::ProfileFile& profile, bool show);

  State state() const { return state_; }
  // The next tip, or nothing when there is no file or it could not be read (reported then).
  // A file without any tip line gives empty text.
  std::optional<std::string> nextTip();
  // Offset of the next read.
  size_t position() const { return stream_ ? stream_->tell() : 0; }

 private:
  platform::ProfileFile profile_;
  std::optional<TextStream> stream_;
  State state_ = State::Missing;
};

// A file's modification time as the tips state keeps it: "Wed Jun 30 21:49:08 1993" in local
// time. Empty when the file has none.
std::string ModificationTimeText(const std::string& path);

}  // namespace tb::app
