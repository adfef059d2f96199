/*
 * Creates a B-tree in a container, inserts the entries in the order given and, if a map name is
 * set, stores a map of the leaf pages as a second subfile. The map is built after the last
 * insertion, because it records how many keys precede each leaf.
 */
#include "builder/btree_writer.h"

#include "common/byte_writer.h"

namespace tb::builder {

Result<std::vector<uint8_t>> BuildBtMap(fs::Btree* tree) {
  ByteWriter w;
  // Holds the place of the leaf count, which is known only after the walk.
  w.u16(0);
  uint16_t leaves = 0;
  fs::BtPosition pos;
  uint16_t err = fs::BtFirst(tree, nullptr, nullptr, &pos);
  int32_t ordinal = 0;
  int16_t page = -1;
  while (err == fs::FS_OK) {
    if (pos.page != page) {
      page = pos.page;
      // Subtracting the index gives the ordinal of the leaf's first key, wherever in the leaf the
      // walk stands.
      w.i32(ordinal - pos.index);
      w.i16(page);
      ++leaves;
    }
    int32_t moved = 0;
    err = fs::BtMove(tree, pos, 1, &moved, &pos);
    ordinal += moved;
  }
  // FS_NOT_FOUND is the one normal end of the walk; other codes are failures.
  if (err != fs::FS_NOT_FOUND) return Fail(err, "walking the tree for its map");
  w.patchU16(0, leaves);
  return w.take();
}

Status WriteBtree(fs::Container* container, const std::string& name, const BtreeSpec& spec,
                  const std::vector<BtreeEntry>& entries) {
  fs::BtCreateParams params{spec.format, spec.pageSize, spec.aligned ? fs::SF_ALIGNED : 0};
  fs::BtreePtr tree(fs::BtCreate(container, name, params));
  if (!tree) return Fail(fs::GetFsError(), "creating B-tree " + name);
  for (const BtreeEntry& e : entries) {
    if (uint16_t err = fs::BtInsert(tree.get(), e.key, e.record)) return Fail(err, "inserting into " + name);
  }
  if (!spec.mapName.empty()) {
    auto map = BuildBtMap(tree.get());
    if (!map.ok()) return map.status();
    fs::SubfilePtr s(fs::SubfileCreate(container, spec.mapName, 0));
    if (!s) return Fail(fs::GetFsError(), "creating " + spec.mapName);
    if (fs::SubfileWrite(s.get(), map->data(), int32_t(map->size())) != int32_t(map->size()))
      return Fail(fs::GetFsError(), "writing " + spec.mapName);
    // release() keeps the smart pointer from acting on the handle again after this explicit close,
    // whose code is needed.
    if (uint16_t err = fs::SubfileClose(s.release())) return Fail(err, "storing " + spec.mapName);
  }
  if (uint16_t err = fs::BtClose(tree.release())) return Fail(err, "storing B-tree " + name);
  return Status::success();
}

}  // namespace tb::builder
