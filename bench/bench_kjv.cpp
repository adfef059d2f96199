// Full-text search over a real corpus: the King James text (66 books, 1,189 chapters) built
// into a title set with the title builder (each chapter a topic, each book a group, the index
// made from the topics' own text), beside an in-memory SQLite FTS5 table of the same chapters
// answering the same questions in the same run.
//
// The engine is reached through its public interface (TitleOpen, QueryRun, TopicList*); only
// BM_EngineUncached reaches inside, to turn off the decoded terms the index keeps between
// queries. BM_Engine is the steady state of repeated queries, BM_EngineCold the first query
// after opening the title, BM_OpenAndFirstQuery opening and answering together.
// FTS5 is measured three times: counting the matches, reading the matching rowids in ranked
// order (the closer peer of the engine's ranked topic list with hit positions), and counting
// once from a database file just opened (BM_Fts5CountCold, the peer of BM_EngineCold).
//
// The set-up runs on first use, before the first measurement (not during static
// initialisation, which would race the engine's own statics). Then both sides answer every question once; the topic sets are compared and the
// result is published in each benchmark's counters (engine, fts5, agree, differ) as well as
// printed, so a disagreement shows in the output instead of being hidden.
//
// The text comes from TOMEBOX_KJV_TEXT or the `bible` program (see kjv_text.h).

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "builder/title_set_builder.h"
#include "builder/topic_index_step.h"
#include "builder/topic_model.h"
#include "builder/topic_set_step.h"
#include "fts/index_file.h"
#include "fts/search_api.h"
#include "fts/title_search.h"
#include "kjv_title.h"
#include "tomebox/search.h"
#include "tomebox/title.h"

