// tomebox-build: a title source in, a complete title set out.
//
// usage: tomebox-build SOURCE OUTPUT-DIR
// The source format is described in tools/build/FORMAT.md.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "builder/title_set_builder.h"
#include "builder/title_source.h"
#include "platform/paths.h"

int main(int argc, char** argv) {
  if (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
    std::printf("usage: tomebox-build SOURCE OUTPUT-DIR\n"
                "Builds the title set described by SOURCE (see FORMAT.md) into OUTPUT-DIR.\n");
    return 0;
  }
  if (argc != 3) {
    std::fprintf(stderr, "usage: tomebox-build SOURCE OUTPUT-DIR\n");
    return 2;
  }
  std::filesystem::path source(argv[1]), out(argv[2]);
  // Without a title-file line the title is named after the source: letters.tbs -> LETTERS.M14.
  tb::builder::TitleSetBuilder builder(tb::platform::AsciiUpper(source.stem().string()) + ".M14");
  if (tb::Status s = tb::builder::ReadTitleSourceFile(source, builder); !s) {
    std::fprintf(stderr, "tomebox-build: %s\n", s.where.c_str());
    return 1;
  }
  if (tb::Status s = builder.build(out); !s) {
    std::fprintf(stderr, "tomebox-build: %s\n", s.where.c_str());
    return 1;
  }
  std::printf("tomebox-build: wrote %s\n", (out / builder.titleFileName()).string().c_str());
  return 0;
}
