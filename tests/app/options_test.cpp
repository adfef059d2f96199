/*
 * Checks how options are stored in and read back from a profile file: naming of entries,
 * permissions, number formats and the refusal to write over a file that cannot be read. The tests
 * write through an Options object on a temporary file and then read the values through it or look
 * at the file's text. The two parsing functions are tested on their own, without a file.
 */
#include "app/core/options.h"

#include <gtest/gtest.h>

#include "platform/scripted_ui.h"
#include "support/temp_dir.h"
#include "support/unreadable_file.h"

namespace tb::app {
namespace {

class OptionsTest : public ::testing::Test {
 protected:
  tb::testing::TempDir tmp;
  // Uses the path of tmp in its initialiser, so tmp has to be declared first.
  Options options{platform::ProfileFile(tmp.path() / "tomebox.ini")};
};

TEST_F(OptionsTest, LeadingDashNamesTheSameEntryWhenRead) {
  ASSERT_TRUE(options.WriteOption("NEAR_SEARCH", "12"));
  EXPECT_EQ(options.ReadOption("-NEAR_SEARCH"), "12");
  EXPECT_EQ(options.ReadOptionInt("NEAR_SEARCH"), 12);
  std::string into = "old";
  // Here the dash is combined with lower case: neither makes a different entry when reading. The
  // old content of the string is replaced.
  options.ReadOptionInto("-near_search", into);
  EXPECT_EQ(into, "12");
  EXPECT_EQ(options.ReadOption("Absent"), "");
  EXPECT_NE(tmp.Read("tomebox.ini").find("[OPTITEM]"), std::string::npos);
}

// The value is compared as text, not as a number: "00" is zero in value and still permits. An
// empty or absent entry permits too, so a right has to be withdrawn explicitly.
TEST_F(OptionsTest, OnlyExactlyZeroDenies) {
  options.WriteOption("FMRKC", "0");
  options.WriteOption("FPRT", "00");
  options.WriteOption("MRKA", "");
  EXPECT_FALSE(options.IsPermitted("FMRKC"));
  EXPECT_TRUE(options.IsPermitted("FPRT"));
  EXPECT_TRUE(options.IsPermitted("MRKA"));
  EXPECT_TRUE(options.IsPermitted("FLCOPY"));  // absent
}

// Reals keep six significant digits, so 1234567 comes back as 1.23457e+06 and loses its last
// digit. The largest 32-bit unsigned value must not turn into -1.
TEST_F(OptionsTest, NumbersAreWrittenInShortestFormAndReadFromTheirLeadingPart) {
  options.WriteOptionReal("LeftPrintMargin", 1.0);
  options.WriteOptionReal("RightPrintMargin", 0.5);
  options.WriteOptionReal("TopPrintMargin", 1234567.0);
  options.WriteOptionUInt("NEAR_SEARCH", 4294967295u);
  EXPECT_EQ(options.ReadOption("LeftPrintMargin"), "1");
  EXPECT_EQ(options.ReadOption("RightPrintMargin"), "0.5");
  EXPECT_EQ(options.ReadOption("TopPrintMargin"), "1.23457e+06");
  EXPECT_EQ(options.ReadOption("NEAR_SEARCH"), "4294967295");
  EXPECT_DOUBLE_EQ(options.ReadOptionReal("RightPrintMargin"), 0.5);
}

TEST_F(OptionsTest, AnOptionsFileThatCannotBeReadIsNotWrittenOver) {
  ASSERT_TRUE(options.WriteOption("NEAR_SEARCH", "12"));
  ASSERT_TRUE(options.WriteOption("PIN", "digest"));
  const std::string before = tmp.Read("tomebox.ini");
  platform::ScriptedUi ui;
  platform::ScopedUi useUi(ui);
  {
    // The block limits how long the file is unreadable; the comparison with the earlier text needs
    // to read it again.
    tb::testing::UnreadableFile unreadable(tmp.path() / "tomebox.ini");
    if (!unreadable.active()) GTEST_SKIP() << "cannot make a file unreadable here";
    EXPECT_EQ(options.ReadOption("NEAR_SEARCH"), "");  // read as absent, as before
    EXPECT_FALSE(options.WriteOption("LeftPrintMargin", "0.5"));
    // Writing one entry rewrites a file whose other entries could not be read, so going ahead
    // would lose them, PIN among them.
    EXPECT_FALSE(options.WriteOptionUInt("NEAR_SEARCH", 8));
  }
  EXPECT_EQ(tmp.Read("tomebox.ini"), before);
  // Told once, not at every write.
  ASSERT_EQ(ui.prompts.size(), 1u);
  EXPECT_EQ(ui.prompts[0].caption, "Problem");
  EXPECT_NE(ui.prompts[0].text.find("could not be read"), std::string::npos);
  EXPECT_NE(ui.prompts[0].text.find("tomebox.ini"), std::string::npos);
  // Readable again, writes go through and keep the rest.
  ASSERT_TRUE(options.WriteOption("LeftPrintMargin", "0.5"));
  EXPECT_EQ(options.ReadOption("PIN"), "digest");
}

TEST(OptionConversions, LeadingPartOrZero) {
  struct IntCase {
    const char* text;
    int32_t want;
  } ints[] = {{"", 0}, {"  42abc", 42}, {"-7", -7}, {"+3", 3}, {"x1", 0}, {"99999999999", 2147483647}};
  // Leading blanks and a sign are accepted and reading stops at the first other character, so "
  // 42abc" gives 42. A number too large for 32 bits gives the largest value instead of wrapping
  // round.
  for (auto& c : ints) EXPECT_EQ(ParseLeadingInt(c.text), c.want) << c.text;
  struct RealCase {
    const char* text;
    double want;
  } reals[] = {{"", 0.0}, {" 0.75in", 0.75}, {"-1.5", -1.5}, {"+2", 2.0}, {"1e2", 100.0}, {"abc", 0.0}, {"--1", 0.0}};
  // Text after the number is ignored, as in " 0.75in". A second sign is no part of a number, so
  // "--1" gives 0.
  for (auto& c : reals) EXPECT_DOUBLE_EQ(ParseLeadingReal(c.text), c.want) << c.text;
}

}  // namespace
}  // namespace tb::app
