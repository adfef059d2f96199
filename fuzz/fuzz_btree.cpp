// B-tree operations over arbitrary subfile bytes. The input is stored as subfile "T" of a
// container made here in memory, then opened and walked as a tree (and as an ordinal map).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/byte_writer.h"
#include "container/btree.h"
#include "container/container_file.h"
#include "container/storage.h"

using namespace tb::fs;

namespace {

// Container image: header, subfile "T" holding the input, then a one-leaf "z4" directory.
std::vector<uint8_t> ContainerWith(const uint8_t* data, size_t size) {
  constexpr uint16_t kPage = 64;
  tb::ByteWriter w;
  const int32_t t_at = 16;
  const int32_t dir_at = t_at + 9 + int32_t(size);
  const int32_t dir_used = 38 + kPage;
  const int32_t end = dir_at + 9 + dir_used;
  w.u16(0x5F3F);
  w.u8(3);
  w.u8(0);
  w.i32(dir_at);
  w.i32(-1);
  w.i32(end);
  w.i32(int32_t(9 + size));
  w.i32(int32_t(size));
  w.u8(0);
  w.bytes(std::span<const uint8_t>(data, size));
  w.i32(9 + dir_used);
  w.i32(dir_used);
  w.u8(0);
  // Directory tree header: one leaf page 0 holding "T" -> t_at.
  w.u16(0x293B);
  w.u8(2);
  w.u8(0);
  w.u16(kPage);
  std::string format = "z4";
  format.resize(16, '\0');
  w.bytes(format);
  for (int16_t v : {0, 0, 0, -1}) w.i16(v);
  w.u16(1);
  w.u16(1);
  w.i32(1);
  const uint16_t entry = 2 + 4;
  w.u16(uint16_t(kPage - 8 - entry));
  w.u16(1);
  w.i16(-1);
  w.i16(-1);
  w.cstring("T");
  w.i32(t_at);
  w.zeros(kPage - 8 - entry);
  return w.take();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20)) return 0;
  ContainerPtr c(ContainerOpenStorage(std::make_unique<MemoryStorage>(ContainerWith(data, size)), CONTAINER_READ_ONLY));
  if (!c) return 0;

  // Character tables for key types i and P: a ligature and a table switch target.
  static CharMapTable table;
  static bool ready = false;
  if (!ready) {
    for (int ch = 0; ch < 256; ++ch) table.sortValue[ch] = uint16_t(ch == '-' ? 0 : ch);
    table.ligatures.push_back({0xC6, 'A', 'E'});
    ready = true;
  }
  CharMapTableList tables{nullptr, &table, &table};

  if (BtreePtr t{BtOpen(c.get(), "T", SF_READ_ONLY, &tables)}) {
    std::string key;
    std::vector<uint8_t> record;
    BtPosition pos;
    int32_t moved = 0;
    if (BtFirst(t.get(), &key, &record, &pos) == FS_OK) {
      for (int i = 0; i < 2000; ++i) {
        if (BtMove(t.get(), pos, 1, &moved, &pos) != FS_OK) break;
        if (BtReadAt(t.get(), pos, &key, 256, &record) != FS_OK) break;
        BtLookup(t.get(), key, nullptr, nullptr, i & 1);
      }
      BtMove(t.get(), pos, -1000000, &moved, &pos);
      BtMove(t.get(), pos, 1000000, &moved, &pos);
    }
    if (BtLast(t.get(), &key, &record, &pos) == FS_OK) BtMove(t.get(), pos, -3, &moved, &pos);
    std::string probe(reinterpret_cast<const char*>(data), size < 8 ? size : 8);
    BtLookup(t.get(), probe, &pos, &record, 0);
    BtLookup(t.get(), probe.substr(0, 4), &pos, &record, 1);
    BtKeysEqual(t.get(), probe, key);
    if (BtMap* map = BtMapLoad(c.get(), "T")) {
      for (int32_t n : {0, 1, 7, 1000}) BtMapKeyAtIndex(t.get(), map, &key, 64, n);
      int32_t ordinal = 0;
      BtMapIndexOfKey(t.get(), map, &ordinal, key);
      BtMapFree(map);
    }
  }
  return 0;
}
