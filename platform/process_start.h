#pragma once
// Starting another program with the error number the system gives when that fails, for
// callers that tell the user why (the external editors). No shell is involved: the program
// and its arguments reach the system as they are.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tb::platform {

// The program a name stands for: a name with a folder part as it is (relative to the current
// folder); a bare name as given in the current folder first, then in each folder of
// `searchPath` (colon-separated, as PATH). Only regular files count; nothing when none exists.
std::optional<std::filesystem::path> FindProgram(std::string_view name, std::string_view searchPath);

// Starts `program` detached from this process (it outlives the viewer and is never waited
// for) with `argv` as its argument vector (argv[0] included), in `workingDir` when one is
// given. 0 on success, otherwise the system's error number: 2 when it does not exist, 12
// without memory, 13 when it may not be run, 8 when it is no program, ...
int StartDetached(const std::filesystem::path& program, const std::vector<std::string>& argv,
                  const std::filesystem::path& workingDir = {});

}  // namespace tb::platform
