// The index reader against the index writer: every entry decoded as written, across page
// continuations, internal levels, both versions, weights and the three topic codings; term
// lookups of each kind; damaged bytes.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include "builder/index_writer.h"
#include "common/byte_cursor.h"
#include "fts/bit_writer.h"
#include "fts/index_file.h"
#include "fts/search_error.h"
#include "index_test_util.h"

namespace tb {
namespace {

using fts::Coding;
using testing::Corpus;

TEST(BitCoding, EveryCodingRoundTrips) {
  const std::vector<Coding> codings = {{0, 0}, {1, 0}, {1, 4}, {1, 31}, {2, 0}, {2, 3}, {2, 10}};
  const std::vector<uint32_t> values = {0, 1, 2, 3, 7, 8, 31, 32, 1000, 65535, 1u << 20};
  fts::BitWriter w;
  std::vector<std::pair<Coding, uint32_t>> written;
  for (Coding c : codings)
    for (uint32_t v : values)
      if (fts::BitWriter::fits(c, v) && (c.scheme != 1 || v < (1ull << (c.param + 1)))) {
        w.encode(c, v);
        written.push_back({c, v});
      }
  auto bytes = w.finish();
  ByteCursor cur(bytes.data(), bytes.size());
  fts::BitReader r(cur, nullptr);
  for (auto [c, v] : written) EXPECT_EQ(r.decode(c), v) << int(c.scheme) << "/" << int(c.param);
  EXPECT_FALSE(r.failed());
}

// The tight loop's way of decoding: values from a copy of the state (every third prefix-coded
// one passed over unread), what the copy cannot take (large parameters, values at the end of
// a piece) by the reader. Split into two pieces at every byte, it must agree with plain
// decoding value for value and leave the reader at the same byte.
TEST(BitCoding, HotStateDecodingAgreesWithTheReaderAcrossPieces) {
  const std::vector<Coding> codings = {{2, 6}, {2, 9}, {2, 0}, {2, 24}, {2, 25}, {1, 4}, {1, 31}, {0, 0}};
  std::vector<std::pair<Coding, uint32_t>> written;
  fts::BitWriter w;
  for (uint32_t i = 0; i < 300; ++i) {
    Coding c = codings[(i * 7 + i / 5) % codings.size()];
    uint32_t v = (i * 2654435761u) >> (c.scheme == 1 ? 27 : c.scheme == 0 ? 29 : 8 + i % 20);
    if (!fts::BitWriter::fits(c, v)) continue;
    w.encode(c, v);
    written.push_back({c, v});
  }
  const auto bytes = w.finish();
  for (size_t split = 1; split < bytes.size(); ++split) {
    ByteCursor first(bytes.data(), split);
    bool given = false;
    fts::BitReader r(first, [&](ByteCursor& cur) -> uint16_t {
      if (given) return fts::ERR_BAD_OPERATOR;
      given = true;
      cur = ByteCursor(bytes.data() + split, bytes.size() - split);
      return 0;
    });
    fts::BitReader::Hot hot = r.hot();
    for (size_t i = 0; i < written.size(); ++i) {
      auto [c, v] = written[i];
      if (i % 3 == 2 && fts::BitReader::Prefixed(c) && fts::BitReader::SkipPrefixed(hot, c.param)) continue;
      uint32_t got = 0;
      if (!fts::BitReader::Take(hot, c, &got)) {
        r.setHot(hot);
        got = r.decode(c);
        hot = r.hot();
      }
      ASSERT_EQ(got, v) << "split " << split << " value " << i;
    }
    r.setHot(hot);
    EXPECT_FALSE(r.failed());
    r.alignToByte();
    EXPECT_EQ(r.bytesConsumed(), bytes.size()) << "split " << split;
  }
}

TEST(BitCoding, KnownBitPatterns) {
  // unary 3 = 1110; fixed b=2 value 5 = 101; prefix b=2: 3 = 0 11, 9 = 1 1 0 + 001 (n = 3).
  const uint8_t bytes[] = {0b11101010, 0b11110001};
  ByteCursor cur(bytes, sizeof bytes);
  fts::BitReader r(cur, nullptr);
  EXPECT_EQ(r.decode({0, 0}), 3u);
  EXPECT_EQ(r.decode({1, 2}), 5u);
  EXPECT_EQ(r.decode({2, 2}), 3u);
  EXPECT_EQ(r.decode({2, 2}), 9u);
  EXPECT_FALSE(r.failed());
  r.decode({1, 7});  // past the end, no continuation
  EXPECT_EQ(r.error(), fts::ERR_BAD_OPERATOR);
}

struct Layout {
  const char* name;
  uint16_t version;
  uint8_t flags;
  bool weights;
  size_t maxLeaf, maxInternal;
  uint32_t topics, words, vocab;
};

class IndexRoundTrip : public ::testing::TestWithParam<Layout> {
 protected:
  using Model = Corpus::Model;

