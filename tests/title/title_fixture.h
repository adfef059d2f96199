/*
 * Gives a test its own folder and a small filled title set: FullTitle fills a builder, and Build
 * writes it into the folder and returns the path to open. The TempDir has to outlive the use of
 * those files, as its destructor deletes them.
 */
#pragma once
// Small title sets built into a temporary folder for the title tests.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "builder/title_set_builder.h"

namespace tb::testing {

class TempDir {
 public:
  TempDir() {
    static int counter = 0;
    // The process id keeps parallel test runs apart, the counter the folders within one run.
    path_ = std::filesystem::temp_directory_path() /
            ("tomebox_title_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A title with every record type the engine reads.
inline builder::TitleSetBuilder FullTitle() {
  builder::TitleSetBuilder b("SAMPLE.M14");
  b.setText1("Letters of the Harbour Office");
  b.setText2("");
  b.setContentsAddress(0x8004);
  b.setTopicCount(12);
  b.setCompressed(true);
  b.addBreaker(0, "FBreakWords", "|MVSTOP");
  b.addBreaker(2, "FBreakDate", "");
  b.addGroup({"vol1", "Volume I. Letters", {{1, 2, 3, 4, 5}, 1, 10, 0}});
  b.addGroup({"VOL2", "Volume II. Returns", {{6, 8, 11}, 2, 10, 0}});
  b.setWindow(1, "main");
  b.addDllAlias("viewer", "VIEWER32.DLL");
  return b;
}

inline std::filesystem::path Build(builder::TitleSetBuilder& b, const std::filesystem::path& dir) {
  Status s = b.build(dir);
  EXPECT_TRUE(s.ok()) << s.where;
  return dir / b.titleFileName();
}

}  // namespace tb::testing