namespace tb {
namespace {

namespace fsys = std::filesystem;

constexpr const char* kTitleFile = "KJV.M14";
// The engine's NEAR distance: operands 1..8 words apart.
constexpr uint16_t kNearDistance = 8;

[[noreturn]] void Die(const std::string& why) {
  std::fprintf(stderr, "bench_kjv: %s\n", why.c_str());
  std::exit(2);
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Group key of a book (1-based canon position): "BOOK19" is Psalms, in file "BOOK19.GRP".
std::string BookKey(size_t book) {
  std::string n = std::to_string(book + 1);
  return "BOOK" + std::string(n.size() < 2 ? 2 - n.size() : 0, '0') + n;
}

struct BuildTimes {
  double topics = 0;  // laying out and compressing "|TOPIC", "|CONTEXT", "|TTLBTREE"
  double rest = 0;    // the build: index step, "|SYSTEM", groups, files on disk
};

// Builds the title set into `dir`: chapters as topics, books as groups, the word breaker for
// data type 0 (no stop list) and the full-text index.
BuildTimes BuildTitleSet(const std::vector<kjv::Book>& books, const fsys::path& dir) {
  BuildTimes times;
  auto start = std::chrono::steady_clock::now();
  builder::TitleSetBuilder set(kTitleFile);
  set.setText1("The Holy Bible, King James Version");
  set.addBreaker(0, "FBreakWords", "");
  uint32_t first = 0;
  for (size_t b = 0; b < books.size(); ++b) {
    builder::GroupDefinition group{BookKey(b), books[b].name, {}};
    for (size_t c = 0; c < books[b].chapters.size(); ++c) group.file.topics.push_back(first + uint32_t(c));
    group.file.capacity = uint32_t(kjv::kChapters);
    first += uint32_t(books[b].chapters.size());
    set.addGroup(std::move(group));
  }
  builder::TopicSetOptions options;
  options.file.compressed = true;
  if (Status s = builder::AddTopicFiles(set, kjv::ChapterTopics(books), options); !s)
    Die("cannot add the topics: " + s.where);
  times.topics = SecondsSince(start);
  start = std::chrono::steady_clock::now();
  builder::AddTopicIndexStep(set);
  if (Status s = set.build(dir); !s) Die("cannot build the title set: " + s.where);
  times.rest = SecondsSince(start);
  return times;
}

// FTS5 sees the chapter's verses as the engine indexes them. The engine's breaker keeps an
// apostrophe inside a word and drops it from the term ("LORD's" is the one term "lords");
// FTS5 would split there, so its copy of the text leaves apostrophes out, which gives both
// sides the same terms at the same word positions.
std::string Fts5Text(const kjv::Chapter& chapter) {
  std::string text;
  for (const std::string& verse : chapter.verses) {
    std::copy_if(verse.begin(), verse.end(), std::back_inserter(text), [](char c) { return c != '\''; });
    text += '\n';
  }
  return text;
}

void Exec(sqlite3* db, const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    std::string why = message ? message : "unknown error";
    sqlite3_free(message);
    Die(std::string("SQLite: ") + sql + ": " + why);
  }
}

// An in-memory FTS5 table, rowid = topic number.
sqlite3* BuildFts5(const std::vector<kjv::Book>& books) {
  sqlite3* db = nullptr;
  if (sqlite3_open(":memory:", &db) != SQLITE_OK) Die("cannot open an in-memory SQLite database");
  Exec(db, "CREATE VIRTUAL TABLE kjv USING fts5(body); BEGIN;");
  sqlite3_stmt* insert = nullptr;
  if (sqlite3_prepare_v2(db, "INSERT INTO kjv(rowid, body) VALUES(?, ?)", -1, &insert, nullptr) != SQLITE_OK)
    Die(std::string("SQLite: ") + sqlite3_errmsg(db));
  int64_t topic = 0;
  for (const kjv::Book& book : books) {
    for (const kjv::Chapter& chapter : book.chapters) {
      const std::string text = Fts5Text(chapter);
      sqlite3_bind_int64(insert, 1, topic++);
      sqlite3_bind_text(insert, 2, text.data(), int(text.size()), SQLITE_TRANSIENT);
      if (sqlite3_step(insert) != SQLITE_DONE) Die(std::string("SQLite insert: ") + sqlite3_errmsg(db));
      sqlite3_reset(insert);
    }
  }
  sqlite3_finalize(insert);
  Exec(db, "COMMIT;");
  return db;
}

struct Query {
  const char* name;
  const char* engine;  // the engine's query language
  const char* fts5;    // the same question as an FTS5 MATCH expression
  int book = -1;       // 0-based canon position of the group the query is limited to
};

// Psalms (book 19, chapters 479-628) holds the middle chapter of the canon.
constexpr int kPsalms = 18;

const std::vector<Query>& Queries() {
  static const std::vector<Query> q = {
      {"rare", "leviathan", "leviathan"},
      {"common", "lord", "lord"},
      {"and", "faith AND love", "faith AND love"},
      {"or", "faith OR hope", "faith OR hope"},
      {"not", "king NOT david", "king NOT david"},
      {"phrase", "\"kingdom of heaven\"", "\"kingdom of heaven\""},
      // Engine distance 8 lets the words be 1..8 positions apart, that is up to 7 words in
      // between; FTS5's NEAR(a b, N) counts the words in between, so N = 7.
      {"near", "moses NEAR aaron", "NEAR(moses aaron, 7)"},
      {"prefix", "bless*", "bless*"},
      {"group", "mercy", "mercy", kPsalms},
  };
  return q;
}

struct Corpus {
  std::vector<kjv::Book> books;
  std::vector<std::pair<int64_t, int64_t>> bookTopics;  // first and last topic of each book
  fsys::path dir;
  fsys::path coldDir;  // a copy that stays closed between measurements, for first queries
  fsys::path fts5File;  // the FTS5 table written to a database file in coldDir
  Title* title = nullptr;
  std::vector<TopicList*> groups;  // per query: its limit list, or null
  sqlite3* db = nullptr;
  double loadSeconds = 0, fts5Seconds = 0;
  BuildTimes titleTimes;
  uintmax_t titleBytes = 0;
  int64_t fts5Bytes = 0;  // the FTS5 index's own blocks (the text itself is stored beside them)

  struct Check {
    int64_t engine = -1, fts5 = -1, differ = 0;
    std::string note;
  };
  std::vector<Check> checks;

