#pragma once
// Writes a whole title file (the compound container) from a list of internal files.
//
//   TitleFileWriter w;
//   w.addSubfile("|SYSTEM", system_bytes);
//   w.addBtree("|CONTEXT", {"L4", 256, true}, context_entries);
//   Status s = w.write(dir / "TITLE.M14");
//
// Internal files are stored in the order they were added.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "builder/btree_writer.h"
#include "common/status.h"

namespace tb::builder {

class TitleFileWriter {
 public:
  // Page size of the container's directory tree (0: 1024).
  explicit TitleFileWriter(uint16_t directory_page_size = 0) : directory_page_size_(directory_page_size) {}

  void addSubfile(std::string name, std::vector<uint8_t> bytes, bool aligned = false, bool read_only = false);
  void addBtree(std::string name, BtreeSpec spec, std::vector<BtreeEntry> entries);

  // Creates (or replaces) the title file at `path`.
  Status write(const std::filesystem::path& path) const;

 private:
  struct Item {
    std::string name;
    std::vector<uint8_t> bytes;
    int flags = 0;
    bool isTree = false;
    BtreeSpec spec;
    std::vector<BtreeEntry> entries;
  };
  uint16_t directory_page_size_;
  std::vector<Item> items_;
};

}  // namespace tb::builder