  // Writes the corpus of `seed` with the layout; its model has every term under field 0 when
  // the index has no fields.
  std::unique_ptr<fts::IndexFile> Write(uint32_t seed, Model* model) {
    const Layout& l = GetParam();
    Corpus c = testing::RandomCorpus(seed, l.topics, l.words, l.vocab);
    builder::IndexWriterOptions o;
    o.version = l.version;
    o.flags = l.flags;
    o.maxLeafEntries = l.maxLeaf;
    o.maxInternalEntries = l.maxInternal;
    if (l.weights) o.weight = [](const std::string& t, uint32_t, uint32_t topic, size_t n) { return uint16_t(t.size() * 100 + topic + n); };
    *model = c.model();
    if (!(l.flags & fts::INDEX_FIELDS)) {
      Model merged;
      for (auto& [k, topics] : *model)
        for (auto& [t, occ] : topics)
          for (auto& o2 : occ) merged[{k.first, 0}][t].push_back(o2);
      *model = merged;
    }
    return testing::OpenBytes(testing::WriteIndex(c, o));
  }

  // The decoded topics of one entry against the model's topics (those `wanted` keeps).
  void ExpectEntry(std::string_view term, const fts::Postings& p, const Corpus::Topics& topics,
                   const std::function<bool(uint32_t)>& wanted) {
    const uint8_t flags = GetParam().flags;
    std::vector<uint32_t> want;
    for (const auto& [t, occ] : topics)
      if (wanted(t)) want.push_back(t);
    ASSERT_EQ(p.size(), want.size()) << term;
    for (size_t i = 0; i < p.size(); ++i) {
      ASSERT_EQ(p[i].topic, want[i]) << term;
      auto occ = topics.at(want[i]);
      std::sort(occ.begin(), occ.end(), fts::OccurrenceBefore);
      if (!(flags & (fts::INDEX_WORD_NUMBERS | fts::INDEX_ADDRESSES | fts::INDEX_LENGTHS))) occ.resize(1);
      ASSERT_EQ(p.occurrences(i).size(), occ.size()) << term << " topic " << p[i].topic;
      for (size_t j = 0; j < occ.size(); ++j) {
        if (flags & fts::INDEX_WORD_NUMBERS) {
          EXPECT_EQ(p.occurrences(i)[j].word, occ[j].word) << term;
        }
        if (flags & fts::INDEX_ADDRESSES) {
          EXPECT_EQ(p.occurrences(i)[j].address, occ[j].address) << term;
        }
        if (flags & fts::INDEX_LENGTHS) {
          EXPECT_EQ(p.occurrences(i)[j].length, occ[j].length) << term;
        }
      }
    }
  }
};

TEST_P(IndexRoundTrip, EveryEntryDecodesAsWritten) {
  for (uint32_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Model model;
    auto index = Write(seed, &model);
    ASSERT_TRUE(index);
    auto it = model.begin();
    size_t entries = 0;
    Status s = index->forEachEntry([&](std::string_view term, uint32_t field, fts::Postings&& p) -> Status {
      ++entries;
      if (it == model.end()) return Fail(1, "more entries than written");
      EXPECT_EQ(term, it->first.first);
      EXPECT_EQ(field, it->first.second);
      ExpectEntry(term, p, it->second, [](uint32_t) { return true; });
      ++it;
      return Status::success();
    });
    EXPECT_TRUE(s.ok()) << s.code << " " << s.where;
    EXPECT_EQ(entries, model.size());
  }
}

// Reading a term into an operator keeps some topics and passes over the others' occurrences,
// long and short values alike: the kept ones must come out as written.
TEST_P(IndexRoundTrip, KeptTopicsDecodeAsWrittenAmongPassedOnes) {
  Model model;
  auto index = Write(4, &model);
  ASSERT_TRUE(index);
  std::vector<fts::TopicHit> keep;
  for (uint32_t t = 1; t < GetParam().topics; t += 3) keep.push_back({.topic = t});
  auto kept = [&](uint32_t t) { return t % 3 == 1; };
  fts::DecodeOptions o;
  o.keepOnly = &keep;
  for (const auto& [key, topics] : model) {
    bool seen = false;
    Status s = index->lookup({fts::TermQuery::Kind::Plain, key.first, "", key.second}, o,
                             [&](std::string_view term, uint32_t, fts::Postings&& p) {
                               seen = true;
                               ExpectEntry(term, p, topics, kept);
                               return Status::success();
                             });
    ASSERT_TRUE(s.ok()) << key.first << ": " << s.code << " " << s.where;
    if (!seen) {
      EXPECT_TRUE(std::none_of(topics.begin(), topics.end(), [&](const auto& t) { return kept(t.first); })) << key.first;
    }
    if (::testing::Test::HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, IndexRoundTrip,
    ::testing::Values(Layout{"v8_one_leaf", 8, 0x1D, false, 0, 0, 5, 30, 40},
                      Layout{"v8_two_levels", 8, 0x1D, false, 0, 0, 150, 300, 3000},
                      Layout{"v8_three_levels", 8, 0x1D, false, 3, 4, 40, 60, 300},
                      Layout{"v7_crossing_streams", 7, 0x1D, false, 0, 0, 150, 300, 200},
                      Layout{"v8_long_streams", 8, 0x1D, false, 0, 0, 700, 100, 30},
                      Layout{"v8_weights", 8, 0x1D, true, 5, 0, 60, 80, 200},
                      Layout{"addresses_only", 8, 0x08, false, 0, 0, 50, 80, 200},
                      Layout{"no_occurrence_data", 8, 0x00, false, 0, 0, 50, 80, 200}),
    [](const auto& info) { return std::string(info.param.name); });

// Longer than the term cache builds its keys on the stack for.
constexpr const char* kLongTerm = "xanthochroidxanthochroidxanthochroidxanthochroidxanthochroidxanthochroid";
constexpr const char* kLongTerm2 = "xanthochroidxanthochroidxanthochroidxanthochroidxanthochroidxanthochroids";

// A small fixed index for the lookup cases.
std::unique_ptr<fts::IndexFile> LookupFixture(size_t maxLeaf) {
  Corpus c;
  c.topicCount = 4;
  auto add = [&](uint32_t topic, const char* term, uint32_t field) {
    auto& t = c.topics[topic];
    uint32_t word = uint32_t(t.size());
    t.push_back({term, field, word, topic * 32768 + word * 10, uint8_t(std::string(term).size())});
  };
  c.topics.resize(4);
  for (const char* w : {"corn", "correspond", "correspondence", "cost", "grant", "regiment", "regimant"}) add(0, w, 0);
  add(1, "grant", 11);
  add(1, "harlow", 11);
  add(2, "1861", 2);
  add(2, "1863", 2);
  add(2, "1866", 2);
  add(3, "grant", 0);
  add(3, "zulu", 0);
  add(3, kLongTerm, 0);
  add(2, kLongTerm2, 0);
  builder::IndexWriterOptions o;
  o.maxLeafEntries = maxLeaf;
  o.maxInternalEntries = 2;
  return testing::OpenBytes(testing::WriteIndex(c, o));
}

TEST(IndexLookup, PlainWildcardRangeAndField) {
  struct Case {
    fts::TermQuery::Kind kind;
    const char* term;
    const char* upper;
    uint32_t field;
    std::vector<std::string> entries;
  };
  using K = fts::TermQuery::Kind;
  const std::vector<Case> cases = {
      {K::Plain, "grant", "", 0, {"grant"}},
      {K::Plain, "grant", "", 11, {"grant"}},
      {K::Plain, "harlow", "", 0, {}},  // only under field 11
      {K::Plain, "harlow", "", 11, {"harlow"}},
      {K::Plain, "zzz", "", 0, {}},     // above every term
      {K::Plain, "a", "", 0, {}},
      {K::Wildcard, "corresp*", "", 0, {"correspond", "correspondence"}},
      {K::Wildcard, "cor*", "", 0, {"corn", "correspond", "correspondence"}},
      {K::Wildcard, "regim?nt", "", 0, {"regimant", "regiment"}},
      {K::Wildcard, "?ulu", "", 0, {"zulu"}},
      {K::Wildcard, "*nt", "", 0, {"grant", "regimant", "regiment"}},
      {K::Wildcard, "*nt", "", 11, {"grant"}},
      {K::Range, "1862", "1866", 2, {"1863", "1866"}},
      {K::Range, "1800", "1900", 0, {}},
  };
  for (size_t maxLeaf : {0, 1, 2}) {
    auto index = LookupFixture(maxLeaf);
    ASSERT_TRUE(index);
    for (const Case& c : cases) {
      fts::TermQuery q{c.kind, c.term, c.upper, c.field};
      std::vector<std::string> got;
      Status s = index->lookup(q, {}, [&](std::string_view t, uint32_t f, fts::Postings&& p) {
        EXPECT_FALSE(p.empty());
        EXPECT_EQ(f, c.field);
        got.emplace_back(t);
        return Status::success();
      });
      EXPECT_TRUE(s.ok());
      EXPECT_EQ(got, c.entries) << c.term << " field " << c.field << " maxLeaf " << maxLeaf;
    }
  }
}

// A term is read for what the query needs the first time, kept whole the second, and answered
// from the cache after that: every time the same, whatever the length of its key.
TEST(IndexLookup, TermsAreKeptOnTheirSecondReading) {
  auto index = LookupFixture(1);
  ASSERT_TRUE(index);
  const std::pair<const char*, std::vector<uint32_t>> terms[] = {
      {"grant", {0, 3}}, {kLongTerm, {3}}, {kLongTerm2, {2}}};
  for (const auto& [term, want] : terms) {
    SCOPED_TRACE(term);
    fts::TermQuery q{fts::TermQuery::Kind::Plain, term, "", 0};
    std::vector<std::vector<uint32_t>> readings;
    std::vector<size_t> kept;
    for (int i = 0; i < 3; ++i) {
      std::vector<uint32_t> topics;
      ASSERT_TRUE(index->lookup(q, {}, [&](std::string_view, uint32_t, fts::Postings&& p) {
        for (const auto& h : p.hits) topics.push_back(h.topic);
        return Status::success();
      }).ok());
      readings.push_back(topics);
      kept.push_back(index->termCacheBytes());
    }
    EXPECT_EQ(readings[0], want);
    EXPECT_EQ(readings[1], readings[0]);
    EXPECT_EQ(readings[2], readings[0]);
    EXPECT_LT(kept[0], kept[1]);  // kept on the second reading
    EXPECT_EQ(kept[2], kept[1]);  // and found there on the third
  }
}

TEST(IndexLookup, GroupDropsTopicsOutsideIt) {
  auto index = LookupFixture(0);
  const uint8_t group[] = {0b1000};  // topic 3 only
  fts::DecodeOptions o;
  o.group = group;
  o.limitToGroup = true;
  std::vector<uint32_t> topics;
  ASSERT_TRUE(index->lookup({fts::TermQuery::Kind::Plain, "grant", "", 0}, o, [&](auto, auto, fts::Postings&& p) {
    for (auto& h : p.hits) topics.push_back(h.topic);
    return Status::success();
  }));
  EXPECT_EQ(topics, std::vector<uint32_t>{3});
}

// Every term's descent starts at the root: kept internal pages spare those reads (within the
// kept-bytes limit, so not at all without one), and forgetting what is kept drops them.
TEST(IndexLookup, InternalPagesAreReadOnceWhileTheyMayBeKept) {
  Corpus c = testing::RandomCorpus(7, 120, 200, 3000);
  builder::IndexWriterOptions options;
  options.maxLeafEntries = 8;
  options.maxInternalEntries = 6;
  auto file = fts::MemorySearchFile(testing::WriteIndex(c, options));
  size_t reads = 0;
  file->setCallback(
      [&](uintptr_t) -> uint16_t {
        ++reads;
        return 0;
      },
      0);
  auto opened = fts::IndexFile::open(std::move(file));
  ASSERT_TRUE(opened);
  fts::IndexFile& index = **opened;
  const size_t internalLevels = index.header().levels - 1u;
  ASSERT_GE(internalLevels, 2u);
  std::vector<std::string> terms;
  for (const auto& [key, topics] : c.model()) terms.push_back(key.first);
  ASSERT_GE(terms.size(), 100u);
  // Terms far apart, each on a leaf of its own, sharing only the upper pages of their way down;
  // then the first again, whose way down is all kept.
  const std::vector<std::string> asked = {terms[5], terms[terms.size() / 3], terms[terms.size() * 2 / 3], terms[5]};
  auto readsPerTerm = [&](size_t limit) {
    index.forgetKept();
    index.setTermCacheLimit(limit);
    std::vector<size_t> counts;
    for (const std::string& term : asked) {
      const size_t before = reads;
      size_t topics = 0;
      EXPECT_TRUE(index.lookup({fts::TermQuery::Kind::Plain, term, "", 0}, {}, [&](auto, auto, fts::Postings&& p) {
        topics += p.size();
        return Status::success();
      }));
      EXPECT_GT(topics, 0u) << term;
      counts.push_back(reads - before);
    }
    return counts;
  };
  const std::vector<size_t> kept = readsPerTerm(fts::kDefaultTermCacheBytes), none = readsPerTerm(0);
  EXPECT_EQ(index.termCacheBytes(), 0u);
  ASSERT_EQ(kept.size(), none.size());
  EXPECT_EQ(none[0], kept[0]);
  for (size_t i = 1; i < 3; ++i) {
    EXPECT_GE(none[i] - kept[i], 1u) << asked[i];  // at least the root
    EXPECT_LT(none[i] - kept[i], internalLevels) << asked[i];
  }
  EXPECT_EQ(none[3] - kept[3], internalLevels);
}

// A file in memory that notes where each read starts and how long it is.
class RecordingFile : public fts::SearchFile {
 public:
  struct Read {
    uint64_t offset;
    size_t size;
  };
  RecordingFile(std::vector<uint8_t> bytes, std::vector<Read>* reads) : bytes_(std::move(bytes)), reads_(reads) {}
  uint64_t size() const override { return bytes_.size(); }

 protected:
  Status readRaw(uint64_t offset, std::span<uint8_t> out) override {
    if (offset > bytes_.size() || out.size() > bytes_.size() - offset) return Fail(fts::ERR_READ, "past the end");
    std::copy_n(bytes_.begin() + ptrdiff_t(offset), out.size(), out.begin());
    reads_->push_back({offset, out.size()});
    return Status::success();
  }

 private:
  std::vector<uint8_t> bytes_;
  std::vector<Read>* reads_;
};

// A term whose stream runs over several leaves is the last entry that begins on its leaf, as
// the way down shows: its leaf and the leaves its stream runs on are read in one step. The
// term before it, whose entry ends on its leaf, reads its leaf alone.
TEST(IndexLookup, LongEntryIsReadWithItsLeafInOneStep) {
  // "often" closes every topic eighty times over: a stream of several pages.
  Corpus c = testing::RandomCorpus(11, 300, 20, 200);
  const std::string term = "often";
  for (auto& words : c.topics) {
    const uint32_t first = uint32_t(words.size());
    uint32_t address = words.empty() ? 0 : words.back().address + 40;
    for (uint32_t i = 0; i < 80; ++i, address += 6) words.push_back({term, 0, first + i, address, 5});
  }
  const std::vector<uint8_t> bytes = testing::WriteIndex(c);
  std::vector<RecordingFile::Read> reads;
  auto lookup = [&](const std::string& t, uint32_t field, size_t* topics, size_t* occurrences) {
    reads.clear();
    auto opened = fts::IndexFile::open(std::make_unique<RecordingFile>(bytes, &reads));
    EXPECT_TRUE(opened);
    if (!opened) return size_t(0);
    const size_t internalLevels = (**opened).header().levels - 1u;
    reads.clear();
    EXPECT_TRUE((**opened).lookup({fts::TermQuery::Kind::Plain, t, "", field}, {}, [&](auto, auto, fts::Postings&& p) {
      *topics += p.size();
      *occurrences += p.occ.size();
      return Status::success();
    }));
    return internalLevels;
  };
  size_t topics = 0, occurrences = 0;
  size_t internalLevels = lookup(term, 0, &topics, &occurrences);
  EXPECT_EQ(topics, c.topics.size());
  EXPECT_EQ(occurrences, 80 * c.topics.size());
  ASSERT_EQ(reads.size(), internalLevels + 1);
  EXPECT_GE(reads.back().size, 4 * fts::kIndexPageSize);

  const auto model = c.model();
  auto before = model.lower_bound({term, 0});
  ASSERT_NE(before, model.begin());
  --before;
  topics = occurrences = 0;
  internalLevels = lookup(before->first.first, before->first.second, &topics, &occurrences);
  EXPECT_EQ(topics, before->second.size());
  ASSERT_EQ(reads.size(), internalLevels + 1);
  EXPECT_EQ(reads.back().size, fts::kIndexPageSize);
}

TEST(IndexOpen, HeaderChecks) {
  Corpus c = testing::RandomCorpus(5, 10, 20, 50);
  auto good = testing::WriteIndex(c);
  struct Case {
    const char* name;
    size_t offset;
    uint8_t value;
    uint16_t code;
  };
  for (const Case& k : {Case{"version 6", 2, 6, fts::ERR_BAD_FORMAT}, Case{"version 9", 2, 9, fts::ERR_BAD_FORMAT},
                        Case{"marker", 0, 1, fts::ERR_BAD_FORMAT}, Case{"root outside", 17, 0x40, fts::ERR_BAD_OPERATOR},
                        Case{"no levels", 18, 0, fts::ERR_BAD_OPERATOR}}) {
    auto bytes = good;
    bytes[k.offset] = k.value;
    auto r = fts::IndexFile::open(fts::MemorySearchFile(bytes));
    EXPECT_EQ(r.code(), k.code) << k.name;
  }
  auto shortFile = std::vector<uint8_t>(good.begin(), good.begin() + 100);
  EXPECT_EQ(fts::IndexFile::open(fts::MemorySearchFile(shortFile)).code(), fts::ERR_READ);
  good[2] = 7;  // version 7 reads its pages with the version 7 layout: damaged here, but no crash
  auto v7 = fts::IndexFile::open(fts::MemorySearchFile(good));
  ASSERT_TRUE(v7.ok());
  (*v7)->forEachEntry([](auto, auto, auto&&) { return Status::success(); });
}

// Page layout shared by writer and reader. Leaf pages keep their last 8 (version 7) or 12
// (version 8) bytes free of entries; internal pages have no next-page link, so their entries
// end at a 0xFF byte or at the end of the page.
struct PageEntry {
  std::string term;
  uint32_t field = 0, child = 0;
};

// Front-coded term as the reader takes it; false on damage.
bool TakeTerm(ByteCursor& c, std::string& previous, size_t* prefix) {
  uint8_t b = c.u8();
  size_t suffix;
  if (b & 0x80) {
    *prefix = (b >> 4) & 7;
    suffix = b & 0x0F;
  } else {
    *prefix = b;
    suffix = c.u8();
  }
  auto bytes = c.bytes(suffix);
  if (!c.ok() || *prefix > previous.size()) return false;
  previous.resize(*prefix);
  previous.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return true;
}

// The entries of internal page `page` up to its 0xFF; *end is where the 0xFF stands, or the
// page size when there is none.
std::vector<PageEntry> InternalEntries(const std::vector<uint8_t>& file, uint32_t page, size_t* end) {
  ByteCursor c(file.data() + fts::kIndexHeaderSize + size_t(page) * fts::kIndexPageSize, fts::kIndexPageSize);
  c.seek(c.u16());
  std::vector<PageEntry> out;
  std::string term;
  while (c.ok() && !c.atEnd() && c.data()[c.position()] != 0xFF) {
    size_t prefix;
    if (!TakeTerm(c, term, &prefix)) break;
    PageEntry e{term, c.varint32(), 0};
    e.child = c.varint32();
    if (!c.ok()) break;
    out.push_back(e);
  }
  *end = c.ok() ? c.position() : fts::kIndexPageSize;
  return out;
}

// Terms "a…" to "y…" whose internal entries (prefix 0, long form, field and child one byte
// each) fill an internal page from offset 2 to exactly 4,084, then "zz".
Corpus FullInternalPageCorpus() {
  Corpus c;
  c.topicCount = 1;
  c.topics.resize(1);
  for (int i = 0; i < 25; ++i) {
    size_t length = i < 7 ? 160 : 159;  // 25 entries of length + 4 bytes: 4,082 in all
    c.topics[0].push_back({std::string(length, char('a' + i)), 0, uint32_t(i), uint32_t(i), 5});
  }
  c.topics[0].push_back({"zz", 0, 25, 25, 2});
  return c;
}

TEST(IndexLayout, WriterTerminatesEveryInternalPageAndPointsLeavesAtTheirFirstEntry) {
  for (uint16_t version : {7, 8}) {
    SCOPED_TRACE("version " + std::to_string(version));
    const uint32_t usable = version == 7 ? 4088 : 4084;
    // Internal pages: the first one is full to byte 4,084 and still ends with 0xFF.
    builder::IndexWriterOptions o;
    o.version = version;
    o.maxLeafEntries = 1;
    auto bytes = testing::WriteIndex(FullInternalPageCorpus(), o);
    auto index = testing::OpenBytes(bytes);
    ASSERT_TRUE(index);
    bool full = false;
    for (uint32_t page = 26; page < index->pageCount(); ++page) {  // leaves first, one term each
      size_t end = 0;
      auto entries = InternalEntries(bytes, page, &end);
      ASSERT_FALSE(entries.empty()) << "page " << page;
      EXPECT_LT(end, fts::kIndexPageSize) << "page " << page << " has no 0xFF after its entries";
      for (size_t i = 1; i < entries.size(); ++i) EXPECT_LT(entries[i - 1].term, entries[i].term) << "page " << page;
      full = full || end == 4084;
    }
    EXPECT_TRUE(full) << "no internal page was filled to 4,084";

    // Leaves: a stream of many pages; every first-entry offset points at an entry that begins
    // there (nothing to share with a previous term) or at the end of the page's entries.
    Corpus c;
    c.topicCount = 3000;
    c.topics.resize(c.topicCount);
    for (uint32_t t = 0; t < c.topicCount; ++t) {
      for (uint32_t j = 0; j < 3; ++j) c.topics[t].push_back({"common", 0, j * 7, t * 32768 + j * 40, 6});
      if (t % 500 == 0) c.topics[t].push_back({"rare" + std::to_string(t), 0, 50, t * 32768 + 900, 7});
    }
    builder::IndexWriterOptions lo;
    lo.version = version;
    auto leafBytes = testing::WriteIndex(c, lo);
    auto leafIndex = testing::OpenBytes(leafBytes);
    ASSERT_TRUE(leafIndex);
    uint32_t page = 0, pages = 0, middles = 0;
    for (; page != UINT32_MAX && pages <= leafIndex->pageCount(); ++pages) {
      const uint8_t* p = leafBytes.data() + fts::kIndexHeaderSize + size_t(page) * fts::kIndexPageSize;
      ByteCursor cur(p, usable);
      uint16_t first = cur.u16();
      EXPECT_GE(first, 2) << "leaf " << page;
      EXPECT_LE(first, usable) << "leaf " << page;
      if (first >= 2 && first < usable && p[first] != 0xFF) {
        cur.seek(first);
        std::string term;
        size_t prefix = 99;
        EXPECT_TRUE(TakeTerm(cur, term, &prefix)) << "leaf " << page;
        EXPECT_EQ(prefix, 0u) << "leaf " << page;
        EXPECT_TRUE(term == "common" || term.starts_with("rare")) << "leaf " << page << ": " << term;
      }
      middles += first == usable;
      ByteCursor next(p + fts::kLeafNextOffset, 4);
      page = next.u32();
    }
    EXPECT_GE(pages, 4u);
    EXPECT_GE(middles, 1u) << "no leaf holds only the middle of a stream";
  }
}

TEST(IndexLayout, ReaderTakesInternalEntriesUpToThePageEnd) {
  for (uint16_t version : {7, 8}) {
    SCOPED_TRACE("version " + std::to_string(version));
    builder::IndexWriterOptions o;
    o.version = version;
    o.maxLeafEntries = 1;
    auto bytes = testing::WriteIndex(FullInternalPageCorpus(), o);
    // Another writer may put all 26 leaves under one internal page, its last entry past byte
    // 4,084 (and past 4,088): that page becomes the root of a two-level tree.
    uint8_t* root = bytes.data() + fts::kIndexHeaderSize + 26 * fts::kIndexPageSize;
    const uint8_t zz[] = {0x82, 'z', 'z', 0, 25, 0xFF};  // prefix 0, suffix 2, field 0, child 25
    std::copy(std::begin(zz), std::end(zz), root + 4084);
    size_t end = 0;
    auto entries = InternalEntries(bytes, 26, &end);
    ASSERT_EQ(entries.size(), 26u);
    ASSERT_EQ(entries.back().term, "zz");
    ASSERT_EQ(end, 4089u);
    bytes[14] = 26;  // root page
    bytes[15] = bytes[16] = bytes[17] = 0;
    bytes[18] = 2;  // levels
    bytes[19] = 0;
    auto index = testing::OpenBytes(bytes);
    ASSERT_TRUE(index);
    const Corpus corpus = FullInternalPageCorpus();
    for (const auto& w : corpus.topics[0]) {
      std::vector<std::string> found;
      Status s = index->lookup({fts::TermQuery::Kind::Plain, w.term, "", 0}, {}, [&](std::string_view t, auto, auto&&) {
        found.emplace_back(t);
        return Status::success();
      });
      EXPECT_TRUE(s.ok()) << w.term.substr(0, 3) << ": " << s.code;
      EXPECT_EQ(found, std::vector<std::string>{w.term}) << w.term.substr(0, 3);
    }
  }
}

// Without word numbers and addresses an occurrence costs no bits (one length run covers them
// all), so a page can claim any number of them. One read, over all the entries it passes,
// never works through more occurrences than the file has bits.
TEST(IndexDamage, FreeOccurrencesAreBoundedPerRead) {
  Corpus c;
  c.topicCount = 1;
  c.topics.resize(1);
  const uint32_t kEntries = 20, kEach = 3000;  // each entry alone is within a page's 32,768 bits
  for (uint32_t e = 0; e < kEntries; ++e)
    for (uint32_t j = 0; j < kEach; ++j) c.topics[0].push_back({"t" + std::to_string(100 + e), 0, 0, 0, 4});
  builder::IndexWriterOptions o;
  o.flags = fts::INDEX_LENGTHS;
  auto bytes = testing::WriteIndex(c, o);
  ASSERT_EQ(bytes.size(), fts::kIndexHeaderSize + fts::kIndexPageSize);
  auto index = testing::OpenBytes(bytes);
  ASSERT_TRUE(index);
  const uint64_t fileBits = uint64_t(index->pageCount()) * fts::kIndexPageSize * 8;
  struct Read {
    const char* name;
    std::function<Status(const fts::IndexFile::EntryVisitor&)> run;
  };
  const Read reads[] = {
      {"every entry", [&](const auto& v) { return index->forEachEntry(v); }},
      {"wildcard", [&](const auto& v) { return index->lookup({fts::TermQuery::Kind::Wildcard, "t*", "", 0}, {}, v); }},
      {"range", [&](const auto& v) { return index->lookup({fts::TermQuery::Kind::Range, "t100", "t200", 0}, {}, v); }},
  };
  for (const Read& r : reads) {
    uint64_t delivered = 0;
    Status s = r.run([&](std::string_view, uint32_t, fts::Postings&& p) {
      delivered += p.occ.size();
      return Status::success();
    });
    EXPECT_LE(delivered, fileBits) << r.name;
    EXPECT_EQ(s.code, fts::ERR_BAD_OPERATOR) << r.name;
  }
  // A plain lookup reads one entry and is not cut.
  size_t one = 0;
  ASSERT_TRUE(index->lookup({fts::TermQuery::Kind::Plain, "t105", "", 0}, {}, [&](auto, auto, fts::Postings&& p) {
    one = p.occ.size();
    return Status::success();
  }));
  EXPECT_EQ(one, kEach);
}

// Cutting and flipping bytes of a written index gives an error or a result, never a crash or
// a hang (run under the sanitizers in CI).
TEST(IndexDamage, FlippedAndCutBytesAreContained) {
  Corpus c = testing::RandomCorpus(9, 40, 120, 300);
  builder::IndexWriterOptions o;
  o.maxLeafEntries = 20;
  o.maxInternalEntries = 3;
  auto good = testing::WriteIndex(c, o);
  std::mt19937 rng(42);
  int errors = 0;
  for (int round = 0; round < 300; ++round) {
    auto bytes = good;
    size_t at = fts::kIndexHeaderSize + rng() % (bytes.size() - fts::kIndexHeaderSize);
    bytes[at] ^= uint8_t(1 + rng() % 255);
    if (round % 10 == 0) bytes.resize(fts::kIndexHeaderSize + rng() % (bytes.size() - fts::kIndexHeaderSize));
    auto r = fts::IndexFile::open(fts::MemorySearchFile(bytes));
    if (!r.ok()) {
      ++errors;
      continue;
    }
    Status s = (*r)->forEachEntry([](auto, auto, auto&&) { return Status::success(); });
    Status l = (*r)->lookup({fts::TermQuery::Kind::Wildcard, "?*", "", 0}, {}, [](auto, auto, auto&&) { return Status::success(); });
    if (!s.ok()) {
      ++errors;
      EXPECT_TRUE(s.code == fts::ERR_BAD_OPERATOR || s.code == fts::ERR_READ) << s.code << " " << s.where;
    }
    if (!l.ok()) {
      EXPECT_TRUE(l.code == fts::ERR_BAD_OPERATOR || l.code == fts::ERR_READ) << l.code;
    }
  }
  EXPECT_GT(errors, 0);  // the damage is noticed, not silently read as another index
}

}  // namespace
}  // namespace tb
