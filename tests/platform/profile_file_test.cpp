/*
 * Checks reading and writing of INI settings, first on plain strings through lookup and update,
 * then through a ProfileFile on disk. Names match in any case, and an update leaves the other
 * lines and the style of line ends as they were.
 */
#include "platform/profile_file.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace tb::platform {
namespace {

TEST(ProfileFile, LookupFollowsWindowsProfileRules) {
  const std::string ini =
      "[Tip]\r\nStartUp=1\r\n"
      " [ optitem ] \r\n"
      "  near_search =  8  \r\n"
      "Quoted=\"C:\\Program Files\\x.exe\"\r\n"
      "Single='a b'\r\n"
      "Unbalanced=\"abc\r\n"
      "NEAR_SEARCH=99\r\n"
      "[Other]\r\nPrinter=1\r\n";
  struct Case {
    const char* section;
    const char* key;
    const char* want;
  } cases[] = {
      {"OPTITEM", "NEAR_SEARCH", "8"},  // case and blanks ignored; the first match counts
      {"OPTITEM", "quoted", "C:\\Program Files\\x.exe"},
      {"OPTITEM", "Single", "a b"},
      {"OPTITEM", "Unbalanced", "\"abc"},
      {"OPTITEM", "Printer", ""},  // a key of another section
      {"tip", "startup", "1"},
      {"Missing", "StartUp", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ProfileFile::lookup(ini, c.section, c.key), c.want) << c.section << "/" << c.key;
}

TEST(ProfileFile, WritesInPlaceAtSectionEndOrAsNewSection) {
  std::string ini = "; options\n[OPTITEM]\nA=1\nB=2\n\n[Tip]\nStartUp=0\n";
  ini = ProfileFile::update(ini, "optitem", "b", "20");
  ini = ProfileFile::update(ini, "OPTITEM", "C", "3");
  ini = ProfileFile::update(ini, "Fresh", "K", "v");
  // The changed key takes the caller's spelling, b for B. C goes after the section's last key and
  // before the blank line, and a new section is set off by a blank line of its own.
  EXPECT_EQ(ini, "; options\n[OPTITEM]\nA=1\nb=20\nC=3\n\n[Tip]\nStartUp=0\n\n[Fresh]\nK=v\n");
  // A CR LF file stays CR LF.
  EXPECT_EQ(ProfileFile::update("[S]\r\nA=1\r\n", "S", "B", "2"), "[S]\r\nA=1\r\nB=2\r\n");
}

TEST(ProfileFile, FileRoundTripCutsLongValuesWhenRead) {
  tb::testing::TempDir tmp;
  ProfileFile file(tmp.path() / "sub" / "tomebox.ini");
  EXPECT_EQ(file.getString("OPTITEM", "X"), "");  // no file yet
  std::string longValue(3000, 'v');
  ASSERT_TRUE(file.writeString("OPTITEM", "Long", longValue));  // creates the folder
  ASSERT_TRUE(file.writeString("OPTITEM", "Short", "s"));
  // Reading stops at 2046 characters.
  EXPECT_EQ(file.getString("OPTITEM", "long"), std::string(2046, 'v'));
  EXPECT_EQ(file.getString("optitem", "SHORT"), "s");
  // All 3000 characters are in the file, so the cut happens on reading and the second write did
  // not shorten the first value.
  EXPECT_EQ(tmp.Read("sub/tomebox.ini").size(), std::string("[OPTITEM]\nLong=\nShort=s\n").size() + 3000);
}

TEST(ProfileFile, FailedWriteReportsFalse) {
  tb::testing::TempDir tmp;
  // A plain file stands where the folder should be, so the folder cannot be made and the write
  // fails.
  tmp.Write("plain", "not a folder");
  ProfileFile file(tmp.path() / "plain" / "tomebox.ini");
  EXPECT_FALSE(file.writeString("OPTITEM", "A", "1"));
}

}  // namespace
}  // namespace tb::platform
