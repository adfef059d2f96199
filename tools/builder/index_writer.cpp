/*
 * Builds a full-text index in memory: occurrences are gathered per term and topic, then written as
 * a tree of fixed-size pages behind a header. Finishing walks the terms twice. The first walk
 * checks them and collects the values from which the header's codings are chosen; the second
 * encodes the same values into leaf pages, and internal pages are stacked on top until one root
 * remains. Both walks must derive identical values, or the chosen codings no longer suit what is
 * written. The work is done on a copy, so the gathered terms stay as they were.
 */
#include "builder/index_writer.h"

#include <algorithm>
#include <array>
#include <bit>

#include "common/byte_writer.h"
#include "fts/bit_writer.h"
#include "fts/index_file.h"
#include "fts/search_error.h"

namespace tb::builder {

using fts::BitWriter;
using fts::Coding;

namespace {

constexpr size_t kPage = fts::kIndexPageSize;

// The cheapest coding for a set of values (unary, fixed of the widest value's width, or the
// prefix code with its best parameter).
// With `termCoding`, the bits that announce a term's own coding in its stream count too
// (00 for scheme 0, 1 + 5 bits for scheme 1, 01 + 5 bits for scheme 2).
Coding Cheapest(const std::vector<uint32_t>& values, bool termCoding = false) {
  uint32_t maxV = 0;
  for (uint32_t v : values) maxV = std::max(maxV, v);
  std::vector<Coding> candidates;
  // Unary length grows with the value itself, so this scheme is not even tried once a value
  // reaches 1,048,576.
  if (maxV < (1u << 20)) candidates.push_back({0, 0});
  // The parameter is the width less one: a largest value of 5 needs 3 bits and gives 2. If all
  // values are 0 the width counts as 1, giving 0.
  candidates.push_back({1, uint8_t(std::max(1, int(std::bit_width(maxV))) - 1)});
  for (uint8_t b = 0; b < 32; ++b) candidates.push_back({2, b});
  Coding best = candidates.front();
  uint64_t bestCost = UINT64_MAX;
  for (Coding c : candidates) {
    uint64_t cost = !termCoding ? 0 : c.scheme == 0 ? 2 : c.scheme == 1 ? 6 : 7;
    for (uint32_t v : values) cost += BitWriter::cost(c, v);
    // Strictly less, so the earlier candidate wins a tie; with no values at all the result is
    // scheme 0.
    if (cost < bestCost) {
      bestCost = cost;
      best = c;
    }
  }
  return best;
}

// Writes a term as the count of bytes shared with the previous term, the count of new bytes, and
// the new bytes. "indent" after "index" shares 4 and adds 2, so it becomes 0xC2 and "nt".
void FrontCode(ByteWriter& w, const std::string& previous, const std::string& term) {
  size_t prefix = 0;
  while (prefix < previous.size() && prefix < term.size() && previous[prefix] == term[prefix]) ++prefix;
  // Capped at 127 so that the top bit of the two-byte form stays clear, which is what tells it
  // from the one-byte form.
  prefix = std::min<size_t>(prefix, 127);
  size_t suffix = term.size() - prefix;
  // Prefix 7 with suffix 15 would pack to 0xFF, the byte that marks the end of a page's entries,
  // so that pair takes the two-byte form.
  if (prefix <= 7 && suffix <= 15 && !(prefix == 7 && suffix == 15)) {
    w.u8(uint8_t(0x80 | prefix << 4 | suffix));
  } else {
    w.u8(uint8_t(prefix));
    w.u8(uint8_t(suffix));
  }
  w.bytes(std::string_view(term).substr(prefix));
}

// A page being filled. Its first two bytes give the offset of the first entry, so content starts
// at 2. `previous` is the term that front coding builds on, and the last term and field become the
// page's key in the level above. `hasEntry` is kept for leaves only, to tell a page where some
// entry begins from one that holds just the rest of a stream.
struct Page {
  std::array<uint8_t, kPage> bytes{};
  size_t pos = 2;
  size_t entries = 0;
  std::string previous;
  bool hasEntry = false;
  std::string lastTerm;
  uint32_t lastField = 0;
  // Does no bounds check: callers must first make sure that the bytes fit.
  void put(std::span<const uint8_t> b) {
    std::copy(b.begin(), b.end(), bytes.begin() + std::ptrdiff_t(pos));
    pos += b.size();
  }
  void setFirst(size_t offset) {
    bytes[0] = uint8_t(offset);
    bytes[1] = uint8_t(offset >> 8);
  }
};

// What the level above needs to know of a page: its last key and its number.
struct ChildRef {
  std::string term;
  uint32_t field;
  uint32_t page;
};

}  // namespace

// Occurrences are only appended here; sorting and checking wait for finish. A second call for the
// same topic adds to the first.
void IndexWriter::addTopic(uint32_t topic, const std::vector<IndexWord>& words) {
  // Without field numbers in the index, one entry holds the term of every field.
  const bool fields = options_.flags & fts::INDEX_FIELDS;
  for (const IndexWord& w : words) terms_[{w.term, fields ? w.field : 0}][topic].push_back(Occ{w.word, w.address, w.length});
}

Result<std::vector<uint8_t>> IndexWriter::finish(uint32_t topicCount) const {
  const IndexWriterOptions& o = options_;
  // With none of these flags nothing is stored per occurrence, so the occurrence counts are left
  // out as well.
  const bool perOcc = o.flags & (fts::INDEX_WORD_NUMBERS | fts::INDEX_ADDRESSES | fts::INDEX_LENGTHS);

  // Sorted occurrences per term and topic; gap lists for the header's codings.
  std::map<Key, std::map<uint32_t, std::vector<Occ>>> terms = terms_;
  std::vector<uint32_t> topicCounts, occCounts, wordGaps, addressGaps, lengths, runs;
  for (auto& [key, topics] : terms) {
    if (key.first.size() > 127 + 255) return Fail(fts::ERR_BAD_ARGUMENT, "term too long: " + key.first);
    // A term has at least one topic, so the count is stored less one and the commonest small case
    // costs least.
    topicCounts.push_back(uint32_t(topics.size() - 1));
    // True when the term occurs once in each of its topics; one bit in the stream then replaces
    // all the occurrence counts.
    bool single = std::all_of(topics.begin(), topics.end(), [](auto& t) { return t.second.size() == 1; });
    std::vector<uint8_t> termLengths;
    for (auto& [topic, occs] : topics) {
      if (topic >= topicCount) return Fail(fts::ERR_BAD_ARGUMENT, "topic number above the topic count");
      std::sort(occs.begin(), occs.end());
      if (perOcc && !single) occCounts.push_back(uint32_t(occs.size() - 1));
      for (size_t j = 0; j < occs.size(); ++j) {
        // Gaps are unsigned and leave out the 1 that any step must have, so an equal or lower
        // number would wrap to a huge value. The same holds for addresses below.
        if (j > 0 && (o.flags & fts::INDEX_WORD_NUMBERS) && occs[j].word <= occs[j - 1].word)
          return Fail(fts::ERR_BAD_ARGUMENT, "word numbers of a term must ascend: " + key.first);
        if (j > 0 && (o.flags & fts::INDEX_ADDRESSES) && occs[j].address <= occs[j - 1].address)
          return Fail(fts::ERR_BAD_ARGUMENT, "text addresses of a term must ascend: " + key.first);
        // The first number goes in whole, later ones as the numbers skipped: words 4, 5, 9 give 4,
        // 0, 3.
        if (o.flags & fts::INDEX_WORD_NUMBERS) wordGaps.push_back(j ? occs[j].word - occs[j - 1].word - 1 : occs[j].word);
        if (o.flags & fts::INDEX_ADDRESSES)
          addressGaps.push_back(j ? occs[j].address - occs[j - 1].address - 1 : occs[j].address);
        termLengths.push_back(occs[j].length);
      }
    }
    if (o.flags & fts::INDEX_LENGTHS) {
      for (size_t i = 0; i < termLengths.size();) {
        size_t k = i;
        while (k < termLengths.size() && termLengths[k] == termLengths[i]) ++k;
        // Runs of equal length cross topic borders within a term, and the last run is written as
        // 0, meaning "to the end": lengths 3, 3, 5 give run 2 of 3, then run 0 of 5.
        runs.push_back(k == termLengths.size() ? 0 : uint32_t(k - i));
        lengths.push_back(termLengths[i]);
        i = k;
      }
    }
  }
  fts::IndexHeader h;
  h.version = o.version;
  h.topicCount = topicCount;
  h.flags = o.flags;
  h.weightFlags = o.weight ? 1 : 0;
  h.topicCountCoding = Cheapest(topicCounts);
  h.occurrenceCountCoding = Cheapest(occCounts);
  h.wordGapCoding = Cheapest(wordGaps);
  h.addressGapCoding = Cheapest(addressGaps);
  h.lengthCoding = Cheapest(lengths);
  h.lengthRunCoding = Cheapest(runs);
  // Codings given by the caller replace all six chosen ones, in this fixed order.
  if (o.headerCodings) {
    const auto& c = *o.headerCodings;
    h.topicCountCoding = c[0];
    h.occurrenceCountCoding = c[1];
    h.wordGapCoding = c[2];
    h.addressGapCoding = c[3];
    h.lengthCoding = c[4];
    h.lengthRunCoding = c[5];
  }

  // Leaves.
  std::vector<Page> pages;
  std::vector<ChildRef> children;
  const size_t usable = h.usableEnd();
  // Marks the end of the entries; a leaf filled right up to the usable end has no room for the
  // mark and gets none.
  auto closeLeaf = [&]() {
    Page& p = pages.back();
    if (p.pos < usable) p.bytes[p.pos] = 0xFF;
  };
  // One leaf exists from the start, so an index without terms still has a root page.
  pages.emplace_back();
  pages.back().setFirst(2);
  for (auto& term : terms) {
    // Plain references, not structured bindings: the lambdas below capture them.
    const auto& key = term.first;
    auto& topics = term.second;
    // The stream: the term's head, then per topic its gap, weight, count and occurrences.
    bool single = std::all_of(topics.begin(), topics.end(), [](auto& t) { return t.second.size() == 1; });
    std::vector<uint32_t> gaps;
    uint32_t prev = 0;
    bool firstTopic = true;
    for (auto& [topic, occs] : topics) {
      // The map yields topics in ascending order, so topics 3, 4, 9 become 3, 0, 4.
      gaps.push_back(firstTopic ? topic : topic - prev - 1);
      prev = topic;
      firstTopic = false;
    }
    Coding tc = Cheapest(gaps, true);
    std::vector<Occ> all;
    for (auto& [topic, occs] : topics) all.insert(all.end(), occs.begin(), occs.end());
    std::vector<uint8_t> stream;
    {
      BitWriter iw;
      iw.bit(single);
      if (tc.scheme == 1) {
        iw.bit(true);
        iw.bits(tc.param, 5);
      } else if (tc.scheme == 2) {
        iw.bits(1, 2);
        iw.bits(tc.param, 5);
      } else {
        iw.bits(0, 2);
      }
      iw.encode(h.topicCountCoding, uint32_t(topics.size() - 1));
      // `t` steps through the gaps, `a` through the occurrences of all topics together. `left` is
      // what remains of the current length run and is not reset between topics, matching the runs
      // counted in the first walk.
      size_t t = 0, a = 0;
      size_t left = 0;
      for (auto& [topic, occs] : topics) {
        iw.encode(tc, gaps[t++]);
        if (o.weight) iw.bits(o.weight(key.first, key.second, topic, occs.size()), 16);
        if (perOcc && !single) iw.encode(h.occurrenceCountCoding, uint32_t(occs.size() - 1));
        for (size_t j = 0; j < occs.size(); ++j, ++a) {
          if (o.flags & fts::INDEX_WORD_NUMBERS) iw.encode(h.wordGapCoding, j ? occs[j].word - occs[j - 1].word - 1 : occs[j].word);
          if (o.flags & fts::INDEX_ADDRESSES)
            iw.encode(h.addressGapCoding, j ? occs[j].address - occs[j - 1].address - 1 : occs[j].address);
          if ((o.flags & fts::INDEX_LENGTHS) && left == 0) {
            size_t k = a;
            while (k < all.size() && all[k].length == all[a].length) ++k;
            // SIZE_MAX stands for the last run: it is never counted down, so no further run is
            // started.
            left = k == all.size() ? SIZE_MAX : k - a;
            iw.encode(h.lengthRunCoding, left == SIZE_MAX ? 0 : uint32_t(left));
            iw.encode(h.lengthCoding, all[a].length);
          }
          if (left != SIZE_MAX && left) --left;
        }
      }
      stream = iw.finish();
    }

    // The entry head: term, data length, field.
    ByteWriter head;
    // A head depends on the term before it on its page, so it must be made again whenever the
    // entry moves to a new page.
    auto makeHead = [&](const std::string& previous) {
      head = ByteWriter();
      FrontCode(head, previous, key.first);
      if (o.version == 8) {
        // The length has 12 bits at most, and a longer stream is stored as 0. Below 128 it takes
        // one byte; 300 takes two, 0x81 and 0x2C.
        size_t n = stream.size() > 4095 ? 0 : stream.size();
        if (n < 128) {
          head.u8(uint8_t(n));
        } else {
          head.u8(uint8_t(0x80 | n >> 8));
          head.u8(uint8_t(n));
        }
      }
      if (o.flags & fts::INDEX_FIELDS) head.varint32(key.second);
    };
    makeHead(pages.back().previous);
    bool full = o.maxLeafEntries && pages.back().entries >= o.maxLeafEntries;
    // The extra byte makes sure that the stream begins on the same page as its head.
    if (full || pages.back().pos + head.size() + 1 > usable) {
      closeLeaf();
      pages.emplace_back();
      pages.back().setFirst(2);
      makeHead({});
    }
    Page* p = &pages.back();
    p->put(head.buffer());
    p->previous = key.first;
    p->entries++;
    p->hasEntry = true;
    p->lastTerm = key.first;
    p->lastField = key.second;
    size_t written = 0;
    for (;;) {
      // Whatever does not fit runs on into the pages that follow, as many as it takes.
      size_t n = std::min(stream.size() - written, usable - p->pos);
      p->put(std::span<const uint8_t>(stream).subspan(written, n));
      written += n;
      if (written == stream.size()) break;
      // A page that holds only the middle of the stream has no first entry: its offset
      // points past the stream, at the end of the page's entries.
      if (!p->hasEntry) p->setFirst(p->pos);
      // The new page's `previous` is empty, so the next term to start there is written in full.
      pages.emplace_back();
      p = &pages.back();
      p->pos = 2;
    }
    if (p->pos > 2 && !p->hasEntry) p->setFirst(p->pos);  // past a continuation
  }
  closeLeaf();
  for (size_t i = 0; i < pages.size(); ++i) {
    // Leaves are chained in page order, lowest byte first, and UINT32_MAX ends the chain.
    uint32_t next = i + 1 < pages.size() ? uint32_t(i + 1) : UINT32_MAX;
    for (int b = 0; b < 4; ++b) pages[i].bytes[fts::kLeafNextOffset + b] = uint8_t(next >> (8 * b));
    // Pages with only a continuation get no key above; they are reached through the chain from the
    // leaf where the stream began.
    if (pages[i].hasEntry) children.push_back({pages[i].lastTerm, pages[i].lastField, uint32_t(i)});
  }

  // Internal levels until one page holds them all. Their entries stop short of the last 12
  // bytes, as on leaves, so a 0xFF always follows the last one: the reader takes internal
  // entries up to the end of the page.
  uint16_t levels = 1;
  const size_t internalUsable = kPage - 12;
  // The second condition covers one long term spread over several leaves: there is a single child,
  // yet the last page is a mere continuation and could not serve as the root.
  while (children.size() > 1 || (levels == 1 && pages.size() > 1)) {
    std::vector<ChildRef> parents;
    size_t start = pages.size();
    pages.emplace_back();
    pages.back().setFirst(2);
    for (const ChildRef& c : children) {
      ByteWriter e;
      FrontCode(e, pages.back().previous, c.term);
      if (o.flags & fts::INDEX_FIELDS) e.varint32(c.field);
      e.varint32(c.page);
      bool full = o.maxInternalEntries && pages.back().entries >= o.maxInternalEntries;
      if (full || pages.back().pos + e.size() > internalUsable) {
        pages.back().bytes[pages.back().pos] = 0xFF;
        pages.emplace_back();
        pages.back().setFirst(2);
        // The entry is encoded again without a shared prefix, since nothing precedes it on the new
        // page.
        e = ByteWriter();
        FrontCode(e, {}, c.term);
        if (o.flags & fts::INDEX_FIELDS) e.varint32(c.field);
        e.varint32(c.page);
      }
      Page& p = pages.back();
      p.put(e.buffer());
      p.previous = c.term;
      p.entries++;
      // Children arrive in ascending order, so the last one added gives the highest key under this
      // page.
      p.lastTerm = c.term;
      p.lastField = c.field;
    }
    pages.back().bytes[pages.back().pos] = 0xFF;
    for (size_t i = start; i < pages.size(); ++i) parents.push_back({pages[i].lastTerm, pages[i].lastField, uint32_t(i)});
    children = std::move(parents);
    ++levels;
  }

  ByteWriter out;
  out.u16(0);
  out.u16(h.version);
  out.u32(h.topicCount);
  out.u32(0);
  out.u8(h.flags);
  out.u8(h.weightFlags);
  // The root is the last page made, whether that is an internal page or the only leaf.
  out.u32(uint32_t(pages.size() - 1));
  // Leaves count as a level, so an index of one leaf stores 1.
  out.u16(levels);
  out.u16(h.topicCountCoding.raw());
  out.u16(h.occurrenceCountCoding.raw());
  out.u16(h.wordGapCoding.raw());
  out.u32(0);
  out.u16(h.addressGapCoding.raw());
  out.u16(h.lengthCoding.raw());
  out.u16(h.lengthRunCoding.raw());
  // Padding to the fixed header size puts page n at exactly header size plus n times the page
  // size.
  out.zeros(fts::kIndexHeaderSize - out.size());
  for (const Page& p : pages) out.bytes(p.bytes);
  return out.take();
}

}  // namespace tb::builder
