/*
 * Opens a title, finds one topic by number or context string and lays out its regions. OpenTopic
 * fills a TopicTarget with the title, its store and fonts, the record ranges of both regions and
 * the sources for pictures and windows. LayOutTopic then walks those ranges, loads the records and
 * stacks the resulting items downwards. The target keeps the title open, so it has to stay alive
 * while a layout context uses its sources.
 */
#include "cli/topic_arg.h"
#include "cli/open_title.h"

#include <cstdlib>
#include <strings.h>

#include "common/cp1252.h"
#include "title/font_loader.h"
#include "title/title_state.h"
#include "title/topic_title.h"

namespace tb::cli {

std::optional<TopicTarget> OpenTopic(const std::string& titleName, const std::string& topic, std::string* error) {
  TitlePtr opened = OpenTitleFor(titleName, Utf8ToCp1252(titleName), error);
  if (!opened) return std::nullopt;
  TopicTarget t;
  t.title = std::move(opened);
  t.store = TitleTopicStore(t.title.get());
  t.fonts = TitleFontTable(t.title.get());
  if (!t.store) {
    *error = "the title has no topics";
    return std::nullopt;
  }
  auto topics = ListTopics(*t.store);
  if (!topics) {
    *error = "|TOPIC: " + topics.status().where + " (error " + std::to_string(topics.code()) + ")";
    return std::nullopt;
  }
  char* end = nullptr;
  const long number = std::strtol(topic.c_str(), &end, 10);
  // The whole string must parse for it to count as a number: "12" is topic 12, while "12a" stops
  // at the letter and is looked up as a context string.
  const bool isNumber = !topic.empty() && *end == '\0' && number >= 0;
  const std::string context = Utf8ToCp1252(topic);
  for (const TopicEntry& e : *topics) {
    if (isNumber ? e.number == uint32_t(number) : strcasecmp(e.context.c_str(), context.c_str()) == 0) {
      t.topic = e;
      break;
    }
  }
  if (t.topic.headerAddress == kNoAddress) {
    *error = "no topic '" + topic + "' in the title";
    return std::nullopt;
  }
  const TopicHeaderRecord& h = t.topic.header;
  t.nsr = h.NonScrollingStart();
  t.sr = h.ScrollingStart();
  // The non-scrolling region ends where the scrolling one starts, or at the end of the topic when
  // there is no scrolling region.
  t.nsrEnd = t.sr != kNoAddress ? t.sr : h.TopicEnd();
  t.srEnd = h.TopicEnd();
  // The sources keep the title open as long as they live.
  t.pictures = std::shared_ptr<layout::TitlePictureSource>(new layout::TitlePictureSource(t.title.get()),
                                                           [keep = t.title](layout::TitlePictureSource* p) { delete p; });
  t.windows = std::shared_ptr<layout::TitleWindowSource>(new layout::TitleWindowSource(t.title.get()),
                                                         [keep = t.title](layout::TitleWindowSource* p) { delete p; });
  return t;
}

// Hands over raw pointers: the context borrows the sources and does not keep them or the title
// alive.
void TopicTarget::AttachSources(layout::LayoutContext& ctx) const {
  if (pictures) ctx.setPictureSource(pictures.get());
  if (windows) ctx.setWindowSource(windows.get());
}

}  // namespace tb::cli

#include "layout/layout.h"

namespace tb::cli {

int LayOutTopic(layout::LayoutContext& ctx, const TopicTarget& t, std::string* error) {
  ctx.FreeAllLayoutItems();
  t.AttachSources(ctx);
  int y = 0;
  const std::pair<RecordAddress, RecordAddress> regions[] = {{t.nsr, t.nsrEnd}, {t.sr, t.srEnd}};
  for (const auto& [from, to] : regions) {
    // An absent region is skipped and adds no height.
    if (from == kNoAddress) continue;
    auto chain = RecordChain(*t.store, from, to);
    if (!chain) {
      *error = "|TOPIC: " + chain.status().where;
      return -1;
    }
    for (RecordAddress r : *chain) {
      auto fc = t.store->LoadFcObject(r);
      if (!fc) {
        *error = "|TOPIC record " + std::to_string(r) + ": error " + std::to_string(fc.code());
        return -1;
      }
      const int index = layout::LayOutFC(ctx, std::move(*fc), false, false);
      if (index < 0) {
        *error = "record " + std::to_string(r) + ": layout failed (error 1001)";
        return -1;
      }
      layout::LayoutItem* item = ctx.Item(index);
      item->y = y;
      // Items of height 30 and 20 land at y 0 and 30, and the function returns 50.
      y += item->height;
    }
  }
  return y;
}

}  // namespace tb::cli
