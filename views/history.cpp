/*
 * Treats the root's children as a bounded stack: entries join and leave at the back, and overflow
 * goes from the front.
 */
#include "views/history.h"

namespace tb::views {

bool History::record(std::string label, int32_t topic, uint32_t address, uint32_t offset) {
  if (!recording_) return false;
  root_->AddChild("TNUM", "B", "", topic, std::move(label), "", address, offset, 0, "");
  if (root_->Children.size() > kMaxEntries) root_->Children.front()->DeleteTree();
  return true;
}

std::optional<History::Position> History::popNewest() {
  if (root_->Children.empty()) return std::nullopt;
  app::CDispList* newest = root_->Children.back().get();
  // Copied out before DeleteTree, after which the item must not be read.
  const Position p{newest->Address, newest->Offset};
  newest->DeleteTree();
  return p;
}

}  // namespace tb::views
