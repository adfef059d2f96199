/*
 * Reads the arguments in one pass from left to right, then checks the options against each other.
 * A problem is reported by filling error, which stops the pass, so the first one wins and later
 * arguments stay unread. The raw argv scan is separate because its answer is needed before Qt
 * starts.
 */
#include "app/startup/command_line.h"

#include <charconv>
#include <string_view>

namespace tb::app {
namespace {

// Both numbers must use up their whole part: "1024x768" splits at index 4 and passes, while
// "1024x768px" fails because parsing stops at the p. The outputs are written only on success, so a
// bad size leaves the defaults.
bool ParseSize(std::string_view text, int& width, int& height) {
  size_t x = text.find_first_of("xX");
  if (x == std::string_view::npos) return false;
  int w = 0, h = 0;
  auto rw = std::from_chars(text.data(), text.data() + x, w);
  auto rh = std::from_chars(text.data() + x + 1, text.data() + text.size(), h);
  if (rw.ec != std::errc() || rw.ptr != text.data() + x || rh.ec != std::errc() ||
      rh.ptr != text.data() + text.size())
    return false;
  // Big enough for the frame's own parts, small enough for an image in memory.
  if (w < 200 || h < 150 || w > 8192 || h > 8192) return false;
  width = w;
  height = h;
  return true;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine cl;
  // Steps i past the value so that the loop does not read it as an argument. Whatever follows is
  // taken, even text starting with a dash.
  auto value = [&](size_t& i, const std::string& option) -> std::optional<std::string> {
    if (i + 1 >= args.size()) {
      cl.error = option + " needs a value";
      return std::nullopt;
    }
    return args[++i];
  };
  for (size_t i = 0; i < args.size() && cl.error.empty(); ++i) {
    const std::string& a = args[i];
    if (a == "--no-splash") {
      cl.splash = false;
    } else if (a == "--config-dir") {
      if (auto v = value(i, a)) cl.configDir = *v;
    } else if (a == "--screenshot") {
      if (auto v = value(i, a)) cl.screenshot = *v;
    } else if (a == "--topic") {
      if (auto v = value(i, a)) cl.topic = *v;
    } else if (a == "--size") {
      // Testing v first keeps the "needs a value" error from being replaced.
      if (auto v = value(i, a); v && !ParseSize(*v, cl.width, cl.height))
        cl.error = "--size wants WIDTHxHEIGHT, from 200x150 to 8192x8192";
    } else if (a == "--help" || a == "-h") {
      cl.help = true;
    } else if (a == "--version") {
      cl.version = true;
    } else if (a.size() > 1 && a[0] == '-') {
      // A lone "-" does not get here; it counts as a title set.
      cl.error = "unknown option " + a;
    } else if (cl.titleSet.empty()) {
      cl.titleSet = a;
    } else {
      cl.error = "more than one title set: " + a;
    }
  }
  // Runs after the pass because options may come in any order.
  if (cl.error.empty() && cl.screenshot) {
    cl.splash = false;
    if (cl.titleSet.empty()) cl.error = "--screenshot needs a title set";
  }
  if (cl.error.empty() && !cl.screenshot && (!cl.topic.empty()))
    cl.error = "--topic is for --screenshot";
  return cl;
}

bool WantsScreenshot(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::string_view(argv[i]) == "--screenshot") return true;
  return false;
}

}  // namespace tb::app
