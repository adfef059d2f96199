#pragma once
// Starts a program detached from the viewer, without a shell; a bare program name is looked
// up along PATH.

#include "platform/launcher.h"

namespace tb::platform {

class QtLauncher : public ProgramLauncher {
 public:
  bool launch(const std::string& program, const std::vector<std::string>& arguments) override;
};

// Convenience for callers without a launcher object.
bool LaunchProgram(const std::string& path, const std::vector<std::string>& argv);

}  // namespace tb::platform
