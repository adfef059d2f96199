/*
 * Supplies the container tests with input: a folder that deletes itself, predictable byte
 * patterns, and a complete title file as bytes. SmallTitleBytes has the writer put the file into a
 * TempDir and reads it back; OpenBytes opens such bytes from memory, read-only. The folder is
 * therefore needed just until the bytes are returned.
 */
#pragma once
// Helpers for the container tests: a scratch folder and small title files built through the
// write half.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "builder/title_file_writer.h"
#include "container/btree.h"
#include "container/container_file.h"
#include "container/storage.h"

namespace tb::fs::testing_support {

class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() / ("tb-container-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    // The error_code overload reports a failed removal without throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
  std::vector<uint8_t> v(n);
  // The sum wraps at 256, and i >> 8 makes consecutive 256-byte stretches differ: with seed 2,
  // v[0] is 2 and v[256] is 2 + 1792 + 1 = 1795, stored as 3.
  for (size_t i = 0; i < n; ++i) v[i] = uint8_t(seed + i * 7 + (i >> 8));
  return v;
}

inline std::vector<uint8_t> Le32(int32_t v) {
  return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(uint32_t(v) >> 24)};
}

// A small title file: two plain subfiles and an L4 tree, as bytes.
inline std::vector<uint8_t> SmallTitleBytes(const TempDir& dir) {
  builder::TitleFileWriter w(128);
  w.addSubfile("|SYSTEM", Pattern(40, 1));
  w.addSubfile("|TOPIC", Pattern(300, 2));
  std::vector<builder::BtreeEntry> entries;
  for (int i = 0; i < 20; ++i) entries.push_back({BtKeyFromLong(i * 10), Le32(i)});
  w.addBtree("|CONTEXT", {"L4", 64, false, {}}, entries);
  auto path = dir / "small.m14";
  // An empty result means the write failed.
  if (!w.write(path).ok()) return {};
  return ReadBytes(path);
}

inline Container* OpenBytes(std::vector<uint8_t> bytes) {
  return ContainerOpenStorage(std::make_unique<MemoryStorage>(std::move(bytes)), CONTAINER_READ_ONLY);
}

}  // namespace tb::fs::testing_support
