#pragma once
// Writer of display-list files: the contents list "contents.lkt" of a title set (identifiers
// without prefix: 0001, 0002.0001, ...) and, with the prefix "1000", bookmark files.
//
//   header line (the title-set name, at most 62 characters are read back)
//   per item in pre-order: "@", identifier, kind, reference, context, "", annotation, label,
//                          address, offset, page, topic number ("%u")
//   "!"
// Lines end in CR LF. Annotations hold line feeds as the byte 0x01.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tb::builder {

struct DisplayListItem {
  std::string kind;  // "+" folder, "B" context bookmark, "T" topic number, "G" group
  std::string label;
  std::string ref;
  std::string context;
  std::string annotation;  // line feeds are stored as 0x01
  uint32_t address = 0;
  uint32_t offset = 0;
  int32_t page = 0;
  int32_t topic = 0;
  std::vector<DisplayListItem> children;
};

// The file's bytes. Identifiers are generated from the tree's shape under `prefix` (empty for a
// contents list: the top level is then "0001", "0002", ...).
std::string WriteDisplayList(std::string_view header, const std::vector<DisplayListItem>& items,
                             std::string_view prefix = {});

}  // namespace tb::builder
