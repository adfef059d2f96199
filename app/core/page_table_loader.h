#pragma once
// Loading the printed-page tables of the title set at start-up, after the groups
// (titleset/page_table_files.h reads them).

#include "app/core/app_state.h"
#include "titleset/page_table_files.h"

namespace tb::app {

// Exit codes of the fatal conditions (the user is told through ShowWarning first).
inline constexpr int kExitPageImageNoMemory = kPageImageNoMemory;
inline constexpr int kExitPageImageRead = kPageImageRead;
inline constexpr int kExitPageKeysOpen = kPageKeysOpen;
inline constexpr int kExitPageUnknownGroup = kPageUnknownGroup;

// Without "vares.001" there are no page numbers and nothing is fatal. Otherwise each line of
// "vares.000" gives the named group the next record of "vares.001". A pair of files whose
// records would reach past the end of "vares.001" is rejected as a read error (402).
StartupResult LoadPageTables(CtomeboxApp& app);

}  // namespace tb::app
