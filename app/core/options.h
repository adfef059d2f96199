#pragma once
// The options: every setting is a text value in section "OPTITEM" of the options file.
// Options are read when needed and never cached, so a change takes effect at the next use;
// writes go to the file at once.
//
// Reads accept a key with a leading "-" and drop it ("-NEAR_SEARCH" and "NEAR_SEARCH" name the
// same entry); writes use the key as given. Numbers are converted without regard to the
// process's locale: the file is the same whatever language the desktop runs in.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/profile_file.h"

namespace tb::app {

inline constexpr const char* kOptionSection = "OPTITEM";

class Options {
 public:
  explicit Options(platform::ProfileFile file) : file_(std::move(file)) {}

  const platform::ProfileFile& file() const { return file_; }

  // Empty text when absent; at most 2046 characters.
  std::string ReadOption(std::string_view key) const;
  void ReadOptionInto(std::string_view key, std::string& destination) const;
  // Leading blanks, an optional sign, then digits up to the first other character; 0 when
  // there are none. Values past the 32-bit range are clamped.
  int32_t ReadOptionInt(std::string_view key) const;
  // The longest leading decimal floating-point number; 0.0 when there is none.
  double ReadOptionReal(std::string_view key) const;

  // False when the value could not be written; the user is told (once while writes keep
  // failing). An options file that exists but cannot be read is never written over.
  bool WriteOption(std::string_view key, std::string_view value) const;
  bool WriteOptionUInt(std::string_view key, uint32_t value) const;      // "%u"
  bool WriteOptionReal(std::string_view key, double value) const;        // "%g"

  // A permission is granted unless its value is exactly "0".
  bool IsPermitted(std::string_view key) const;

 private:
  platform::ProfileFile file_;
  mutable bool toldFailure_ = false;
};

// The conversions themselves, for other text that is read the same way.
int32_t ParseLeadingInt(std::string_view text);
double ParseLeadingReal(std::string_view text);
std::string FormatG(double value);

}  // namespace tb::app
