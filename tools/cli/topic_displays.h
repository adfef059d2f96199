#pragma once
// The commands that draw one topic (render, print) see it as the viewer does: through the
// programming interface's display objects, one per region, on an off-screen window.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/fake_window.h"
#include "tomebox/display.h"
#include "tomebox/handles.h"

namespace tb::cli {

// A window nobody sees: its device contexts come from `makeDevice`.
class OffscreenWindow : public platform::FakeWindow {
 public:
  OffscreenWindow(platform::Size size, std::function<std::unique_ptr<platform::Device>()> makeDevice)
      : FakeWindow(size), makeDevice_(std::move(makeDevice)) {}
  std::unique_ptr<platform::Device> device() override { return makeDevice_(); }

 private:
  std::function<std::unique_ptr<platform::Device>()> makeDevice_;
};

struct TopicDisplays {
  TitlePtr title;
  RecordAddress address = 0;  // the topic's first record
  std::string caption;        // the topic's title (Windows-1252), empty when it has none
  int32_t number = -1;
  // The regions the topic has, non-scrolling first, each chosen on its display object.
  std::vector<DisplayPtr> regions;
};

// Opens `titleName` and chooses topic `topic` (UTF-8 as given on the command line: a topic
// number, else a context string) on a display object per region, attached to `window`.
// Nothing, with `error` set, when the title or topic cannot be found.
std::optional<TopicDisplays> ShowTopicRegions(const std::string& titleName, const std::string& topic,
                                              platform::Window& window, std::string* error);

}  // namespace tb::cli
