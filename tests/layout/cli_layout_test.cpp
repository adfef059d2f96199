// tomebox-cli layout: the real fonts, zoom and the refusals (the reference layouts themselves
// are held against the golden ones by the golden_layout check).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/mini_json.h"
#include "support/run_cli.h"

namespace tb {
namespace {

class CliLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(std::string(TOMEBOX_BINARY_DIR) + "/tools/tomebox-cli"))
      GTEST_SKIP() << "tomebox-cli is not built";
  }
  // The width of topic 0's first scrolling record laid out with `options`.
  int64_t FirstWidth(const std::string& options) {
    auto r = test::RunCli("layout '" + title_ + "' 0 --json " + options, false);
    EXPECT_EQ(r.status, 0);
    const auto doc = test::JsonReader(r.out).parse();
    const auto& sr = doc["topics"][0]["regions"]["sr"];
    EXPECT_GT(sr.size(), 0u);
    EXPECT_GT(sr[0]["frames"].size(), 0u);
    return sr[0]["width"].integer();
  }
  std::string title_ = std::string(TOMEBOX_GOLDEN_DIR) + "/letters1/LETTERS1.M14";
};

TEST_F(CliLayout, MeasuresWithTheRealFontsAndTheZoom) {
  EXPECT_GT(FirstWidth("--device qt --width 600"), 0);
  // Topic 0 opens with a line wider than 240 px: at 50 % it is narrower than at 100 %.
  EXPECT_LT(FirstWidth("--width 2000 --zoom 50"), FirstWidth("--width 2000"));
}

TEST_F(CliLayout, RefusesWhatItCannotDo) {
  for (const char* bad : {"--device printer", "--width 0", "--zoom 5", "notanumber"}) {
    SCOPED_TRACE(bad);
    EXPECT_NE(test::RunCli("layout '" + title_ + "' " + bad).status, 0);
  }
}

}  // namespace
}  // namespace tb
