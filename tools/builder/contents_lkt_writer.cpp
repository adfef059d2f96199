/*
 * Flattens a tree of items into text lines between a header line and a closing "!". WriteItems
 * recurses with each item's identifier as the prefix for its children, so position alone decides
 * the numbering.
 */
#include "builder/contents_lkt_writer.h"

#include <cstdio>

namespace tb::builder {
namespace {

void Line(std::string& out, std::string_view text) {
  out += text;
  out += "\r\n";
}

void WriteItems(std::string& out, const std::vector<DisplayListItem>& items, const std::string& prefix) {
  for (size_t i = 0; i < items.size(); ++i) {
    const DisplayListItem& it = items[i];
    char number[16];
    std::snprintf(number, sizeof number, "%04u", unsigned(i + 1));
    // The first child of the second item becomes 0002.0001, or 1000.0002.0001 under the prefix
    // 1000.
    std::string id = prefix.empty() ? std::string(number) : prefix + "." + number;
    // A line feed left in the annotation would break the fixed order of lines per item.
    std::string annotation = it.annotation;
    for (char& c : annotation)
      if (c == '\n') c = '\x01';
    Line(out, "@");
    Line(out, id);
    Line(out, it.kind);
    Line(out, it.ref);
    Line(out, it.context);
    Line(out, "");
    Line(out, annotation);
    Line(out, it.label);
    // The casts write a topic of -1 as 4294967295.
    for (uint32_t n : {it.address, it.offset, uint32_t(it.page), uint32_t(it.topic)}) Line(out, std::to_string(n));
    WriteItems(out, it.children, id);
  }
}

}  // namespace

std::string WriteDisplayList(std::string_view header, const std::vector<DisplayListItem>& items,
                             std::string_view prefix) {
  std::string out;
  Line(out, header);
  WriteItems(out, items, std::string(prefix));
  Line(out, "!");
  return out;
}

}  // namespace tb::builder
