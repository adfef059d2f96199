// Full-text search over a synthetic title of 100,000 topics, beside an SQLite FTS5 table of the
// same text answering the same queries in the same run.
//
// Topics draw their words from a Zipf-like vocabulary ("w0" most common), so there are rare
// and common words, frequent adjacent pairs for phrases and prefixes shared by many words.
// The index is built in memory by the index writer and read through the engine's reader.
// BM_Index is the steady state of repeated queries (decoded terms kept between them),
// BM_IndexCold the first query with nothing decoded yet, BM_IndexUncached every query read
// from the index pages with nothing kept.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "builder/index_writer.h"
#include "fts/evaluate.h"
#include "fts/index_file.h"
#include "fts/search_file.h"
#include "spawn_self.h"

namespace tb {
namespace {

constexpr uint32_t kTopics = 100000;
constexpr uint32_t kWordsPerTopic = 60;
constexpr uint32_t kVocabulary = 20000;
constexpr uint32_t kGroupTopics = kTopics / 66;  // about one "book"

// The child that measures the search's memory in a process of its own is this program started
// again with this flag.
constexpr const char* kMemoryChildFlag = "--search-memory-child";

[[noreturn]] void Die(const std::string& why) {
  std::fprintf(stderr, "bench_index: %s\n", why.c_str());
  std::exit(2);
}

struct Corpus {
  std::unique_ptr<fts::IndexFile> index;
  std::filesystem::path indexPath;  // the same index as a disk file, for the memory child
  std::vector<uint8_t> group;  // topic bit set of the first kGroupTopics topics
  sqlite3* db = nullptr;
};

Corpus& Shared() {
  static Corpus c = [] {
    Corpus c;
    std::mt19937 rng(1234);
    // Zipf weights 1/(k+1).
    std::vector<double> weights(kVocabulary);
    for (uint32_t k = 0; k < kVocabulary; ++k) weights[k] = 1.0 / (k + 1);
    std::discrete_distribution<uint32_t> pick(weights.begin(), weights.end());
    builder::IndexWriter writer;
    sqlite3_open(":memory:", &c.db);
    sqlite3_exec(c.db, "CREATE VIRTUAL TABLE t USING fts5(body); BEGIN;", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(c.db, "INSERT INTO t(rowid, body) VALUES(?, ?)", -1, &insert, nullptr);
    for (uint32_t t = 0; t < kTopics; ++t) {
      std::vector<builder::IndexWord> words;
      std::string text;
      uint32_t address = t * 32768;
      for (uint32_t i = 0; i < kWordsPerTopic; ++i) {
        std::string w = "w" + std::to_string(pick(rng));
        words.push_back({w, 0, i, address, uint8_t(w.size())});
        address += uint32_t(w.size()) + 1;
        text += w;
        text += ' ';
      }
      writer.addTopic(t, words);
      sqlite3_bind_int64(insert, 1, t);
      sqlite3_bind_text(insert, 2, text.c_str(), int(text.size()), SQLITE_TRANSIENT);
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(c.db, "COMMIT;", nullptr, nullptr, nullptr);
    auto bytes = writer.finish(kTopics);
    c.indexPath = std::filesystem::temp_directory_path() / ("tomebox_bench_index_" + std::to_string(::getpid()));
    {
      std::ofstream out(c.indexPath, std::ios::binary);
      out.write(reinterpret_cast<const char*>(bytes->data()), std::streamsize(bytes->size()));
      if (!out) Die("cannot write " + c.indexPath.string());
    }
    std::atexit([] { std::filesystem::remove(Shared().indexPath); });
    c.index = std::move(fts::IndexFile::open(fts::MemorySearchFile(std::move(bytes).value())).value());
    c.group.assign((kTopics + 7) / 8, 0);
    for (uint32_t t = 0; t < kGroupTopics; ++t) c.group[t >> 3] |= uint8_t(1u << (t & 7));
    return c;
  }();
  return c;
}

using Tree = std::unique_ptr<fts::SearchNode>;
Tree T(const char* w) { return fts::SearchNode::makeTerm(w); }
Tree Op(uint8_t op, Tree a, Tree b) { return fts::SearchNode::makeOp(op, std::move(a), std::move(b)); }

struct Query {
  const char* name;
  Tree tree;
  const char* fts5;  // the same question for SQLite
  bool group = false;
};

// w3000 is rare (about 0.1 % of topics), w1 common (in most topics). NEAR 8 allows word numbers
// 1 to 8 apart; FTS5's NEAR(a b, N) counts the words in between, so it is asked for 7.
std::vector<Query>& Queries() {
  static std::vector<Query> q = [] {
    std::vector<Query> q;
    q.push_back({"rare", T("w3000"), "SELECT count(*) FROM t WHERE t MATCH 'w3000'"});
    q.push_back({"common", T("w1"), "SELECT count(*) FROM t WHERE t MATCH 'w1'"});
    q.push_back({"and", Op(fts::OP_AND, T("w5"), T("w40")), "SELECT count(*) FROM t WHERE t MATCH 'w5 AND w40'"});
    q.push_back({"or", Op(fts::OP_OR, T("w5"), T("w40")), "SELECT count(*) FROM t WHERE t MATCH 'w5 OR w40'"});
    q.push_back({"not", Op(fts::OP_NOT, T("w5"), T("w40")), "SELECT count(*) FROM t WHERE t MATCH 'w5 NOT w40'"});
    q.push_back({"phrase", Op(fts::OP_PHRASE, T("w0"), T("w1")), "SELECT count(*) FROM t WHERE t MATCH '\"w0 w1\"'"});
    q.push_back({"near", Op(fts::OP_NEAR, T("w7"), T("w30")), "SELECT count(*) FROM t WHERE t MATCH 'NEAR(w7 w30, 7)'"});
    q.push_back({"prefix", T("w12*"), "SELECT count(*) FROM t WHERE t MATCH 'w12*'"});
    q.push_back({"group", T("w20"), "SELECT count(*) FROM t WHERE t MATCH 'w20' AND rowid < 1515", true});
    return q;
  }();
  return q;
}

void BM_Index(benchmark::State& state) {
  Corpus& c = Shared();
  Query& q = Queries()[size_t(state.range(0))];
  state.SetLabel(q.name);
  fts::EvalParams p;
  p.flags = 0;  // ranked, as the viewer asks
  if (q.group) {
    p.group = c.group;
    p.limitToGroup = true;
  }
  size_t topics = 0;
  for (auto _ : state) {
    auto r = fts::Evaluate(*c.index, *q.tree, p);
    topics = r.has_value() ? r->size() : 0;
    benchmark::DoNotOptimize(topics);
  }
  state.counters["topics"] = double(topics);
}

// The same evaluation with no decoded terms kept: every query reads the index pages again.
void BM_IndexUncached(benchmark::State& state) {
  Corpus& c = Shared();
  c.index->setTermCacheLimit(0);
  BM_Index(state);
  c.index->setTermCacheLimit(fts::kDefaultTermCacheBytes);
}

// The first query after opening (cold): nothing decoded yet. Everything the index keeps
// between queries is dropped outside the timing before each query; dropping only the decoded
// terms would leave the terms asked for once, so every other query would decode its terms
// whole to keep them. The query alone is timed, by hand: pausing and resuming the benchmark's
// timer costs more than a rare word's answer.
void BM_IndexCold(benchmark::State& state) {
  Corpus& c = Shared();
  Query& q = Queries()[size_t(state.range(0))];
  state.SetLabel(q.name);
  fts::EvalParams p;
  p.flags = 0;
  if (q.group) {
    p.group = c.group;
    p.limitToGroup = true;
  }
  size_t topics = 0;
  for (auto _ : state) {
    c.index->forgetKept();
    const auto start = std::chrono::steady_clock::now();
    auto r = fts::Evaluate(*c.index, *q.tree, p);
    topics = r.has_value() ? r->size() : 0;
    benchmark::DoNotOptimize(topics);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.counters["topics"] = double(topics);
  state.counters["kept_bytes"] = double(c.index->termCacheBytes());
}

size_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  size_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * size_t(::sysconf(_SC_PAGESIZE));
}

// What the search holds over the whole query set, asked three times from an index with
// nothing kept: the resident size it adds to the process at its highest (each result still
// held), and the heap still in use afterwards (what is kept between queries). The index's own
// bytes are resident before the first query, as a title file's pages would be, and are not
// counted. The argument is the limit of kept bytes in MB (0: nothing kept, so only what the
// queries use while they run).
void BM_IndexMemory(benchmark::State& state) {
  Corpus& c = Shared();
  c.index->setTermCacheLimit(size_t(state.range(0)) << 20);
  fts::EvalParams plain, grouped;
  grouped.group = c.group;
  grouped.limitToGroup = true;
  c.index->forgetKept();
  ::malloc_trim(0);
  const size_t residentBefore = ResidentBytes();
  const size_t heapBefore = ::mallinfo2().uordblks;
  size_t residentPeak = residentBefore;
  for (auto _ : state) {
    for (Query& q : Queries()) {
      auto r = fts::Evaluate(*c.index, *q.tree, q.group ? grouped : plain);
      benchmark::DoNotOptimize(r);
      residentPeak = std::max(residentPeak, ResidentBytes());
    }
  }
  const size_t heapAfter = ::mallinfo2().uordblks;
  state.counters["added_resident_MiB"] = double(residentPeak - residentBefore) / double(1 << 20);
  state.counters["kept_heap_MiB"] = (double(heapAfter) - double(heapBefore)) / double(1 << 20);
  state.counters["kept_terms_MiB"] = double(c.index->termCacheBytes()) / double(1 << 20);
  state.counters["limit_MiB"] = double(c.index->termCacheLimit()) / double(1 << 20);
  c.index->setTermCacheLimit(fts::kDefaultTermCacheBytes);
}

// Peak resident size since the last reset (VmHWM), in bytes.
size_t PeakResidentBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return size_t(std::strtoull(line.c_str() + 6, nullptr, 10)) << 10;
  return 0;
}

// In the child: the index file opened from disk in a fresh process, the query set asked three
// times with `limitMiB` of kept terms allowed. Prints the highest resident size the queries
// added (the kernel's own peak, so a peak inside a query counts), what they left resident, and
// what is kept, in MiB. The file's pages are read into the page cache, not mapped, so they are
// not part of the process's resident size.
int RunMemoryChild(const char* path, const char* limitMiB) {
  auto file = fts::DiskSearchFile(path);
  if (!file) Die(std::string("cannot open ") + path);
  auto opened = fts::IndexFile::open(std::move(file));
  if (!opened) Die("cannot read the index");
  fts::IndexFile& index = **opened;
  index.setTermCacheLimit(size_t(std::strtoull(limitMiB, nullptr, 10)) << 20);
  std::vector<uint8_t> group((kTopics + 7) / 8, 0);
  for (uint32_t t = 0; t < kGroupTopics; ++t) group[t >> 3] |= uint8_t(1u << (t & 7));
  fts::EvalParams plain, grouped;
  grouped.group = group;
  grouped.limitToGroup = true;
  std::vector<Query>& queries = Queries();
  const size_t before = ResidentBytes();
  // Writing 5 resets the peak to the present resident size.
  if (std::ofstream("/proc/self/clear_refs") << "5"; PeakResidentBytes() > before + (1 << 20))
    Die("cannot reset the peak resident size");
  for (int round = 0; round < 3; ++round) {
    for (Query& q : queries) {
      auto r = fts::Evaluate(index, *q.tree, q.group ? grouped : plain);
      if (!r) Die(std::string("query failed: ") + q.name);
    }
  }
  const size_t peak = PeakResidentBytes(), after = ResidentBytes();
  std::printf("%.3f %.3f %.3f\n", double(peak - before) / double(1 << 20), (double(after) - double(before)) / double(1 << 20),
              double(index.termCacheBytes()) / double(1 << 20));
  return 0;
}

// The same query set in a process of its own, which holds nothing but the search: in this
// process the set-up leaves a heap of over a gigabyte, mostly freed, and allocations spread
// over it make BM_IndexMemory's figure larger than the search needs. The argument is the limit
// of kept bytes in MB.
void BM_IndexMemoryFreshProcess(benchmark::State& state) {
  const std::string path = Shared().indexPath.string();
  double peak = 0, after = 0, kept = 0;
  for (auto _ : state) {
    const std::optional<std::string> text = bench::RunSelf({kMemoryChildFlag, path, std::to_string(state.range(0))});
    if (!text || std::sscanf(text->c_str(), "%lf %lf %lf", &peak, &after, &kept) != 3)
      Die("the memory child failed: " + text.value_or("it did not start or exit cleanly"));
  }
  state.counters["peak_added_resident_MiB"] = peak;
  state.counters["left_resident_MiB"] = after;
  state.counters["kept_terms_MiB"] = kept;
  state.counters["limit_MiB"] = double(state.range(0));
}

void BM_Fts5(benchmark::State& state) {
  Corpus& c = Shared();
  Query& q = Queries()[size_t(state.range(0))];
  state.SetLabel(q.name);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(c.db, q.fts5, -1, &stmt, nullptr);
  int64_t topics = 0;
  for (auto _ : state) {
    sqlite3_reset(stmt);
    if (sqlite3_step(stmt) == SQLITE_ROW) topics = sqlite3_column_int64(stmt, 0);
    benchmark::DoNotOptimize(topics);
  }
  sqlite3_finalize(stmt);
  state.counters["topics"] = double(topics);
}


BENCHMARK(BM_Index)->DenseRange(0, 8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Fts5)->DenseRange(0, 8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IndexCold)->DenseRange(0, 8)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK(BM_IndexUncached)->DenseRange(0, 8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IndexMemory)->Arg(64)->Arg(0)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexMemoryFreshProcess)->Arg(64)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tb

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], tb::kMemoryChildFlag) == 0) return tb::RunMemoryChild(argv[2], argv[3]);
  // Built before the benchmarks run, so no measurement carries the set-up.
  tb::Shared();
  tb::Queries();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
