#pragma once
// The image window ("MVIMAGE"): the properties written in the embedded object's data text,
// its image file ("!" baggage, "+" resources, files beside the title; "BM" bitmap files and
// "lp"/"lP" picture files, or types a host registers), caption and notice line, hot regions
// (HOTMACRO, a "PLY2" file, a picture's own) with focus and highlights, and the messages it
// answers as an embedded window.

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "layout/embedded_window.h"
#include "layout/image_regions.h"
#include "layout/object_sources.h"
#include "layout/picture_file.h"
#include "platform/device.h"
#include "tomebox/title.h"

namespace tb::layout {

struct ImageWindowProperties {
  std::string fileName, file16Colour, caption, copyright, hotMacro, hotSpots, forceType;
  bool noPrint = false, noInvert = false;
};

// "[NAME=VALUE]" items (names without regard to case, blanks between items skipped, a value in
// double quotes with "" for one quote); a text that does not start with "[" is the file name.
ImageWindowProperties ParseImageWindowProperties(std::string_view text);

// The shown size of an image window with no caption: the first image of a picture file named
// as baggage ("!NAME"), else the 100 x 50 of "MVIMAGE:NOT FOUND".
platform::Size ImageWindowSize(Title* title, std::string_view data, const platform::DeviceCaps& device);

// An image type a host adds: `load` turns a file's bytes into a Dib (nothing: cannot show it).
// Types are matched by their code against a file's first bytes, or named by "FORCETYPE".
// Messages of 1024 and above that the window does not answer itself (0x7070 among them) go to
// `message` of the type that loaded its image; without one they answer 0, as for the built-in
// types.
struct ImageType {
  std::string code;  // up to 4 characters
  uint32_t flags = 0;
  std::function<std::optional<platform::Dib>(std::span<const uint8_t> file, intptr_t value)> load;
  intptr_t value = 0;
  std::function<intptr_t(uint32_t message, intptr_t wParam, void* lParam, intptr_t value)> message = nullptr;
};
// For this thread only, or for all threads. False for an empty code or one longer than 4.
bool RegisterImageType(bool allThreads, ImageType type);

// Files the image windows of this thread have loaded, shared by their name while in use.
std::shared_ptr<const std::vector<uint8_t>> SharedImageFile(const std::string& key,
                                                            const std::function<std::optional<std::vector<uint8_t>>()>& read);

class ImageWindow : public EmbeddedWindow {
 public:
  static constexpr std::string_view kNotFound = "MVIMAGE:NOT FOUND";

  // Null when the window is not made: for a printer with "NOPRINT".
  static std::unique_ptr<ImageWindow> create(const EwCreate& create);

  intptr_t message(uint32_t message, intptr_t wParam, void* lParam) override;
  void paint(platform::Device& device, const platform::Rect& update) override;

  const ImageWindowProperties& properties() const { return props_; }
  bool found() const { return found_; }
  platform::Size imageSize() const { return shown_; }
  platform::Size totalSize() const { return total_; }
  const RegionStore* regions() const { return regions_.get(); }
  int focusedRegion() const { return focus_; }
  // The client area visible in its parent (client coordinates), for focus; all when not set.
  std::optional<platform::Rect> visibleArea;

 private:
  ImageWindow() = default;
  void load(const EwCreate& create);
  std::optional<std::vector<uint8_t>> readFile(const EwCreate& create, const std::string& name) const;
  void lay(platform::Device* device);
  void drawImage(platform::Device& device, platform::Point at) const;
  void drawTexts(platform::Device& device, bool notice) const;
  void drawRegions(platform::Device& device) const;
  intptr_t hitTest(intptr_t which, EwHotspot* record) const;
  intptr_t focus(intptr_t how);
  void copyData(intptr_t format, EwCopyData* out) const;

  ImageWindowProperties props_;
  bool printer_ = false, found_ = false, focused_ = false, showAll_ = false;
  platform::Colour text_ = platform::kBlack, background_ = platform::kWhite;
  std::shared_ptr<const std::vector<uint8_t>> file_;
  std::optional<ImageType> type_;                   // the registered type that loaded the image
  std::optional<platform::Dib> dib_;                // bitmaps ("BM", and bitmaps of picture files)
  std::optional<DecodedPicture> picture_;           // "lp"/"lP"
  std::optional<platform::Bitmap> bitmap_;          // the Dib as the device draws it
  platform::Size shown_{100, 50}, total_{100, 50};
  std::vector<std::string> caption_, notice_;       // wrapped lines
  int lineHeight_ = 0;
  std::unique_ptr<RegionStore> regions_;
  int focus_ = -1;
  std::vector<int> highlights_;
};

// Registers "MVIMAGE" with the display object's window classes: its windows are image windows.
void RegisterImageWindowClass();

// Layout's windows for a title: image windows, other classes a placeholder.
class TitleWindowSource : public EmbeddedWindows {
 public:
  explicit TitleWindowSource(Title* title, platform::Window* parent = nullptr) : EmbeddedWindows(title, parent) {}
};

}  // namespace tb::layout
