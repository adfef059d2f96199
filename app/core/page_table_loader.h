#pragma once
// Loading the printed-page tables ("vares.001" and "vares.000" in the title-set folder) at
// start-up, after the groups. See page_table.h for the file layouts.

#include <span>

#include "app/core/app_state.h"
#include "common/text_line.h"

namespace tb::app {

// Exit codes of the fatal conditions (the user is told through ShowWarning first).
inline constexpr int kExitPageImageNoMemory = 401;
inline constexpr int kExitPageImageRead = 402;
inline constexpr int kExitPageKeysOpen = 403;
inline constexpr int kExitPageUnknownGroup = 405;

// Without "vares.001" there are no page numbers and nothing is fatal. Otherwise each line of
// "vares.000" gives the named group the next record of "vares.001". A pair of files whose
// records would reach past the end of "vares.001" is rejected as a read error (402).
StartupResult LoadPageTables(CtomeboxApp& app);

// The second half of the load, on files already read: gives each group named by a line of
// `keys` the next record of `image` (which must outlive the groups).
StartupResult AssignPageTables(GroupTable& groups, std::span<const uint8_t> image, TextStream& keys);

}  // namespace tb::app
