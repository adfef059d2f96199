#pragma once
// Finding topics by name: the context strings that jumps, bookmarks and the command line use.

#include <cstdint>
#include <string_view>

#include "tomebox/title.h"

namespace tb {

// TopicAddress of the topic with this context string (its ContextHash looked up in
// "|CONTEXT"), or -1 when there is none, the string is empty or the handle is invalid.
int64_t TitleLookupContext(Title* title, std::string_view context);

}  // namespace tb