  ~Corpus() {
    for (TopicList* g : groups) TopicListFree(g);
    if (title) TitleClose(title);
    if (db) sqlite3_close(db);
    std::error_code ec;
    // TOMEBOX_KJV_KEEP leaves the built title set behind for a look with tomebox-cli.
    if (std::getenv("TOMEBOX_KJV_KEEP") && !dir.empty()) {
      std::fprintf(stderr, "bench_kjv: title set kept in %s\n", dir.string().c_str());
    } else if (!dir.empty()) {
      fsys::remove_all(dir, ec);
    }
    if (!coldDir.empty()) fsys::remove_all(coldDir, ec);
  }
};

fsys::path MakeTempDir() {
  std::string pattern = (fsys::temp_directory_path() / "tomebox-kjv-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) Die("cannot make a temporary folder");
  return pattern;
}

// The engine's answer: topics in hit-list (ranked) order; an error text when the query fails.
std::vector<int64_t> EngineTopics(Corpus& c, size_t query, std::string& error) {
  QueryError err;
  TopicList* list = QueryRun(c.title, QUERY_IN_MEMORY, Queries()[query].engine, c.groups[query], kNearDistance,
                             nullptr, &err);
  std::vector<int64_t> topics;
  if (!list || err.code != 0) {
    error = "QueryRun error " + std::to_string(err.code) + " at " + std::to_string(err.position);
    TopicListFree(list);
    return topics;
  }
  const int32_t n = TopicListCount(list);
  for (int32_t i = 0; i < n; ++i) topics.push_back(TopicListItem(list, i));
  TopicListFree(list);
  return topics;
}

// The statement of one FTS5 variant on `db`, with the MATCH text and a group's rowid range bound.
sqlite3_stmt* Fts5Statement(const Corpus& c, sqlite3* db, size_t query, bool ranked) {
  const Query& q = Queries()[query];
  std::string sql = ranked ? "SELECT rowid FROM kjv WHERE kjv MATCH ?1" : "SELECT count(*) FROM kjv WHERE kjv MATCH ?1";
  if (q.book >= 0) sql += " AND rowid BETWEEN ?2 AND ?3";
  if (ranked) sql += " ORDER BY rank";
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
    Die(std::string("SQLite: ") + sqlite3_errmsg(db));
  sqlite3_bind_text(stmt, 1, q.fts5, -1, SQLITE_STATIC);
  if (q.book >= 0) {
    sqlite3_bind_int64(stmt, 2, c.bookTopics[size_t(q.book)].first);
    sqlite3_bind_int64(stmt, 3, c.bookTopics[size_t(q.book)].second);
  }
  return stmt;
}

std::vector<int64_t> Fts5Topics(Corpus& c, size_t query) {
  sqlite3_stmt* stmt = Fts5Statement(c, c.db, query, true);
  std::vector<int64_t> topics;
  while (sqlite3_step(stmt) == SQLITE_ROW) topics.push_back(sqlite3_column_int64(stmt, 0));
  sqlite3_finalize(stmt);
  return topics;
}

// "Genesis 1, Exodus 3 ..." for the first few topics of a list.
std::string Describe(const Corpus& c, const std::vector<int64_t>& topics) {
  std::string out;
  for (size_t i = 0; i < topics.size() && i < 5; ++i) {
    int64_t t = topics[i];
    for (const kjv::Book& b : c.books) {
      if (t < int64_t(b.chapters.size())) {
        out += (i ? ", " : "") + b.chapters[size_t(t)].title;
        break;
      }
      t -= int64_t(b.chapters.size());
    }
  }
  if (topics.size() > 5) out += ", ...";
  return out;
}

void CheckAgreement(Corpus& c) {
  std::fprintf(stderr, "%-8s %8s %8s  %s\n", "query", "engine", "fts5", "agreement");
  for (size_t i = 0; i < Queries().size(); ++i) {
    Corpus::Check check;
    std::string error;
    std::vector<int64_t> engine = EngineTopics(c, i, error);
    std::vector<int64_t> fts5 = Fts5Topics(c, i);
    check.engine = error.empty() ? int64_t(engine.size()) : -1;
    check.fts5 = int64_t(fts5.size());
    std::sort(engine.begin(), engine.end());
    std::sort(fts5.begin(), fts5.end());
    std::vector<int64_t> onlyEngine, onlyFts5;
    std::set_difference(engine.begin(), engine.end(), fts5.begin(), fts5.end(), std::back_inserter(onlyEngine));
    std::set_difference(fts5.begin(), fts5.end(), engine.begin(), engine.end(), std::back_inserter(onlyFts5));
    check.differ = int64_t(onlyEngine.size() + onlyFts5.size());
    if (!error.empty()) {
      check.note = error;
    } else if (check.differ == 0) {
      check.note = "same topics";
    } else {
      if (!onlyEngine.empty()) check.note += "only engine: " + Describe(c, onlyEngine) + "; ";
      if (!onlyFts5.empty()) check.note += "only FTS5: " + Describe(c, onlyFts5);
    }
    std::fprintf(stderr, "%-8s %8lld %8lld  %s\n", Queries()[i].name, static_cast<long long>(check.engine),
                 static_cast<long long>(check.fts5), check.note.c_str());
    c.checks.push_back(std::move(check));
  }
}

Corpus& Shared() {
  static Corpus c = [] {
    Corpus c;
    auto start = std::chrono::steady_clock::now();
    std::string why;
    auto books = kjv::LoadKjv(why);
    if (!books) Die("no King James text: " + why);
    c.books = std::move(*books);
    c.loadSeconds = SecondsSince(start);
    int64_t first = 0;
    for (const kjv::Book& b : c.books) {
      c.bookTopics.emplace_back(first, first + int64_t(b.chapters.size()) - 1);
      first += int64_t(b.chapters.size());
    }

    c.dir = MakeTempDir();
    c.titleTimes = BuildTitleSet(c.books, c.dir);
    for (const auto& entry : fsys::directory_iterator(c.dir))
      if (entry.is_regular_file()) c.titleBytes += entry.file_size();
    // Titles opened by the same path share one handle, so the first-query measurements open a
    // copy that nothing else holds open.
    c.coldDir = MakeTempDir();
    std::error_code copyError;
    fsys::copy(c.dir, c.coldDir, fsys::copy_options::recursive | fsys::copy_options::overwrite_existing, copyError);
    if (copyError) Die("cannot copy the title set: " + copyError.message());
    c.title = TitleOpen((c.dir / kTitleFile).string());
    if (!c.title) Die("cannot open the built title " + (c.dir / kTitleFile).string());
    for (const Query& q : Queries()) {
      TopicList* group = nullptr;
      if (q.book >= 0) {
        group = TopicListOfGroup(c.title, BookKey(size_t(q.book)));
        if (TopicListCount(group) != int32_t(c.books[size_t(q.book)].chapters.size()))
          Die("group " + BookKey(size_t(q.book)) + " does not hold the chapters of " + c.books[size_t(q.book)].name);
      }
      c.groups.push_back(group);
    }

    start = std::chrono::steady_clock::now();
    c.db = BuildFts5(c.books);
    c.fts5Seconds = SecondsSince(start);
    sqlite3_stmt* size = nullptr;
    if (sqlite3_prepare_v2(c.db, "SELECT sum(length(block)) FROM kjv_data", -1, &size, nullptr) == SQLITE_OK &&
        sqlite3_step(size) == SQLITE_ROW)
      c.fts5Bytes = sqlite3_column_int64(size, 0);
    sqlite3_finalize(size);
    // The file name goes in as a bound value, never as SQL text.
    c.fts5File = c.coldDir / "kjv-fts5.db";
    sqlite3_stmt* copy = nullptr;
    if (sqlite3_prepare_v2(c.db, "VACUUM INTO ?1", -1, &copy, nullptr) != SQLITE_OK)
      Die(std::string("SQLite: ") + sqlite3_errmsg(c.db));
    const std::string fts5File = c.fts5File.string();
    sqlite3_bind_text(copy, 1, fts5File.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(copy) != SQLITE_DONE) Die(std::string("SQLite VACUUM INTO: ") + sqlite3_errmsg(c.db));
    sqlite3_finalize(copy);
    std::fprintf(stderr,
                 "bench_kjv: %zu books, %zu chapters; text %.2f s; title set %.2f s (topics %.2f s, index and "
                 "files %.2f s; %ju bytes); FTS5 table %.2f s (index %lld bytes)\n",
                 c.books.size(), kjv::kChapters, c.loadSeconds, c.titleTimes.topics + c.titleTimes.rest,
                 c.titleTimes.topics, c.titleTimes.rest, c.titleBytes, c.fts5Seconds,
                 static_cast<long long>(c.fts5Bytes));
    CheckAgreement(c);
    return c;
  }();
  return c;
}

void Publish(benchmark::State& state, const Corpus& c, size_t query, int64_t topics) {
  const Corpus::Check& check = c.checks[query];
  state.SetLabel(Queries()[query].name);
  state.counters["topics"] = double(topics);
  state.counters["engine"] = double(check.engine);
  state.counters["fts5"] = double(check.fts5);
  state.counters["agree"] = check.differ == 0 && check.engine == check.fts5 ? 1 : 0;
  state.counters["differ"] = double(check.differ);
}

// QueryRun in memory, ranked as the viewer asks, reading every topic of the list.
void BM_Engine(benchmark::State& state) {
  Corpus& c = Shared();
  const size_t query = size_t(state.range(0));
  const Query& q = Queries()[query];
  int64_t topics = 0;
  for (auto _ : state) {
    QueryError err;
    TopicList* list = QueryRun(c.title, QUERY_IN_MEMORY, q.engine, c.groups[query], kNearDistance, nullptr, &err);
    if (!list) {
      state.SkipWithError("QueryRun failed");
      break;
    }
    const int32_t n = TopicListCount(list);
    int64_t sum = 0;
    for (int32_t i = 0; i < n; ++i) sum += TopicListItem(list, i);
    benchmark::DoNotOptimize(sum);
    topics = n;
    TopicListFree(list);
  }
  Publish(state, c, query, topics);
}

// The same queries with no decoded terms kept between them: every query reads the index.
void BM_EngineUncached(benchmark::State& state) {
  Corpus& c = Shared();
  fts::Index* index = fts::TitleIndex(c.title);
  if (!index) {
    state.SkipWithError("no index");
    return;
  }
  index->file->setTermCacheLimit(0);
  BM_Engine(state);
  index->file->setTermCacheLimit(fts::kDefaultTermCacheBytes);
}

// Opens the title again (not timed) and asks the query once: the first query after opening,
// with nothing decoded and the index not yet opened. The query alone is timed, by hand:
// pausing and resuming the benchmark's timer costs more than a rare word's answer.
void BM_EngineCold(benchmark::State& state) {
  Corpus& c = Shared();
  const size_t query = size_t(state.range(0));
  const Query& q = Queries()[query];
  const std::string file = (c.coldDir / kTitleFile).string();
  int64_t topics = 0;
  for (auto _ : state) {
    Title* title = TitleOpen(file);
    TopicList* group = q.book >= 0 ? TopicListOfGroup(title, BookKey(size_t(q.book))) : nullptr;
    const auto start = std::chrono::steady_clock::now();
    QueryError err;
    TopicList* list = QueryRun(title, QUERY_IN_MEMORY, q.engine, group, kNearDistance, nullptr, &err);
    const int32_t n = list ? TopicListCount(list) : -1;
    int64_t sum = 0;
    for (int32_t i = 0; i < n; ++i) sum += TopicListItem(list, i);
    benchmark::DoNotOptimize(sum);
    state.SetIterationTime(SecondsSince(start));
    topics = n;
    TopicListFree(list);
    TopicListFree(group);
    TitleClose(title);
    if (n < 0) {
      state.SkipWithError("QueryRun failed");
      break;
    }
  }
  Publish(state, c, query, topics);
}

// Opening the title and answering one query, then closing it: everything timed.
void BM_OpenAndFirstQuery(benchmark::State& state) {
  Corpus& c = Shared();
  const size_t query = size_t(state.range(0));
  const std::string file = (c.coldDir / kTitleFile).string();
  int64_t topics = 0;
  for (auto _ : state) {
    Title* title = TitleOpen(file);
    TopicList* list = QueryRun(title, QUERY_IN_MEMORY, Queries()[query].engine, nullptr, kNearDistance, nullptr, nullptr);
    topics = list ? TopicListCount(list) : -1;
    benchmark::DoNotOptimize(topics);
    TopicListFree(list);
    TitleClose(title);
    if (topics < 0) {
      state.SkipWithError("QueryRun failed");
      break;
    }
  }
  state.SetLabel(Queries()[query].name);
  state.counters["topics"] = double(topics);
}

void BM_Fts5Count(benchmark::State& state) {
  Corpus& c = Shared();
  const size_t query = size_t(state.range(0));
  sqlite3_stmt* stmt = Fts5Statement(c, c.db, query, false);
  int64_t topics = 0;
  for (auto _ : state) {
    sqlite3_reset(stmt);
    if (sqlite3_step(stmt) == SQLITE_ROW) topics = sqlite3_column_int64(stmt, 0);
    benchmark::DoNotOptimize(topics);
  }
  sqlite3_finalize(stmt);
  Publish(state, c, query, topics);
}

void BM_Fts5Ranked(benchmark::State& state) {
  Corpus& c = Shared();
  const size_t query = size_t(state.range(0));
  sqlite3_stmt* stmt = Fts5Statement(c, c.db, query, true);
  int64_t topics = 0;
  for (auto _ : state) {
    sqlite3_reset(stmt);
    int64_t n = 0, sum = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      sum += sqlite3_column_int64(stmt, 0);
      ++n;
    }
    benchmark::DoNotOptimize(sum);
    topics = n;
  }
  sqlite3_finalize(stmt);
  Publish(state, c, query, topics);
}

// The peer of BM_EngineCold: the FTS5 table read from its database file, opened afresh (not
// timed) and asked once; preparing the statement reads the schema, as the engine's first query
// opens its index. SQLite reads its pages with system calls, as the engine does.
void BM_Fts5CountCold(benchmark::State& state) {
  Corpus& c = Shared();
  const size_t query = size_t(state.range(0));
  int64_t topics = 0;
  for (auto _ : state) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(c.fts5File.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      sqlite3_close(db);
      state.SkipWithError("cannot open the FTS5 database file");
      break;
    }
    const auto start = std::chrono::steady_clock::now();
    sqlite3_stmt* stmt = Fts5Statement(c, db, query, false);
    if (sqlite3_step(stmt) == SQLITE_ROW) topics = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    benchmark::DoNotOptimize(topics);
    state.SetIterationTime(SecondsSince(start));
    sqlite3_close(db);
  }
  Publish(state, c, query, topics);
}

// Building the whole title set again (topics, groups, index, files on disk), once.
void BM_BuildTitleSet(benchmark::State& state) {
  Corpus& c = Shared();
  for (auto _ : state) {
    const fsys::path dir = MakeTempDir();
    BuildTitleSet(c.books, dir);
    state.PauseTiming();
    std::error_code ec;
    fsys::remove_all(dir, ec);
    state.ResumeTiming();
  }
  state.counters["bytes"] = double(c.titleBytes);
}

void BM_BuildFts5(benchmark::State& state) {
  Corpus& c = Shared();
  for (auto _ : state) {
    sqlite3* db = BuildFts5(c.books);
    state.PauseTiming();
    sqlite3_close(db);
    state.ResumeTiming();
  }
}

const int kQueries = int(Queries().size());
BENCHMARK(BM_Engine)->DenseRange(0, kQueries - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Fts5Count)->DenseRange(0, kQueries - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Fts5Ranked)->DenseRange(0, kQueries - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EngineCold)->DenseRange(0, kQueries - 1)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK(BM_Fts5CountCold)->DenseRange(0, kQueries - 1)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK(BM_EngineUncached)->DenseRange(0, kQueries - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenAndFirstQuery)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildTitleSet)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildFts5)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tb
