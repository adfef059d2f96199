#pragma once
// The viewer's command line (after Qt has taken its own options such as -platform):
//
//   tomebox [--no-splash] [--config-dir DIR] [TITLE-SET]
//   tomebox --screenshot OUT.png TITLE-SET [--topic CONTEXT] [--size WxH] [--config-dir DIR]
//
// The first argument that is not an option names the title set: its folder, or a file in it
// (the ".M14" title file or "contents.lkt", as a file manager hands them over).

#include <optional>
#include <string>
#include <vector>

namespace tb::app {

struct CommandLine {
  std::string titleSet;          // empty when none was given
  bool splash = true;            // the splash screen and the tip of the day may show
  std::string configDir;         // another folder for the options file
  // Screenshot mode: no window waits for a person; the main window is written as a PNG.
  std::optional<std::string> screenshot;
  std::string topic;             // a context string to show instead of the contents topic
  int width = 1024, height = 768;
  bool help = false, version = false;
  std::string error;             // set when the command line cannot be used
};

CommandLine ParseCommandLine(const std::vector<std::string>& args);  // args without argv[0]

// True when the raw arguments ask for screenshot mode (looked at before Qt starts, which
// must then be told to draw offscreen).
bool WantsScreenshot(int argc, char** argv);

inline constexpr const char* kUsage =
    "usage: tomebox [--no-splash] [--config-dir DIR] [TITLE-SET]\n"
    "       tomebox --screenshot OUT.png TITLE-SET [--topic CONTEXT] [--size WxH]\n"
    "TITLE-SET is the folder of a title set, or its title file or contents list.\n";

}  // namespace tb::app
