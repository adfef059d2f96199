#include "platform/atomic_file.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace tb::platform {
namespace {

bool WriteWhole(const fs::path& target, std::string_view bytes) {
  AtomicFileWriter out;
  if (!out.begin(target)) return false;
  out.write(bytes);
  return out.commit();
}

TEST(AtomicFileWriter, WritesThroughSymbolicLinksToTheirTarget) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> links;  // link name -> what it holds
    const char* written;                                     // the name the writer is given
    const char* real;                                        // the file that must get the bytes
    bool realExists;
  } cases[] = {
      {"relative link", {{"conf/tomebox.ini", "../real/tomebox.ini"}}, "conf/tomebox.ini", "real/tomebox.ini", true},
      {"absolute link", {{"conf/tomebox.ini", "@real/tomebox.ini"}}, "conf/tomebox.ini", "real/tomebox.ini", true},
      {"chain of links",
       {{"conf/tomebox.ini", "middle.ini"}, {"conf/middle.ini", "../real/tomebox.ini"}},
       "conf/tomebox.ini",
       "real/tomebox.ini",
       true},
      {"link to a file not made yet", {{"conf/marks.lkt", "../real/marks.lkt"}}, "conf/marks.lkt", "real/marks.lkt",
       false},
  };
  for (const Case& c : cases) {
    tb::testing::TempDir tmp;
    fs::create_directories(tmp.path() / "conf");
    fs::create_directories(tmp.path() / "real");
    if (c.realExists) tmp.Write(c.real, "old");
    for (const auto& [link, to] : c.links) {
      std::string held = to[0] == '@' ? (tmp.path() / (to + 1)).string() : std::string(to);
      fs::create_symlink(held, tmp.path() / link);
    }
    ASSERT_TRUE(WriteWhole(tmp.path() / c.written, "new")) << c.name;
    for (const auto& link : c.links) EXPECT_TRUE(fs::is_symlink(tmp.path() / link.first)) << c.name;
    EXPECT_EQ(tmp.Read(c.real), "new") << c.name;
    size_t files = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(tmp.path() / "real")) ++files;
    EXPECT_EQ(files, 1u) << c.name;  // no temporary file left beside the target
  }
}

// What was synced, in order: the file behind each descriptor and what the target held then.
struct Sync {
  fs::path what;
  std::string targetThen;
};
std::vector<Sync> g_syncs;
fs::path g_target;

int RecordingSync(int fd) {
  std::error_code ec;
  fs::path what = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
  std::string then;
  if (FILE* f = std::fopen(g_target.c_str(), "rb")) {
    char buf[64];
    then.assign(buf, std::fread(buf, 1, sizeof buf, f));
    std::fclose(f);
  }
  g_syncs.push_back({what, then});
  return ::fsync(fd);
}

TEST(AtomicFileWriter, SyncsTheFileAndThenTheFolderThatNamesIt) {
  tb::testing::TempDir tmp;
  g_target = tmp.path() / "lkmarks.lkt";
  tmp.Write("lkmarks.lkt", "old");
  g_syncs.clear();
  SyncFunction previous = SetSyncFunction(&RecordingSync);
  bool ok = WriteWhole(g_target, "new");
  SetSyncFunction(previous);
  ASSERT_TRUE(ok);
  ASSERT_EQ(g_syncs.size(), 2u);
  // The new contents are on the disk before the rename makes them the file's...
  EXPECT_EQ(g_syncs[0].what.parent_path(), tmp.path());
  EXPECT_NE(g_syncs[0].what, g_target);
  EXPECT_EQ(g_syncs[0].targetThen, "old");
  // ... and the folder is synced after it, so that the new name survives a crash too.
  EXPECT_EQ(g_syncs[1].what, tmp.path());
  EXPECT_EQ(g_syncs[1].targetThen, "new");
}

}  // namespace
}  // namespace tb::platform
