#pragma once
// Opening a title file's container for the commands that look inside it (ls, cat).

#include <string>

#include "container/container_file.h"

namespace tb::cli {

// Opens `path` read-only; on failure returns null and a message for the user in `message`
// (missing file, or damaged with the container's error code).
fs::ContainerPtr OpenTitleContainer(const std::string& path, std::string* message);

}  // namespace tb::cli
