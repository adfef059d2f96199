// Topic storage speed: decoding LZSS blocks (MB/s of output) beside memcpy of the same bytes,
// and FindTopic over every topic of a large built title.
//
// The King James title's blocks (one topic per chapter, as bench_kjv builds it) are decoded
// beside zlib inflating the same decompressed bytes, deflated in the set-up; both results are
// compared byte for byte with the blocks' contents after the timing. The text comes from
// TOMEBOX_KJV_TEXT or the `bible` program (see kjv_text.h).

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "builder/topic_writer.h"
#include "kjv_title.h"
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
    t.nonScrolling.push_back(builder::TextObject().font(1).addText(t.title).paraEnd().end());
    for (int p = 0; p < 2; ++p)
      t.scrolling.push_back(builder::TextObject().font(0).addText(Words(uint32_t(i * 7 + p), 60 + (i + p) % 50)).paraEnd().end());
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

// The blocks of the King James title: each block's stored (packed) bytes and its contents,
// decoded one item at a time here (not by the decoder under test) and held to the builder's
// count of decompressed bytes; then deflated with zlib's default level.
struct KjvBlocks {
  std::vector<std::vector<uint8_t>> packed, plain, deflated;
  size_t plainBytes = 0;
};

[[noreturn]] void Die(const std::string& why) {
  std::fprintf(stderr, "bench_topics: %s\n", why.c_str());
  std::exit(2);
}

std::vector<uint8_t> ItemByItem(std::span<const uint8_t> src) {
  std::vector<uint8_t> out;
  size_t in = 0;
  while (in < src.size() && out.size() < kMaxDecompressedData) {
    const unsigned flags = src[in++];
    for (int bit = 0; bit < 8 && in < src.size() && out.size() < kMaxDecompressedData; ++bit) {
      if (!(flags >> bit & 1)) {
        out.push_back(src[in++]);
        continue;
      }
      if (src.size() - in < 2) return out;
      const unsigned w = src[in] | src[in + 1] << 8;
      in += 2;
      const size_t distance = (w & 0xFFF) + 1;
      if (distance > out.size()) Die("a block refers before its start");
      for (unsigned i = 0; i < (w >> 12) + 3; ++i) out.push_back(out[out.size() - distance]);
    }
  }
  return out;
}

const KjvBlocks& Kjv() {
  static const KjvBlocks k = [] {
    std::string why;
    auto books = kjv::LoadKjv(why);
    if (!books) Die("no King James text: " + why);
    std::vector<builder::TopicSource> topics = kjv::ChapterTopics(*books);
    builder::TopicFileOptions options;
    options.compressed = true;
    auto file = builder::WriteTopicFile(topics, options);
    if (!file) Die("cannot lay out the topics: " + file.status().where);
    KjvBlocks k;
    for (size_t b = 0; b < file->blocks.size(); ++b) {
      const size_t start = b * kTopicBlockSize + kBlockHeaderSize;
      const size_t end = std::min(file->bytes.size(), (b + 1) * kTopicBlockSize);
      k.packed.emplace_back(file->bytes.begin() + std::ptrdiff_t(start), file->bytes.begin() + std::ptrdiff_t(end));
      k.plain.push_back(ItemByItem(k.packed.back()));
      if (k.plain.back().size() != file->blocks[b].dataSize) Die("block " + std::to_string(b) + " decodes to the wrong size");
      k.plainBytes += k.plain.back().size();
      uLongf size = compressBound(uLong(k.plain.back().size()));
      std::vector<uint8_t> z(size);
      if (compress2(z.data(), &size, k.plain.back().data(), uLong(k.plain.back().size()), Z_DEFAULT_COMPRESSION) != Z_OK)
        Die("zlib cannot compress a block");
      z.resize(size);
      k.deflated.push_back(std::move(z));
    }
    size_t packed = 0, deflated = 0;
    for (size_t b = 0; b < k.packed.size(); ++b) packed += k.packed[b].size(), deflated += k.deflated[b].size();
    std::fprintf(stderr, "bench_topics: King James title: %zu blocks, %zu bytes of text; LZSS %zu bytes, zlib %zu bytes\n",
                 k.packed.size(), k.plainBytes, packed, deflated);
    return k;
  }();
  return k;
}

void CheckBlock(benchmark::State& state, const KjvBlocks& k, size_t b, std::span<const uint8_t> out) {
  if (out.size() != k.plain[b].size() || !std::equal(out.begin(), out.end(), k.plain[b].begin()))
    state.SkipWithError(("block " + std::to_string(b) + " decoded wrongly").c_str());
}

// Every block of the title decoded per iteration, then each result compared with the block.
void BM_KjvLzssDecode(benchmark::State& state) {
  const KjvBlocks& k = Kjv();
  std::vector<uint8_t> out(kMaxDecompressedData + kLzssMaxMatch);
  std::vector<size_t> produced(k.packed.size());
  for (auto _ : state) {
    for (size_t b = 0; b < k.packed.size(); ++b) {
      auto n = LzssDecode(k.packed[b], out, kMaxDecompressedData);
      produced[b] = n.ok() ? *n : 0;
      benchmark::DoNotOptimize(out.data());
      benchmark::ClobberMemory();
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(k.plainBytes));
  for (size_t b = 0; b < k.packed.size(); ++b) {
    auto n = LzssDecode(k.packed[b], out, kMaxDecompressedData);
    CheckBlock(state, k, b, std::span<const uint8_t>(out).first(n.ok() ? *n : 0));
  }
}
BENCHMARK(BM_KjvLzssDecode)->Unit(benchmark::kMicrosecond);

// zlib's inflate over the same blocks, one stream per block as they would be stored.
void BM_KjvZlibInflate(benchmark::State& state) {
  const KjvBlocks& k = Kjv();
  std::vector<uint8_t> out(kMaxDecompressedData + kLzssMaxMatch);
  z_stream z{};
  if (inflateInit(&z) != Z_OK) Die("zlib inflateInit failed");
  auto inflateBlock = [&](size_t b) -> size_t {
    inflateReset(&z);
    z.next_in = const_cast<Bytef*>(k.deflated[b].data());
    z.avail_in = uInt(k.deflated[b].size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    if (inflate(&z, Z_FINISH) != Z_STREAM_END) return 0;
    return out.size() - z.avail_out;
  };
  for (auto _ : state) {
    for (size_t b = 0; b < k.deflated.size(); ++b) {
      benchmark::DoNotOptimize(inflateBlock(b));
      benchmark::ClobberMemory();
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(k.plainBytes));
  for (size_t b = 0; b < k.deflated.size(); ++b) CheckBlock(state, k, b, std::span<const uint8_t>(out).first(inflateBlock(b)));
  inflateEnd(&z);
}
BENCHMARK(BM_KjvZlibInflate)->Unit(benchmark::kMicrosecond);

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
