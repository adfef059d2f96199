// Topic storage speed: decoding LZSS blocks (MB/s of output) beside memcpy of the same bytes,
// and FindTopic over every topic of a large built title.

#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "builder/topic_writer.h"
#include "title/lzss.h"
#include "title/topic_store.h"

namespace {

using namespace tb;

std::string Words(uint32_t seed, int n) {
  static const char* const words[] = {"the",      "regiment", "marched",  "towards", "river",   "surgeon",
                                      "reported", "wounded",  "company",  "colonel", "letter",  "supplies",
                                      "hospital", "quarters", "returned", "orders",  "horses",  "camp"};
  std::string s;
  for (int i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    if (i) s += ' ';
    s += words[(seed >> 16) % (sizeof words / sizeof *words)];
  }
  return s;
}

// A title of `count` topics with a heading and two paragraphs each.
const builder::TopicFile& LargeTitle(int count) {
  static std::map<int, builder::TopicFile> built;
  auto it = built.find(count);
  if (it != built.end()) return it->second;
  std::vector<builder::TopicSource> topics(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    auto& t = topics[size_t(i)];
    t.title = "Letter " + std::to_string(i);
    t.context = "T_" + std::to_string(i);
    t.browsePrevious = i - 1;
    t.browseNext = i + 1 < count ? i + 1 : -1;
    t.nonScrolling.push_back(builder::TextObject().Font(1).Text(t.title).ParaEnd().End());
    for (int p = 0; p < 2; ++p)
      t.scrolling.push_back(builder::TextObject().Font(0).Text(Words(uint32_t(i * 7 + p), 60 + (i + p) % 50)).ParaEnd().End());
  }
  builder::TopicFileOptions options;
  options.compressed = true;
  auto file = builder::WriteTopicFile(topics, options);
  if (!file) throw std::runtime_error(file.status().where);
  return built.emplace(count, std::move(*file)).first->second;
}

void BM_LzssDecodeBlocks(benchmark::State& state) {
  const auto& f = LargeTitle(400);
  std::vector<uint8_t> out(12 + 16384 + 100);
  size_t bytes = 0;
  for (auto _ : state) {
    for (size_t b = 0; b < f.blocks.size(); ++b) {
      const size_t start = b * kTopicBlockSize + kBlockHeaderSize;
      const size_t end = std::min(f.bytes.size(), (b + 1) * kTopicBlockSize);
      auto n = LzssDecode(std::span<const uint8_t>(f.bytes).subspan(start, end - start), out, 16384);
      benchmark::DoNotOptimize(out.data());
      bytes += *n;
    }
  }
  state.SetBytesProcessed(int64_t(bytes));
}
BENCHMARK(BM_LzssDecodeBlocks);

// The same output bytes copied with memcpy: the ceiling block decoding is measured against.
void BM_MemcpyBlocks(benchmark::State& state) {
  const auto& f = LargeTitle(400);
  std::vector<uint8_t> out(12 + 16384 + 100), src(16384);
  size_t bytes = 0;
  for (auto _ : state) {
    for (const auto& b : f.blocks) {
      std::memcpy(out.data(), src.data(), b.dataSize);
      benchmark::DoNotOptimize(out.data());
      benchmark::ClobberMemory();
      bytes += b.dataSize;
    }
  }
  state.SetBytesProcessed(int64_t(bytes));
}
BENCHMARK(BM_MemcpyBlocks);

void BM_FindTopicEveryTopic(benchmark::State& state) {
  const auto& f = LargeTitle(int(state.range(0)));
  TopicStore store(MemoryTopicReader(f.bytes), uint32_t(f.bytes.size()), true, nullptr);
  for (auto _ : state) {
    for (const auto& t : f.topics) {
      TopicInfo info;
      auto fc = store.FindTopic(t.header, &info);
      benchmark::DoNotOptimize(fc);
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(f.topics.size()));
}
BENCHMARK(BM_FindTopicEveryTopic)->Arg(3000)->Unit(benchmark::kMillisecond);

}  // namespace
