// Lookups and sequential reads through the container and its B-trees.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <random>

#include "builder/title_file_writer.h"
#include "container/btree.h"
#include "container/container_file.h"

namespace {

using namespace tb;

// Times random key lookups in a B-tree and sequential reads of a large subfile, both on one
// generated title file. The file is built on the first call and its path kept in a static, so both
// benchmarks share it.
std::string BuildTitle() {
  static std::string path;
  if (!path.empty()) return path;
  std::string dir = (std::filesystem::temp_directory_path() / "tb-bench-XXXXXX").string();
  if (!::mkdtemp(dir.data())) return path;
  path = dir + "/bench.m14";
  builder::TitleFileWriter w;
  std::vector<builder::BtreeEntry> entries;
  // The keys are the multiples of 3 from 0 to 59997, so a third of the numbers the lookup
  // benchmark draws from are present and the rest are misses.
  for (int i = 0; i < 20000; ++i) entries.push_back({fs::BtKeyFromLong(i * 3), {uint8_t(i), 0, 0, 0}});
  w.addBtree("|CONTEXT", {"L4", 2048, true, {}}, entries);
  w.addSubfile("|TOPIC", std::vector<uint8_t>(4 << 20, 7));
  if (!w.write(path).ok()) path.clear();
  return path;
}

void BM_BtLookup(benchmark::State& state) {
  // The container is declared before the tree, so it is destroyed after it.
  fs::ContainerPtr c(fs::ContainerOpen(BuildTitle(), fs::CONTAINER_READ_ONLY));
  fs::BtreePtr t(fs::BtOpen(c.get(), "|CONTEXT", fs::SF_READ_ONLY));
  // The fixed seed gives the same key sequence in each run, which keeps results comparable.
  std::mt19937 rng(1);
  std::vector<uint8_t> record;
  fs::BtPosition pos;
  for (auto _ : state) {
    uint16_t err = fs::BtLookup(t.get(), fs::BtKeyFromLong(int32_t(rng() % 60000)), &pos, &record);
    benchmark::DoNotOptimize(err);
  }
}
BENCHMARK(BM_BtLookup);

void BM_SubfileReadSequential(benchmark::State& state) {
  fs::ContainerPtr c(fs::ContainerOpen(BuildTitle(), fs::CONTAINER_READ_ONLY));
  fs::SubfilePtr s(fs::SubfileOpen(c.get(), "|TOPIC", fs::SF_READ_ONLY));
  std::vector<char> buffer(4096);
  for (auto _ : state) {
    // 1024 reads of 4096 bytes cover the 4 MiB subfile; a read that then yields nothing rewinds it
    // for the next iteration.
    if (fs::SubfileRead(s.get(), buffer.data(), int32_t(buffer.size())) <= 0) fs::SubfileSeek(s.get(), 0, 0);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buffer.size()));
}
BENCHMARK(BM_SubfileReadSequential);

}  // namespace
