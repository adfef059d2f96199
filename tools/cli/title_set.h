#pragma once
// Finding the title file of a title set folder, for commands that take DIR.

#include <optional>
#include <string>

#include "titleset/groups.h"

namespace tb {
struct Title;
}

namespace tb::cli {

// The title file of the set in `dir`: the name on the first line of "contents.lkt" (with
// ".M14" appended when that alone does not exist), else the only ".M14" file in the folder.
std::optional<std::string> FindTitleFile(const std::string& dir);

// The title's group records (type 13), one per call, as LoadGroups reads them.
app::GroupEntrySource GroupEntriesOf(Title* title);

}  // namespace tb::cli
