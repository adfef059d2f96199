#pragma once
// Opening a title file's container for the commands that look inside it (ls, cat).

#include <string>

#include "tomebox/diagnostics.h"

namespace tb::cli {

// Opens `path` read-only; on failure returns null and a message for the user in `message`
// (missing file, or damaged with the container's error code).
diag::TitleContainerPtr OpenTitleContainer(const std::string& path, std::string* message);

}  // namespace tb::cli
