// tomebox-cli search over the golden sets, through the golden checker (skipped when the tool
// is not built or python3 is missing), and its answer to a rejected query.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

const std::string kCli = std::string(TOMEBOX_BINARY_DIR) + "/tools/tomebox-cli";

int Shell(const std::string& command, std::string* output) {
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) output->append(buf, n);
  int status = pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(CliSearch, GoldenQueriesAgree) {
  if (!std::filesystem::exists(kCli)) GTEST_SKIP() << "tomebox-cli not built";
  std::string out;
  if (Shell("python3 --version", &out) != 0) GTEST_SKIP() << "python3 missing";
  out.clear();
  int rc = Shell("python3 '" TOMEBOX_GOLDEN_DIR "/check.py' '" + kCli + "' search", &out);
  EXPECT_EQ(rc, 0) << out;
  EXPECT_NE(out.find("search: "), std::string::npos) << out;
}

TEST(CliSearch, RejectedQueryGivesCodeAndPosition) {
  if (!std::filesystem::exists(kCli)) GTEST_SKIP() << "tomebox-cli not built";
  std::string out;
  int rc = Shell("'" + kCli + "' search '" TOMEBOX_GOLDEN_DIR "/letters1/LETTERS1.M14' 'harbour )'", &out);
  EXPECT_EQ(rc, 2);
  EXPECT_NE(out.find("error 2204 at position 8"), std::string::npos) << out;
}

}  // namespace
