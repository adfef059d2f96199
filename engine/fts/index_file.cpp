#include "fts/index_file.h"

#include <algorithm>
#include <array>
#include <bit>
#include <new>
#include <utility>

#include "fts/search_error.h"

namespace tb::fts {

namespace {

constexpr size_t kMaxOccurrencesPerTopic = size_t(1) << 24;
constexpr size_t kMaxAskedOnce = 4096;

Status Damaged(const char* what, uint32_t page) {
  return Corrupt(ERR_BAD_OPERATOR, std::string("|MVINDEX page ") + std::to_string(page) + ": " + what);
}

// One front-coded term: how much of the previous term it keeps, and the bytes that follow.
struct TermCode {
  size_t kept = 0;
  std::span<const uint8_t> suffix;
};

[[gnu::always_inline]] inline bool ReadTermCode(ByteCursor& c, size_t previousLength, TermCode* out) {
  uint8_t b = c.u8();
  size_t suffix;
  if (b & 0x80) {
    out->kept = (b >> 4) & 7;
    suffix = b & 0x0F;
  } else {
    out->kept = b;
    suffix = c.u8();
  }
  if (!c.ok() || out->kept > previousLength) return false;
  out->suffix = c.bytes(suffix);
  return c.ok();
}

// A front-coded term spelled out over `previous`; false on damage.
bool ReadTerm(ByteCursor& c, std::string& previous) {
  TermCode t;
  if (!ReadTermCode(c, previous.size(), &t)) return false;
  previous.resize(t.kept);
  previous.append(reinterpret_cast<const char*>(t.suffix.data()), t.suffix.size());
  return true;
}

// The child of the internal entry at the cursor, or 0 when there is none or it is damaged
// (`previousLength` as for ReadTermCode). Out of line: the descent's scan loop, hot on every
// first query, stays as it was.
[[gnu::noinline]] uint32_t ChildAfter(ByteCursor c, size_t previousLength, bool fields) {
  TermCode t;
  if (c.atEnd() || c.data()[c.position()] == 0xFF || !ReadTermCode(c, previousLength, &t)) return 0;
  if (fields) c.varint32();
  const uint32_t child = c.varint32();
  return c.ok() ? child : 0;
}

int CompareKey(std::string_view term, uint32_t field, std::string_view key, uint32_t keyField) {
  int c = term.compare(key);
  if (c != 0) return c < 0 ? -1 : 1;
  return field < keyField ? -1 : field > keyField ? 1 : 0;
}

// An entry's occurrences go into one list that would otherwise double its way up, copying a
// long term's occurrences many times over: when it is full, it grows at once to what the
// entry looks like needing at the rate of the topics kept so far. The counts come from the
// file, so a step never reaches further than this past what is decoded; beyond it the list
// doubles as before.
constexpr size_t kOccurrenceGuessCap = size_t(1) << 20;

void GrowForEntry(std::vector<Occurrence>& occ, size_t need, size_t entryFirst, size_t keptTopics,
                  size_t expectedTopics) {
  const uint64_t rate = need - entryFirst;  // this entry's occurrences, with the topic in hand
  uint64_t guess = rate * std::max(expectedTopics, keptTopics) / std::max<size_t>(keptTopics, 1);
  guess += guess / 8;
  const size_t wanted = size_t(std::min<uint64_t>(std::max<uint64_t>(need, entryFirst + guess), occ.size() + kOccurrenceGuessCap));
  occ.reserve(std::max(wanted, occ.capacity() * 2));
}

bool InGroup(const DecodeOptions& o, uint32_t topic) {
  if (!o.limitToGroup) return true;
  size_t byte = topic >> 3;
  return byte < o.group.size() && (o.group[byte] >> (topic & 7)) & 1;
}

bool Spend(size_t* budget, size_t n) {
  if (!budget) return true;
  if (*budget < n) {
    *budget = 0;
    return false;
  }
  *budget -= n;
  return true;
}

}  // namespace

bool WildcardMatch(std::string_view p, std::string_view t) {
  size_t pi = 0, ti = 0, starP = std::string_view::npos, starT = 0;
  while (ti < t.size()) {
    if (pi < p.size() && (p[pi] == '?' || (p[pi] != '*' && p[pi] == t[ti]))) {
      ++pi;
      ++ti;
    } else if (pi < p.size() && p[pi] == '*') {
      starP = pi++;
      starT = ti;
    } else if (starP != std::string_view::npos) {
      pi = starP + 1;
      ti = ++starT;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  return pi == p.size();
}

Result<std::unique_ptr<IndexFile>> IndexFile::open(std::unique_ptr<SearchFile> file) {
  if (!file) return Fail(ERR_NO_FILE, "|MVINDEX not open");
  std::array<uint8_t, kIndexHeaderRead> raw{};
  if (file->size() < kIndexHeaderSize) return Fail(ERR_READ, "|MVINDEX shorter than its header");
  if (Status s = file->readAt(0, raw); !s) return s;
  ByteCursor c(raw.data(), raw.size());
  IndexHeader h;
  uint16_t marker = c.u16();
  h.version = c.u16();
  if (marker != 0 || (h.version != 7 && h.version != 8))
    return Corrupt(ERR_BAD_FORMAT, "|MVINDEX header: version " + std::to_string(h.version));
  h.topicCount = c.u32();
  c.skip(4);
  h.flags = c.u8();
  h.weightFlags = c.u8();
  h.rootPage = c.u32();
  h.levels = c.u16();
  h.topicCountCoding = Coding::fromRaw(c.u16());
  h.occurrenceCountCoding = Coding::fromRaw(c.u16());
  h.wordGapCoding = Coding::fromRaw(c.u16());
  c.skip(4);
  h.addressGapCoding = Coding::fromRaw(c.u16());
  h.lengthCoding = Coding::fromRaw(c.u16());
  h.lengthRunCoding = Coding::fromRaw(c.u16());
  uint64_t pages = (file->size() - kIndexHeaderSize) / kIndexPageSize;
  if (pages > UINT32_MAX) pages = UINT32_MAX;
  if (h.rootPage >= pages || h.levels == 0 || h.levels > pages)
    return Corrupt(ERR_BAD_OPERATOR, "|MVINDEX header: root page or levels outside the file");
  return std::unique_ptr<IndexFile>(new IndexFile(std::move(file), h, uint32_t(pages)));
}

Status IndexFile::loadPage(uint32_t page, bool along, uint32_t pagesWanted) {
  if (page == loaded_) return Status::success();
  if (page >= pageCount_) return Damaged("page number outside the file", page);
  if (page - windowFirst_ < windowPages_) {
    page_ = window_.get() + size_t(page - windowFirst_) * kIndexPageSize;
    loaded_ = page;
    return Status::success();
  }
  loaded_ = UINT32_MAX;
  windowPages_ = 0;
  // The first step along from a leaf reads as far as the descent saw its entries can run.
  readAhead_ = std::min(along ? std::max(readAhead_ * 2, std::exchange(spanAfterLeaf_, 0)) : std::max(pagesWanted, 1u),
                        kReadAheadPages);
  const uint32_t pages = std::min(readAhead_, pageCount_ - page);
  // Room for the largest window from the start: cursors into the page in hand stay valid
  // memory (their next step moves them to the new page) rather than pointing at freed bytes. The
  // read fills what is used, so the bytes are not cleared first.
  if (!window_) window_ = std::make_unique_for_overwrite<uint8_t[]>(size_t(kReadAheadPages) * kIndexPageSize);
  const std::span<uint8_t> read(window_.get(), size_t(pages) * kIndexPageSize);
  if (Status s = file_->readAt(kIndexHeaderSize + uint64_t(page) * kIndexPageSize, read); !s) return s;
  windowFirst_ = page;
  windowPages_ = pages;
  page_ = window_.get();
  loaded_ = page;
  return Status::success();
}

Status IndexFile::descend(std::string_view key, uint32_t field, bool first, uint32_t* leaf, bool* found,
                          uint32_t* span, bool* named) {
  uint32_t page = header_.rootPage;
  *found = false;
  *span = 0;  // both set on the last internal level
  *named = false;
  for (uint16_t level = 1; level < header_.levels; ++level) {
    *named = false;
    const uint8_t* bytes = internalPage(page);
    if (!bytes) {
      if (Status s = readInternalPage(page, &bytes); !s) return s;
    }
    // Only leaf pages keep their last bytes for the next-page link: internal entries end at
    // 0xFF or at the end of the page.
    ByteCursor c(bytes, kIndexPageSize);
    c.seek(c.u16());
    bool chosen = false;
    // A root page holds hundreds of terms, each below the key until the one chosen, so terms
    // are not spelled out. `agree` is how far the previous term agrees with the key. A term
    // keeping more of the previous one than that has the previous term's smaller character
    // there, so it is below the key too; any other term is the key's first `kept` characters
    // followed by its own bytes, and only those are compared.
    size_t agree = 0, length = 0;  // of the previous term
    while (c.ok() && !c.atEnd() && c.data()[c.position()] != 0xFF) {
      TermCode t;
      if (!ReadTermCode(c, length, &t)) return Damaged("internal entry", page);
      length = t.kept + t.suffix.size();
      uint32_t f = header_.hasFields() ? c.varint32() : 0;
      uint32_t child = c.varint32();
      if (!c.ok()) return Damaged("internal entry", page);
      bool atOrAbove = first;
      if (!atOrAbove && t.kept <= agree) {
        const size_t n = std::min(t.suffix.size(), key.size() - t.kept);
        size_t i = 0;
        while (i < n && t.suffix[i] == uint8_t(key[t.kept + i])) ++i;
        agree = t.kept + i;
        if (i < n) {
          atOrAbove = t.suffix[i] > uint8_t(key[agree]);
        } else {
          atOrAbove = length != key.size() ? length > key.size() : f >= field;
          *named = length == key.size() && f == field;
        }
      }
      if (atOrAbove) {
        page = child;
        chosen = true;
        break;
      }
    }
    if (!c.ok()) return Damaged("first-entry offset", page);
    if (!chosen) return Status::success();  // the key is above every term
    // The next entry's child is where the leaves after this one start again with an entry:
    // a stream of the chosen leaf runs at most into it.
    if (level + 1 == header_.levels) {
      const uint32_t next = ChildAfter(c, length, header_.hasFields());
      *span = next > page ? next - page : 0;
    }
  }
  *leaf = page;
  *found = true;
  return Status::success();
}

// Moves the cursor to the next leaf page: to its first entry, or to offset 2 when a stream
// continues there. Front coding restarts on every page.
Status IndexFile::nextLeaf(ByteCursor& c, std::string& previous, bool atFirstEntry, bool* end) {
  uint32_t current = loaded_;
  *end = false;
  uint32_t next = uint32_t(page_[kLeafNextOffset]) | uint32_t(page_[kLeafNextOffset + 1]) << 8 |
                  uint32_t(page_[kLeafNextOffset + 2]) << 16 | uint32_t(page_[kLeafNextOffset + 3]) << 24;
  if (next == UINT32_MAX) {
    *end = true;
    return Status::success();
  }
  if (++leafSteps_ > pageCount_) return Damaged("leaf chain loops", current);
  if (Status s = loadPage(next, true); !s) return s;
  c = ByteCursor(page_, header_.usableEnd());
  c.seek(atFirstEntry ? c.u16() : 2);
  if (!c.ok()) return Damaged("first-entry offset", next);
  previous.clear();
  return Status::success();
}

// `br` is restrict-qualified: only it reaches its state here. Starts on a cache line: where
// its loops fall otherwise moves with unrelated code placed before it, and a common word's
// decoding with them by several per cent.
[[gnu::aligned(64)]] Status IndexFile::decodeEntry(BitReader& __restrict br, const DecodeOptions& o,
                                                   uint32_t lastTopic, Postings* out, bool* cut) {
  const IndexHeader& h = header_;
  // Read once: the stores below could otherwise make every value reload them.
  const Coding occurrenceCoding = h.occurrenceCountCoding, wordCoding = h.wordGapCoding,
               addressCoding = h.addressGapCoding, lengthCoding = h.lengthCoding, runCoding = h.lengthRunCoding;
  const uint32_t topicCount = h.topicCount;
  // Prefix-coded values nothing keeps are passed over without working them out.
  const bool skipWords = BitReader::Prefixed(wordCoding), skipAddresses = BitReader::Prefixed(addressCoding);
  *cut = false;
  bool single = br.bit();
  Coding tc;
  if (br.bit()) {
    tc = {1, uint8_t(br.bits(5))};
  } else if (br.bit()) {
    tc = {2, uint8_t(br.bits(5))};
  }
  uint32_t topics = br.decode(h.topicCountCoding);
  if (br.failed()) return Fail(br.error(), "|MVINDEX entry");
  if (topics >= topicCount) return Damaged("topic count above the title's", loaded_);
  ++topics;
  const bool words = h.flags & INDEX_WORD_NUMBERS;
  const bool addresses = h.flags & INDEX_ADDRESSES;
  const bool lengths = h.flags & INDEX_LENGTHS;
  const bool perOcc = words || addresses || lengths;
  const bool weights = h.hasWeights();
  const bool keepOccurrences = out && !o.topicsOnly;
  // Without word numbers and addresses an occurrence may cost no bits at all, so a damaged
  // count could ask for billions of them in every entry; bound those of one read by the size
  // of the file instead.
  const bool freeOccurrences = !(words || addresses);
  // Most values are short (a 0 bit, then the parameter's bits): an occurrence whose values all
  // are takes `shortBits` and is found by its values' first bits alone. Passing over, up to three
  // such occurrences go in one step (`runFirstBits[n]`: the first bits of n of them), tried
  // longest first; a predicted branch per step costs less than working out how many there are.
  const int wordBits = words ? 1 + wordCoding.param : 0;
  const int shortBits = wordBits + (addresses ? 1 + addressCoding.param : 0);
  const bool allPrefixed = !freeOccurrences && (!words || skipWords) && (!addresses || skipAddresses);
  constexpr int kPassBits = 57;  // bits a refill can always bring
  const uint32_t longestRun = allPrefixed ? std::min(3, kPassBits / shortBits) : 0;
  std::array<uint64_t, 4> runFirstBits{};
  for (uint32_t n = 1; n <= longestRun; ++n) {
    const int at = int(n - 1) * shortBits;
    runFirstBits[n] = runFirstBits[n - 1] | (words ? uint64_t(1) << (63 - at) : 0) |
                      (addresses ? uint64_t(1) << (63 - at - wordBits) : 0);
  }
  const uint64_t occurrenceLimit = std::max<uint64_t>(64, uint64_t(pageCount_) * kIndexPageSize * 8);
  const TopicHit* keep = o.keepOnly ? o.keepOnly->data() : nullptr;
  const TopicHit* keepEnd = o.keepOnly ? keep + o.keepOnly->size() : nullptr;
  // The count comes from the file, so a damaged one must not size the list: beyond this the
  // list grows as topics are really read.
  const size_t expectedTopics = std::min<size_t>({topics, keep ? o.keepOnly->size() : topics, 65536});
  if (out) out->hits.reserve(out->hits.size() + expectedTopics);
  const size_t entryFirstHit = out ? out->hits.size() : 0, entryFirstOcc = out ? out->occ.size() : 0;
  // Gaps add to the previous value plus 1; starting from all ones, the first gap is the value.
  uint64_t topic = UINT64_MAX;
  // Occurrences left in the current run of one length; a run of 0 (for ever) never counts down
  // to 0 from here.
  uint64_t runLeft = 0;
  constexpr uint64_t kForever = UINT64_MAX;
  uint32_t length = 0;
  size_t* const budget = o.budget;
  // The values come from a copy of the bit state in locals (stores of decoded occurrences
  // would otherwise make every value reload it); the reader itself decodes only what the copy
  // cannot take whole, and gets the state back before the entry ends. After a failure the
  // reader is not used again.
  BitReader::Hot hot = br.hot();
  bool broken = false;
  auto value = [&](Coding coding) __attribute__((always_inline)) {
    uint32_t v;
    if (BitReader::Take(hot, coding, &v)) [[likely]]
      return v;
    br.setHot(hot);
    v = br.decodeOutOfLine(coding);
    broken = br.failed();
    hot = br.hot();
    return v;
  };
  // Passes n occurrences whose values are all short, or nothing.
  auto passRun = [&](uint32_t n) __attribute__((always_inline)) {
    const int bits = int(n) * shortBits;
    if (!BitReader::RefillTo(hot, bits) || (hot.buf & runFirstBits[n])) return false;
    hot.buf <<= bits;
    hot.count -= bits;
    return true;
  };
  for (uint32_t i = 0; i < topics; ++i) {
    topic += uint64_t(value(tc)) + 1;
    if (broken) return Fail(br.error(), "|MVINDEX entry");
    if (topic >= topicCount) return Damaged("topic number above the title's", loaded_);
    if (topic > lastTopic) {
      br.setHot(hot);
      *cut = true;
      return Status::success();
    }
    uint16_t weight = weights ? uint16_t(value(Coding{1, 15})) : 0;  // 16 fixed bits
    uint32_t occCount = 1;
    if (perOcc && !single) {
      uint32_t v = value(occurrenceCoding);
      if (v >= kMaxOccurrencesPerTopic) return Damaged("occurrence count", loaded_);
      occCount = v + 1;
    }
    if (freeOccurrences) {
      freeOccurrences_ += occCount;
      if (freeOccurrences_ > occurrenceLimit) return Damaged("occurrence count", loaded_);
    }
    if (broken) return Fail(br.error(), "|MVINDEX entry");
    bool kept = out && InGroup(o, uint32_t(topic));
    if (kept && keep) {
      while (keep != keepEnd && keep->topic < topic) ++keep;
      kept = keep != keepEnd && keep->topic == topic;
    }
    bool storeOccurrences = kept && keepOccurrences;
    if (kept) {
      if (!Spend(budget, 1)) return Fail(ERR_HIT_MEMORY, "hit memory");
      if (storeOccurrences && out->occ.size() + occCount > UINT32_MAX) return Fail(ERR_HIT_MEMORY, "hit memory");
      if (o.weights && o.wordWeight != 65535) weight = uint16_t(uint32_t(weight) * o.wordWeight / 65535);
      out->startHit(uint32_t(topic), weight);
      if (storeOccurrences && out->occ.size() + occCount > out->occ.capacity())
        GrowForEntry(out->occ, out->occ.size() + occCount, entryFirstOcc, out->hits.size() - entryFirstHit, expectedTopics);
    }
    if (!storeOccurrences && (!lengths || runLeft > UINT32_MAX)) {  // no lengths to read, or a run for ever
      // Nothing of these occurrences is kept: their values are passed over, not worked out.
      for (uint32_t j = 0; j < occCount; ++j) {
        if (longestRun >= 3 && occCount - j >= 3 && passRun(3)) {
          j += 2;
          continue;
        }
        if (longestRun >= 2 && occCount - j >= 2 && passRun(2)) {
          ++j;
          continue;
        }
        if (longestRun && passRun(1)) continue;
        if (words && !(skipWords && BitReader::SkipPrefixed(hot, wordCoding.param))) value(wordCoding);
        if (addresses && !(skipAddresses && BitReader::SkipPrefixed(hot, addressCoding.param))) value(addressCoding);
        if (broken) return Fail(br.error(), "|MVINDEX entry");
      }
      continue;
    }
    uint16_t occWeight = o.weights && occCount <= 65535 ? uint16_t(weight / occCount) : 0;
    uint64_t word = UINT64_MAX, address = UINT64_MAX;
    uint32_t stored = 0;  // the hit's count is set once, after its occurrences
    // What the budget allows of this topic's occurrences, counted here and taken from it once.
    const size_t allowed = budget ? std::min<size_t>(occCount, *budget) : occCount;
    for (uint32_t j = 0; j < occCount; ++j) {
      uint32_t wordGap = 0, addressGap = 0;
      if (allPrefixed && BitReader::RefillTo(hot, shortBits) && !(hot.buf & runFirstBits[1])) {
        // Both values short: each is its parameter's bits after the leading 0.
        if (words) wordGap = uint32_t(hot.buf >> (63 - wordCoding.param));
        if (addresses) addressGap = uint32_t((hot.buf << wordBits) >> (63 - addressCoding.param));
        hot.buf <<= shortBits;
        hot.count -= shortBits;
      } else {
        if (words) wordGap = value(wordCoding);
        if (addresses) addressGap = value(addressCoding);
      }
      if (words) {
        word += uint64_t(wordGap) + 1;
        if (word > UINT32_MAX) return Damaged("word number overflow", loaded_);
      }
      if (addresses) {
        address += uint64_t(addressGap) + 1;
        if (address > UINT32_MAX) return Damaged("text address overflow", loaded_);
      }
      if (lengths) {
        if (runLeft == 0) {
          const uint32_t run = value(runCoding);
          runLeft = run == 0 ? kForever : run;
          length = value(lengthCoding);
          if (length > 255) return Damaged("length above 255", loaded_);
        }
        --runLeft;
      }
      if (broken) return Fail(br.error(), "|MVINDEX entry");
      if (storeOccurrences) {
        if (stored == allowed) {
          *budget = 0;
          out->hits.back().count = stored;
          return Fail(ERR_HIT_MEMORY, "hit memory");
        }
        out->occ.push_back(Occurrence{.word = uint32_t(word), .address = uint32_t(address), .weight = occWeight,
                                      .length = uint8_t(length)});
        ++stored;
      }
    }
    if (storeOccurrences) {
      if (budget) *budget -= stored;
      out->hits.back().count = stored;
    }
  }
  br.setHot(hot);
  return Status::success();
}

Status IndexFile::skipStream(ByteCursor& c, uint32_t length, uint32_t entryPage) {
  uint32_t left = length;
  while (left > c.remaining()) {
    left -= uint32_t(c.remaining());
    std::string scratch;
    bool end = false;
    if (Status s = nextLeaf(c, scratch, false, &end); !s) return s;
    if (end) return Damaged("stream runs past the last leaf", entryPage);
  }
  c.skip(left);
  return Status::success();
}

Status IndexFile::scanLeaves(uint32_t leaf, const Decider& decide, const DecodeOptions& options,
                             const EntryVisitor& visit, uint32_t span, uint32_t withLeaf) {
  leafSteps_ = 0;
  freeOccurrences_ = 0;
  // Topics ascend within an entry, so nothing past the last topic that can be kept needs
  // decoding.
  uint32_t lastTopic = UINT32_MAX;
  if (options.limitToGroup) {
    size_t n = options.group.size();
    while (n && options.group[n - 1] == 0) --n;
    lastTopic = n ? uint32_t((n - 1) * 8 + size_t(std::bit_width(unsigned(options.group[n - 1]))) - 1) : 0;
    if (!n) return Status::success();
  }
  if (options.keepOnly) {
    if (options.keepOnly->empty()) return Status::success();
    lastTopic = std::min(lastTopic, options.keepOnly->back().topic);
  }
  if (Status s = loadPage(leaf, false, withLeaf); !s) return s;
  spanAfterLeaf_ = span;
  ByteCursor c(page_, header_.usableEnd());
  c.seek(c.u16());
  if (!c.ok()) return Damaged("first-entry offset", leaf);
  std::string term;
  for (;;) {
    if (c.atEnd() || c.data()[c.position()] == 0xFF) {
      bool end = false;
      if (Status s = nextLeaf(c, term, true, &end); !s) return s;
      if (end) return Status::success();
      continue;
    }
    uint32_t entryPage = loaded_;
    if (!ReadTerm(c, term)) return Damaged("leaf entry term", entryPage);
    uint32_t dataLength = 0;
    if (header_.version == 8) {
      uint8_t b = c.u8();
      dataLength = b & 0x80 ? uint32_t(b & 0x7F) << 8 | c.u8() : b;
      if (dataLength > 4095) return Damaged("data length above 4095", entryPage);
    }
    uint32_t field = header_.hasFields() ? c.varint32() : 0;
    if (!c.ok()) return Damaged("leaf entry head", entryPage);
    Action action = decide(term, field);
    if (action == Action::Stop) return Status::success();
    if (action == Action::Skip && dataLength != 0) {
      if (Status s = skipStream(c, dataLength, entryPage); !s) return s;
      if (loaded_ != entryPage) term.clear();
      continue;
    }
    const bool reading = action == Action::Read || action == Action::ReadLast;
    bool crossed = false;
    BitReader br(c, [&](ByteCursor& cur) -> uint16_t {
      std::string scratch;
      bool end = false;
      Status s = nextLeaf(cur, scratch, false, &end);
      crossed = true;
      if (!s) return s.code;
      return end ? ERR_BAD_OPERATOR : uint16_t(0);
    });
    // Stopping inside an entry needs a way past the rest of it: its data length, or no
    // further entry to read.
    const bool canCut = reading && (action == Action::ReadLast || dataLength != 0);
    Postings postings;
    Status s;
    bool cut = false;
    try {
      s = decodeEntry(br, options, canCut ? lastTopic : UINT32_MAX, reading ? &postings : nullptr, &cut);
    } catch (const std::bad_alloc&) {
      s = Fail(ERR_HIT_MEMORY, "hit memory");
    }
    if (s.code == ERR_HIT_MEMORY) {
      if (Status v = visit(term, field, std::move(postings)); !v) return v;
      return s;
    }
    if (!s) return s;
    if (cut) {
      if (Status v = visit(term, field, std::move(postings)); !v) return v;
      if (action == Action::ReadLast) return Status::success();
      // Go on from where decoding stopped: going back to the entry's page would walk (and
      // count) the same page boundaries a second time.
      br.alignToByte();
      if (br.bytesConsumed() > dataLength) return Damaged("data length disagrees with the stream", entryPage);
      if (Status k = skipStream(c, dataLength - uint32_t(br.bytesConsumed()), entryPage); !k) return k;
      if (loaded_ != entryPage) term.clear();
      continue;
    }
    br.alignToByte();
    if (dataLength != 0 && br.bytesConsumed() != dataLength)
      return Damaged("data length disagrees with the stream", entryPage);
    if (reading) {
      if (Status v = visit(term, field, std::move(postings)); !v) return v;
      if (action == Action::ReadLast) return Status::success();
    }
    if (crossed) term.clear();
  }
}

void IndexFile::setTermCacheLimit(size_t bytes) {
  cacheLimit_ = bytes;
  trimCache(bytes);
}

void IndexFile::forgetKept() {
  trimCache(0);
  askedOnce_.clear();
  loaded_ = UINT32_MAX;
  windowPages_ = 0;
  readAhead_ = 1;
  window_.reset();
}

void IndexFile::trimCache(size_t limit) {
  while (cacheBytes_ > limit && !cache_.empty()) {
    cacheBytes_ -= cache_.back().bytes;
    cacheIndex_.erase(cache_.back().key);
    cache_.pop_back();
  }
  if (cacheBytes_ > limit) {
    cacheBytes_ -= internalPages_.size() * kIndexPageSize;
    internalPages_.clear();
  }
}

const uint8_t* IndexFile::internalPage(uint32_t page) const {
  auto it = std::ranges::lower_bound(internalPages_, page, {}, &KeptPage::page);
  return it != internalPages_.end() && it->page == page ? it->bytes.get() : nullptr;
}

Status IndexFile::readInternalPage(uint32_t page, const uint8_t** bytes) {
  if (cacheBytes_ + kIndexPageSize > cacheLimit_) {
    if (Status s = loadPage(page); !s) return s;
    *bytes = page_;
    return Status::success();
  }
  // Read straight into the kept copy: the window would only be copied out of again.
  if (page >= pageCount_) return Damaged("page number outside the file", page);
  auto kept = std::make_unique_for_overwrite<uint8_t[]>(kIndexPageSize);
  if (Status s = file_->readAt(kIndexHeaderSize + uint64_t(page) * kIndexPageSize, {kept.get(), kIndexPageSize}); !s)
    return s;
  *bytes = kept.get();
  auto at = std::ranges::lower_bound(internalPages_, page, {}, &KeptPage::page);
  internalPages_.insert(at, KeptPage{page, std::move(kept)});
  cacheBytes_ += kIndexPageSize;
  return Status::success();
}

const IndexFile::CachedTerm* IndexFile::cachedTerm(const TermQuery& q, const DecodeOptions& options,
                                                   CachedTerm* scratch) {
  // Everything the decoded lists depend on: the question and how weights are scaled.
  const uint16_t wordWeight = options.weights ? options.wordWeight : 0;
  // Built on the stack when it fits, as most do: the key is made for every term asked.
  std::array<char, 64> small;
  std::string large;
  const size_t size = 2 + sizeof wordWeight + sizeof q.field + q.term.size() + 1 + q.upper.size();
  char* out = size <= small.size() ? small.data() : (large.resize(size), large.data());
  const std::string_view key(out, size);
  *out++ = char(int(q.kind));
  *out++ = char(options.weights ? 1 : 0);
  out = std::copy_n(reinterpret_cast<const char*>(&wordWeight), sizeof wordWeight, out);
  out = std::copy_n(reinterpret_cast<const char*>(&q.field), sizeof q.field, out);
  out = std::copy(q.term.begin(), q.term.end(), out);
  *out++ = '\0';
  std::copy(q.upper.begin(), q.upper.end(), out);
  if (auto it = cacheIndex_.find(key); it != cacheIndex_.end()) {
    cache_.splice(cache_.begin(), cache_, it->second);
    return &cache_.front();
  }
  // The first time, the caller reads only what it needs. Such terms are remembered by the
  // hash of their key (two that share one only mean a term is kept on its first reading) and
  // bounded by forgetting them all now and then.
  const size_t hash = KeyHash{}(key);
  if (askedOnce_.size() >= kMaxAskedOnce) askedOnce_.clear();
  if (askedOnce_.insert(hash).second) return nullptr;
  askedOnce_.erase(hash);
  DecodeOptions whole;
  whole.weights = options.weights;
  whole.wordWeight = options.wordWeight;
  CachedTerm term;
  term.key = std::string(key);
  size_t bytes = sizeof(CachedTerm) + term.key.size() * 2 + 64;
  Status s;
  try {
    s = lookupDirect(q, whole, [&](std::string_view t, uint32_t field, Postings&& p) -> Status {
      p.hits.shrink_to_fit();
      p.occ.shrink_to_fit();
      bytes += sizeof(CachedEntry) + t.size() + p.hits.size() * sizeof(TopicHit) + p.occ.size() * sizeof(Occurrence);
      term.entries.push_back({std::string(t), field, std::move(p)});
      return Status::success();
    });
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  if (!s) return nullptr;
  term.bytes = bytes;
  if (bytes > cacheLimit_) {
    *scratch = std::move(term);
    return scratch;
  }
  trimCache(cacheLimit_ - bytes);
  cache_.push_front(std::move(term));
  cacheIndex_.emplace(cache_.front().key, cache_.begin());
  cacheBytes_ += bytes;
  return &cache_.front();
}

Status IndexFile::lookup(const TermQuery& q, const DecodeOptions& options, const EntryVisitor& visit) {
  // A limited hit memory counts records as they are decoded, so such reads go to the file.
  if (options.budget || cacheLimit_ == 0) return lookupDirect(q, options, visit);
  CachedTerm scratch;
  const CachedTerm* term = cachedTerm(q, options, &scratch);
  if (!term) return lookupDirect(q, options, visit);
  const bool filtered = options.limitToGroup || options.keepOnly || options.topicsOnly;
  uint32_t groupFirst = 0, groupLast = 0;
  if (options.limitToGroup) {
    size_t lo = 0, hi = options.group.size();
    while (lo < hi && options.group[lo] == 0) ++lo;
    while (hi > lo && options.group[hi - 1] == 0) --hi;
    if (lo == hi) return Status::success();  // an empty group keeps nothing
    groupFirst = uint32_t(lo * 8 + size_t(std::countr_zero(unsigned(options.group[lo]))));
    groupLast = uint32_t((hi - 1) * 8 + size_t(std::bit_width(unsigned(options.group[hi - 1]))) - 1);
  }
  for (const CachedEntry& e : term->entries) {
    if (!filtered) {
      if (Status v = visit(e.term, e.field, Postings(e.postings)); !v) return v;
      continue;
    }
    const std::vector<TopicHit>& hits = e.postings.hits;
    Postings out;
    // A short operand list is met by binary search in the long one, else both are walked.
    const TopicHit* keep = options.keepOnly ? options.keepOnly->data() : nullptr;
    const TopicHit* keepEnd = options.keepOnly ? keep + options.keepOnly->size() : nullptr;
    const bool seek = keep && size_t(keepEnd - keep) * 16 < hits.size();
    auto h = hits.begin();
    auto end = hits.end();
    if (options.limitToGroup) {
      // Only the run of topics from the group's first to its last can be kept.
      auto byTopic = [](const TopicHit& a, uint32_t topic) { return a.topic < topic; };
      h = std::lower_bound(hits.begin(), hits.end(), groupFirst, byTopic);
      end = std::upper_bound(h, hits.end(), groupLast, [](uint32_t topic, const TopicHit& a) { return topic < a.topic; });
    }
    while (h != end) {
      if (keep) {
        if (keep == keepEnd) break;
        if (seek) {
          h = std::lower_bound(h, end, keep->topic, [](const TopicHit& a, uint32_t topic) { return a.topic < topic; });
          if (h == end) break;
        }
        while (keep != keepEnd && keep->topic < h->topic) ++keep;
        if (keep == keepEnd) break;
        if (keep->topic != h->topic) {
          ++h;
          continue;
        }
      }
      if (InGroup(options, h->topic)) {
        out.startHit(h->topic, h->weight);
        if (!options.topicsOnly) {
          auto occ = e.postings.occurrences(*h);
          out.occ.insert(out.occ.end(), occ.begin(), occ.end());
          out.hits.back().count = h->count;
        }
      }
      ++h;
    }
    if (Status v = visit(e.term, e.field, std::move(out)); !v) return v;
  }
  return Status::success();
}

Status IndexFile::lookupDirect(const TermQuery& q, const DecodeOptions& options, const EntryVisitor& visit) {
  const bool fields = header_.hasFields();
  std::string key = q.term;
  bool first = false;
  uint32_t keyField = fields ? q.field : 0;
  if (q.kind == TermQuery::Kind::Wildcard) {
    key = q.term.substr(0, q.term.find_first_of("*?"));
    first = key.empty();
    keyField = 0;
  } else if (q.kind == TermQuery::Kind::Range) {
    keyField = 0;
  }
  uint32_t leaf = 0;
  bool found = false;
  uint32_t span = 0;
  bool named = false;
  if (Status s = descend(key, keyField, first, &leaf, &found, &span, &named); !s) return s;
  if (!found) return Status::success();
  // What the decider reads, behind one reference: a capture that small is held inside the
  // function object rather than allocated for every lookup.
  const struct {
    const TermQuery& q;
    bool fields;
    uint32_t keyField;
    const std::string& key;
    bool fieldOk(uint32_t f) const { return !fields || f == q.field; }
  } on{q, fields, keyField, key};
  Decider decide = [&on](std::string_view term, uint32_t field) -> Action {
    switch (on.q.kind) {
      case TermQuery::Kind::Plain: {
        int c = CompareKey(term, on.fields ? field : 0, on.q.term, on.keyField);
        return c < 0 ? Action::Skip : c == 0 ? Action::ReadLast : Action::Stop;
      }
      case TermQuery::Kind::Wildcard:
        if (term.compare(on.key) < 0) return Action::Skip;
        if (!term.starts_with(on.key)) return Action::Stop;
        return WildcardMatch(on.q.term, term) && on.fieldOk(field) ? Action::Read : Action::Skip;
      case TermQuery::Kind::Range:
        if (term.compare(on.q.term) < 0) return Action::Skip;
        if (term.compare(on.q.upper) > 0) return Action::Stop;
        return on.fieldOk(field) ? Action::Read : Action::Skip;
    }
    return Action::Stop;
  };
  // A term the last internal level names is the last entry that begins on its leaf, so its
  // stream is the one that runs on over the pages up to the next leaf that starts with an
  // entry, and at most into that one: they are read with the leaf, in one step.
  const bool wholeStream = named && q.kind == TermQuery::Kind::Plain && !first;
  return scanLeaves(leaf, decide, options, visit, span, wholeStream ? span + 1 : 1);
}

Status IndexFile::forEachEntry(const EntryVisitor& visit) {
  uint32_t leaf = 0;
  bool found = false;
  uint32_t span = 0;
  bool named = false;
  if (Status s = descend({}, 0, true, &leaf, &found, &span, &named); !s) return s;
  if (!found) return Status::success();
  DecodeOptions all;
  return scanLeaves(leaf, [](std::string_view, uint32_t) { return Action::Read; }, all, visit, span, 1);
}

}  // namespace tb::fts
