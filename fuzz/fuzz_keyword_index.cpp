// Keyword index files as a title holds them. The input is split into the keyword B-tree, its
// ordinal map and the topic data (two 16-bit lengths first), written into a scratch title, and
// every keyword operation runs over it.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "builder/title_set_builder.h"
#include "common/byte_cursor.h"
#include "tomebox/keyword_index.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tb::ByteCursor c(data, size);
  const uint16_t treeSize = c.u16();
  const uint16_t mapSize = c.u16();
  auto tree = c.bytes(treeSize);
  auto map = c.bytes(mapSize);
  if (!c.ok()) return 0;
  auto rest = c.rest();

  static const auto dir = std::filesystem::temp_directory_path() / ("tomebox_fuzz_kw_" + std::to_string(::getpid()));
  tb::builder::TitleSetBuilder b("FUZZ.M14");
  b.addInternalFile("|KKWBTREE", {tree.begin(), tree.end()});
  b.addInternalFile("|KKWMAP", {map.begin(), map.end()});
  b.addInternalFile("|KKWDATA", {rest.begin(), rest.end()});
  if (!b.build(dir).ok()) return 0;

  tb::Title* title = tb::TitleOpen((dir / "FUZZ.M14").string());
  if (!title) return 0;
  if (tb::KeywordIndex* index = tb::KeywordIndexOpen(title, "|K", true)) {
    const int32_t count = tb::KeywordCount(index);
    std::string keyword;
    std::vector<uint32_t> topics;
    for (int32_t i = -1; i <= count && i < 64; ++i) {
      if (tb::KeywordAt(index, i, &keyword, tb::kMaxKeywordLength) != 0) continue;
      (void)tb::KeywordIndexOf(index, keyword);
      (void)tb::KeywordTopicCount(index, keyword);
      (void)tb::KeywordTopics(index, keyword, 0, 16, &topics);
    }
    (void)tb::KeywordIndexOf(index, "");
    (void)tb::KeywordIndexOf(index, "\xff\xff");
    tb::KeywordIndexClose(index);
  }
  tb::TitleClose(title);
  return 0;
}
