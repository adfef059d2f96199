#pragma once
// Screenshot mode: the started viewer at the command line's size (and topic), written as a PNG
// of the main window. Nothing waits for a person.

namespace tb::app {

class Application;

inline constexpr int kExitScreenshotTopic = 2;   // no topic of that context string
inline constexpr int kExitScreenshotWrite = 3;   // the PNG could not be written

// Returns the process's exit code.
int WriteScreenshot(Application& app);

}  // namespace tb::app
