#pragma once
// Opening a title and finding one topic named by number or context string, for the commands
// that show a single topic (text, rtf, render, print).

#include <memory>
#include <optional>
#include <string>

#include "layout/image_window.h"
#include "layout/layout_context.h"
#include "layout/picture_source.h"
#include "title/font_table.h"
#include "title/topic_store.h"
#include "title/topic_walk.h"

namespace tb {
struct Title;
}

namespace tb::cli {

struct TopicTarget {
  std::shared_ptr<Title> title;  // closes the title when the last copy goes
  TopicStore* store = nullptr;
  const FontTable* fonts = nullptr;
  TopicEntry topic;
  // The records of both regions: [nsr, nsrEnd) and [sr, srEnd); kNoAddress when absent.
  RecordAddress nsr = kNoAddress, nsrEnd = kNoAddress, sr = kNoAddress, srEnd = kNoAddress;
  // The title's pictures (with their cache) and image windows, for every context laying it out.
  std::shared_ptr<layout::TitlePictureSource> pictures;
  std::shared_ptr<layout::TitleWindowSource> windows;
  void AttachSources(layout::LayoutContext& ctx) const;
};

// `titleName` and `topic` as given on the command line (UTF-8). A topic is a number, else a
// context string (compared without regard to case). Empty with `error` set when not found.
std::optional<TopicTarget> OpenTopic(const std::string& titleName, const std::string& topic, std::string* error);

}  // namespace tb::cli

namespace tb::layout {
class LayoutContext;
}

namespace tb::cli {

// Lays out both regions of the topic in display mode into `ctx` (its items freed first, the
// title's picture and window sources attached), one item below the other from y = 0. Returns
// the total height, or -1 with `error` set.
int LayOutTopic(layout::LayoutContext& ctx, const TopicTarget& t, std::string* error);

}  // namespace tb::cli
