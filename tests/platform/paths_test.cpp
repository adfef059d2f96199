/*
 * Checks that paths written in any case and with either slash are matched to the names really on
 * the disk, both for files that exist and for files about to be created. Each PathsTest builds a
 * small upper-case tree in the temporary folder, resolves lower-case spellings against it and
 * removes it afterwards.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace tb::platform {
namespace {

class PathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The seed and the object's address keep test runs from sharing a folder.
    root_ = fs::temp_directory_path() / ("tomebox_paths_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" + std::to_string(reinterpret_cast<uintptr_t>(this)));
    fs::create_directories(root_ / "DISC" / "GRAPHICS");
    std::ofstream(root_ / "DISC" / "LETTERS.M14") << "x";
    std::ofstream(root_ / "DISC" / "GRAPHICS" / "Map1.BMP") << "x";
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

TEST_F(PathsTest, ResolvesEveryComponentWithoutRegardToCase) {
  auto p = ResolvePath("disc\\graphics/map1.bmp", root_);
  ASSERT_TRUE(p);
  EXPECT_EQ(*p, root_ / "DISC" / "GRAPHICS" / "Map1.BMP");
  EXPECT_EQ(ResolvePath((root_ / "disc/letters.m14").string()), root_ / "DISC" / "LETTERS.M14");
  // ResolvePath gives nothing when the last name is missing, whereas ResolveForCreate below keeps
  // that name as it was spelt.
  EXPECT_FALSE(ResolvePath("disc/nothing.m14", root_));
  EXPECT_EQ(ResolveForCreate("disc/graphics/new.txt", root_), root_ / "DISC" / "GRAPHICS" / "new.txt");
}

TEST_F(PathsTest, TheBaseFolderIsResolvedLikeThePath) {
  const fs::path lowerBase = root_ / "disc";  // kept lower-cased, as the user folder is
  EXPECT_EQ(ResolvePath("letters.m14", lowerBase), root_ / "DISC" / "LETTERS.M14");
  EXPECT_EQ(ResolvePath("map1.bmp", root_ / "disc" / "graphics"), root_ / "DISC" / "GRAPHICS" / "Map1.BMP");
  EXPECT_EQ(ResolveForCreate("new.lkt", lowerBase), root_ / "DISC" / "new.lkt");
  // From the first missing part on, here "sub", the path is kept as given.
  EXPECT_EQ(ResolveForCreate("sub/new.lkt", root_ / "disc" / "graphics"), root_ / "DISC" / "GRAPHICS" / "sub" / "new.lkt");
}

TEST(Paths, CaseHelpers) {
  // Only ASCII letters change; the byte E9 stays as it is.
  EXPECT_EQ(AsciiUpper("abc\xe9z"), "ABC\xe9Z");
  EXPECT_TRUE(EqualsNoCase("FBreakWords", "fbreakwords"));
  EXPECT_FALSE(EqualsNoCase("a", "ab"));
}

}  // namespace
}  // namespace tb::platform
