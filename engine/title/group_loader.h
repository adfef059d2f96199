#pragma once
// Reading group files: from inside a title (baggage "<NAME>.GRP") or from a disk path.

#include <string_view>

#include "common/status.h"
#include "title/topic_group.h"

namespace tb {

struct Title;

// The name (without extension) is upper-cased and ".GRP" appended. Not found →
// TITLE_ERR_BAGGAGE_NOT_FOUND (1004); invalid handle → TITLE_ERR_BAD_ARGUMENT; otherwise as
// ParseGroupFile.
Result<TopicGroup> LoadTitleGroup(Title* title, std::string_view name);

// A group file on disk (matched without regard to letter case).
Result<TopicGroup> LoadGroupFile(std::string_view path);

}  // namespace tb
