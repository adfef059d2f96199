/*
 * Turns the text values of the options file into strings, integers, reals and permission flags,
 * and writes them back. The typed getters go through ReadOption and the typed writers through
 * WriteOption, so key handling sits in the first and failure reporting in the second. The number
 * parsers read as much of the text as fits and fall back to 0, so a damaged entry does not stop
 * the program.
 */
#include "app/core/options.h"

#include <charconv>
#include <cstdio>
#include <limits>

#include "platform/ui_services.h"

namespace tb::app {
namespace {

// Drops one leading "-" only, so "--X" looks up "-X".
std::string_view Lookup(std::string_view key) {
  if (!key.empty() && key.front() == '-') key.remove_prefix(1);
  return key;
}

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

// Converts by hand in 64 bits, so the sum cannot overflow before it is clamped.
int32_t ParseLeadingInt(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && IsSpace(s[i])) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  int64_t v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    v = v * 10 + (s[i] - '0');
    // Holds v at 2147483648, one past the positive maximum, so that "-2147483648" still negates to
    // the exact minimum. "99999999999" stays at that value and is cut to 2147483647 below.
    if (v > int64_t(std::numeric_limits<int32_t>::max()) + 1) v = int64_t(std::numeric_limits<int32_t>::max()) + 1;
  }
  if (negative) v = -v;
  if (v > std::numeric_limits<int32_t>::max()) v = std::numeric_limits<int32_t>::max();
  return int32_t(v);
}

double ParseLeadingReal(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && IsSpace(s[i])) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  // from_chars takes no sign of its own here (a second "-" would be accepted otherwise).
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) return 0.0;
  double v = 0.0;
  auto r = std::from_chars(s.data() + i, s.data() + s.size(), v, std::chars_format::general);
  // A number out of range takes the other path: from_chars then leaves v unchanged at 0.0.
  if (r.ec == std::errc::invalid_argument) return 0.0;
  return negative ? -v : v;
}

std::string FormatG(double value) {
  // Ample for six significant digits: "-1.23457e-308" takes 13 characters.
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 6);
  return std::string(buf, r.ptr);
}

std::string Options::ReadOption(std::string_view key) const {
  return file_.getString(kOptionSection, Lookup(key), 2047);
}

void Options::ReadOptionInto(std::string_view key, std::string& destination) const { destination = ReadOption(key); }

int32_t Options::ReadOptionInt(std::string_view key) const { return ParseLeadingInt(ReadOption(key)); }

double Options::ReadOptionReal(std::string_view key) const { return ParseLeadingReal(ReadOption(key)); }

bool Options::WriteOption(std::string_view key, std::string_view value) const {
  using Result = platform::ProfileFile::WriteResult;
  Result result = file_.write(kOptionSection, key, value);
  if (result == Result::Written) {
    // A successful write rearms the message, so a later failure is told again.
    toldFailure_ = false;
    return true;
  }
  // Told once while writes keep failing, not at every one of a series (start-up writes several).
  if (!toldFailure_) {
    toldFailure_ = true;
    const std::string file = "The options file [" + file_.path().string() + "]";
    const std::string text =
        result == Result::Unreadable
            ? file + " could not be read, so it was not written over: that would lose the settings it holds. "
                     "Your change of settings was not saved."
            : file + " could not be written. Your change of settings was not saved.";
    platform::Ui().messageBox(text, "Problem", platform::MsgIcon::Warning);
  }
  return false;
}

bool Options::WriteOptionUInt(std::string_view key, uint32_t value) const {
  return WriteOption(key, std::to_string(value));
}

bool Options::WriteOptionReal(std::string_view key, double value) const { return WriteOption(key, FormatG(value)); }

// An absent entry reads as empty text and is therefore granted; so is "00", since text is compared
// and not a number.
bool Options::IsPermitted(std::string_view key) const { return ReadOption(key) != "0"; }

}  // namespace tb::app
