/*
 * Shows one topic through the public display interface, with one display object per region. The
 * topic argument becomes a record address, both regions are tried in turn on the caller's window,
 * and the displays that could show theirs are kept in that order beside the title handle.
 */
#include "cli/topic_displays.h"

#include <cstdint>
#include <cstdlib>

#include "common/cp1252.h"
#include "tomebox/navigation.h"

namespace tb::cli {

std::optional<TopicDisplays> ShowTopicRegions(const std::string& titleName, const std::string& topic,
                                              platform::Window& window, std::string* error) {
  TopicDisplays t;
  TitleOpenFailure why;
  t.title.reset(TitleOpenWithReason(Utf8ToCp1252(titleName), &why));
  if (!t.title) {
    *error = "cannot open title '" + titleName + "': " + why.reason + " (error " + std::to_string(why.code) + ")";
    return std::nullopt;
  }
  char* end = nullptr;
  const long number = std::strtol(topic.c_str(), &end, 10);
  // The upper bound keeps the cast to int32_t exact. A larger number is looked up as a context
  // string instead.
  const bool isNumber = !topic.empty() && *end == '\0' && number >= 0 && number <= INT32_MAX;
  const int64_t address = isNumber ? TitleAddressOfTopic(t.title.get(), int32_t(number))
                                   : TitleAddressOfContext(t.title.get(), Utf8ToCp1252(topic));
  if (address < 0) {
    *error = "no topic '" + topic + "' in the title";
    return std::nullopt;
  }
  t.address = RecordAddress(address);
  for (int region : {DISPLAY_REGION_NON_SCROLLING, DISPLAY_REGION_SCROLLING}) {
    uint16_t e = 0;
    DisplayPtr d = DisplayCreate(t.title.get(), &e);
    if (!d) {
      *error = "no display object (error " + std::to_string(e) + ")";
      return std::nullopt;
    }
    DisplayAttachWindow(d.get(), &window, &e);
    // A topic without a non-scrolling region has nothing to show there; that is normal.
    if (!DisplayShowAt(d.get(), t.address, region, 0, &e)) {
      if (e == TITLE_ERR_NO_LAYOUT) continue;
      *error = "cannot show the topic (error " + std::to_string(e) + ")";
      return std::nullopt;
    }
    // Caption and number belong to the topic, not the region, so they are read once, from the
    // first display that shows something.
    if (t.regions.empty()) {
      t.caption = DisplayGetTitle(d.get()).value_or("");
      t.number = DisplayTopicNumber(d.get());
    }
    t.regions.push_back(std::move(d));
  }
  // Reached when both regions answered that there is no layout, which leaves nothing to draw.
  if (t.regions.empty()) {
    *error = "no topic '" + topic + "' in the title";
    return std::nullopt;
  }
  return t;
}

}  // namespace tb::cli
