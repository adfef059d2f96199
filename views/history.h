#pragma once
// The positions a topic view has shown, oldest first, as display-list items under one root
// (Id "TNUM", Kind "B"), so that the history dialog can list them like bookmarks. At most 500
// are kept: the 501st pushes the oldest out.

#include <cstdint>
#include <optional>
#include <string>

#include "bookmarks/core/disp_list.h"

namespace tb::views {

class History {
 public:
  static constexpr size_t kMaxEntries = 500;

  struct Position {
    uint32_t address = 0;
    uint32_t offset = 0;
  };

  app::CDispList& root() { return *root_; }
  size_t size() const { return root_->Children.size(); }

  // Recording is off until the view is first shown, while the history dialog is open and while
  // Back shows a position.
  bool recording() const { return recording_; }
  void setRecording(bool on) { recording_ = on; }

  // Appends an entry when recording; false when not.
  bool record(std::string label, int32_t topic, uint32_t address, uint32_t offset);
  // Removes the newest entry and returns its position; nothing when the history is empty.
  std::optional<Position> popNewest();

 private:
  std::unique_ptr<app::CDispList> root_ = std::make_unique<app::CDispList>();
  bool recording_ = false;
};

}  // namespace tb::views
