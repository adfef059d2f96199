#pragma once
// Reading the printed-page tables of a title-set folder ("vares.001" and "vares.000"; see
// page_table.h for the layouts) into its groups.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/text_line.h"
#include "titleset/groups.h"

namespace tb::app {

// Codes of the conditions that make the page tables unusable (the application ends with them).
inline constexpr int kPageImageNoMemory = 401;
inline constexpr int kPageImageRead = 402;
inline constexpr int kPageKeysOpen = 403;
inline constexpr int kPageUnknownGroup = 405;

struct PageTableLoad {
  int code = 0;         // 0, or one of the codes above
  std::string message;  // for the user, with the code
  bool ok() const { return code == 0; }
};

// `dir` ends with a separator. Without "vares.001" there are no page numbers (*available false)
// and nothing fails. Otherwise the whole file goes into `image` and each line of "vares.000"
// gives the named group the next record of it; `image` must outlive the groups and not be
// resized. A pair of files whose records would reach past the end of "vares.001" is a read error.
PageTableLoad ReadPageTables(const std::string& dir, GroupTable& groups, std::vector<uint8_t>& image,
                             bool* available);

// The second half, on files already read: gives each group named by a line of `keys` the next
// record of `image`.
PageTableLoad AssignPageTables(GroupTable& groups, std::span<const uint8_t> image, TextStream& keys);

}  // namespace tb::app
