/*
 * Turns a keyword list into a B-tree, its map and, for names beginning with "|", a table of topic
 * addresses, and hands them to the title builder. AddKeywordIndex lays out the records and the
 * address data; BuildTreeBytes writes the tree into a temporary container and reads it back as
 * bytes. The builder receives nothing until that round trip has succeeded.
 */
#include "builder/keyword_index_writer.h"

#include <filesystem>
#include <random>

#include "builder/btree_writer.h"
#include "common/byte_writer.h"
#include "container/container_file.h"

namespace tb::builder {
namespace {

// A B-tree's pages are addressed from the start of its own internal file, so a tree built in a
// scratch title file can be copied out as bytes.
Status BuildTreeBytes(const BtreeSpec& spec, const std::vector<BtreeEntry>& entries, std::vector<uint8_t>* tree,
                      std::vector<uint8_t>* map) {
  const auto scratch = std::filesystem::temp_directory_path() /
                       ("tomebox_kw_" + std::to_string(std::random_device{}()) + ".m14");
  // Declared ahead of both container pointers, so it is destroyed after them and deletes the file
  // once they are gone, on the error returns too. The error_code overload keeps a failed removal
  // from throwing.
  struct Remove {
    std::filesystem::path p;
    ~Remove() {
      std::error_code ec;
      std::filesystem::remove(p, ec);
    }
  } cleanup{scratch};
  {
    fs::ContainerPtr c(fs::ContainerCreate(scratch.string()));
    if (!c) return Fail(fs::GetFsError(), "scratch title file");
    BtreeSpec s = spec;
    s.mapName = "MAP";
    if (Status st = WriteBtree(c.get(), "TREE", s, entries); !st) return st;
    // release() gives up ownership, so the pointer does not close the container a second time, and
    // the close error can be reported before the file is reopened for reading.
    if (uint16_t err = fs::ContainerClose(c.release())) return Fail(err, "scratch title file");
  }
  fs::ContainerPtr c(fs::ContainerOpen(scratch.string(), fs::CONTAINER_READ_ONLY));
  std::string t, m;
  if (!c || !fs::SubfileReadAll(c.get(), "TREE", t) || !fs::SubfileReadAll(c.get(), "MAP", m))
    return Fail(fs::GetFsError(), "reading the scratch tree");
  tree->assign(t.begin(), t.end());
  map->assign(m.begin(), m.end());
  return Status::success();
}

}  // namespace

Status AddKeywordIndex(TitleSetBuilder& builder, const std::string& name, const std::vector<KeywordEntry>& keywords) {
  const bool internal = !name.empty() && name[0] == '|';
  ByteWriter data;
  std::vector<BtreeEntry> entries;
  for (const auto& k : keywords) {
    ByteWriter record;
    record.u16(uint16_t(k.topics.size()));
    // A byte offset, taken before this keyword's addresses are appended: after a first keyword
    // with 3 topics, the second record holds 12.
    record.u32(uint32_t(data.size()));
    for (uint32_t t : k.topics) data.u32(t);
    entries.push_back({k.keyword, record.take()});
  }
  std::vector<uint8_t> tree, map;
  if (Status s = BuildTreeBytes({"i24", 0, false, {}}, entries, &tree, &map); !s) return s;
  builder.addInternalFile(name + (internal ? "KWBTREE" : ".WWT"), std::move(tree));
  builder.addInternalFile(name + (internal ? "KWMAP" : ".WWM"), std::move(map));
  if (internal) builder.addInternalFile(name + "KWDATA", data.take());
  return Status::success();
}

}  // namespace tb::builder
