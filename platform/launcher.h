#pragma once
// Starting another program (the external editor): the program and its arguments go to the
// system as they are, with no shell in between, so nothing in them is interpreted. A program
// named without a folder is searched along PATH.

#include <string>
#include <vector>

namespace tb::platform {

class ProgramLauncher {
 public:
  virtual ~ProgramLauncher() = default;
  // False when the program could not be found or started.
  virtual bool launch(const std::string& program, const std::vector<std::string>& arguments) = 0;
};

// Records launches for tests; answers with `succeed`.
class FakeLauncher : public ProgramLauncher {
 public:
  struct Launch {
    std::string program;
    std::vector<std::string> arguments;
  };
  bool launch(const std::string& program, const std::vector<std::string>& arguments) override {
    launches_.push_back({program, arguments});
    return succeed_;
  }
  const std::vector<Launch>& launches() const { return launches_; }
  void setSucceed(bool succeed) { succeed_ = succeed; }

 private:
  std::vector<Launch> launches_;
  bool succeed_ = true;
};

}  // namespace tb::platform
