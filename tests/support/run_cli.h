#pragma once
// Runs the built tomebox-cli with a shell-quoted argument string, for tests of the tool itself.

#include <cstdio>
#include <string>

namespace tb::test {

struct CliRun {
  int status = -1;  // as pclose reports it; 0 for success
  std::string out;  // standard output, with standard error appended when `withErrors`
};

inline CliRun RunCli(const std::string& args, bool withErrors = true) {
  CliRun r;
  const std::string command = "'" + std::string(TOMEBOX_BINARY_DIR) + "/tools/tomebox-cli' " + args +
                              (withErrors ? " 2>&1" : " 2>/dev/null");
  FILE* p = popen(command.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
  r.status = pclose(p);
  return r;
}

}  // namespace tb::test
