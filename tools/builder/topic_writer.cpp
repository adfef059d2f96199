/*
 * Builds the bytes of "|TOPIC" from topic sources and reports where each record, topic and block
 * ended up. Topics are flattened into one list of drafts whose sizes are fixed up front, so a
 * record's position in the stream of record bytes never changes. WriteTopicFile then writes that
 * stream repeatedly, has Layout cut it into blocks and derives addresses from the cuts, until a
 * pass yields the very addresses it was written with. Block headers, the file and the report
 * tables are then filled from that last pass.
 */
#include "builder/topic_writer.h"

#include <algorithm>

#include "builder/lzss_encoder.h"
#include "common/byte_writer.h"
#include "title/topic_errors.h"

namespace tb::builder {
namespace {

constexpr uint32_t kBlockData = kTopicBlockSize - kBlockHeaderSize;  // 4084
constexpr int kMaxLayoutPasses = 200;

// One record before its addresses are known. Its size must stay the same in every pass, because
// stream positions and topic byte totals are computed once, before the first pass.
struct Draft {
  int topic = 0;
  int region = 0;
  uint8_t type = 0;
  uint16_t count = 0;
  std::vector<uint8_t> part1;  // object header and data; header fields patched per pass
  std::vector<uint8_t> part2;  // as stored
  std::string text;
  size_t size() const { return kFcHeaderSize + part1.size() + part2.size(); }
};

// A block's share of the stream, with end exclusive. For uncompressed blocks packed stays empty
// and the bytes are copied from the stream when the file is written.
struct Chunk {
  size_t start = 0, end = 0;   // stream positions
  std::vector<uint8_t> packed;  // compressed titles
};

// Phrase compression applies to text objects only; a raw object's text is stored as given. Types
// up to 0x10 get a count of 0, so they do not advance the character part of topic addresses.
Status MakeObject(const TopicObject& object, const PhraseSet* phrases, Draft* d) {
  if (const auto* t = std::get_if<TextObject>(&object)) {
    if (t->text().size() > 0x7FFF) return Fail(TITLE_ERR_BAD_ARGUMENT, "text object longer than 32767 characters");
    const auto data = t->data();
    d->type = t->type();
    d->count = d->type > 0x10 ? t->count() : 0;
    d->part1 = EncodeObjectHeader(d->type, int32_t(data.size()), d->count);
    d->part1.insert(d->part1.end(), data.begin(), data.end());
    d->text = t->text();
    const auto* p = reinterpret_cast<const uint8_t*>(d->text.data());
    d->part2 = phrases ? phrases->compress({p, d->text.size()}) : std::vector<uint8_t>(p, p + d->text.size());
  } else {
    const auto& r = std::get<RawObject>(object);
    d->type = r.type;
    d->count = r.type > 0x10 ? r.count : 0;
    d->part1 = EncodeObjectHeader(r.type, int32_t(r.data.size()), r.count);
    d->part1.insert(d->part1.end(), r.data.begin(), r.data.end());
    d->text = r.text;
    d->part2.assign(r.text.begin(), r.text.end());
  }
  return Status::success();
}

// Splits the record stream into blocks. With `ends`, no block may end later than it did in
// that earlier layout, so repeated layouts can only move block ends earlier and must settle.
std::vector<Chunk> Layout(const std::vector<uint8_t>& stream, bool compressed, const std::vector<Chunk>* ends,
                          Status* status) {
  std::vector<Chunk> chunks;
  size_t pos = 0;
  while (pos < stream.size() || chunks.empty()) {
    Chunk c;
    c.start = pos;
    if (!compressed) {
      c.end = std::min(stream.size(), pos + kBlockData);
    } else {
      size_t maxData = kMaxBlockDataWritten;
      const size_t b = chunks.size();
      // The last block of the earlier layout sets no limit, since it ended where the stream did.
      // Example: if block b ended at 9000 before and now starts at 5500, it may take at most 3500
      // bytes.
      if (ends && b + 1 < ends->size() && (*ends)[b].end > pos) maxData = std::min(maxData, (*ends)[b].end - pos);
      auto block = LzssEncodeBlock(std::span<const uint8_t>(stream).subspan(pos), maxData, kBlockData);
      // A block that takes in no bytes would leave pos unchanged and the loop would never end.
      if (block.consumed == 0 && pos < stream.size()) {
        *status = Fail(TITLE_ERR_BAD_ARGUMENT, "|TOPIC: block packing made no progress");
        return {};
      }
      c.end = pos + block.consumed;
      c.packed = std::move(block.packed);
    }
    pos = c.end;
    chunks.push_back(std::move(c));
    if (stream.empty()) break;
  }
  return chunks;
}

// A position equal to a block's end belongs to the next block, hence the strict comparison.
// Uncompressed, position 5000 lies in block 1, which starts at 4084, so its offset is 12 + 916 =
// 928. Positions at or past the end of the stream have no address.
RecordAddress AddressOf(const std::vector<Chunk>& chunks, size_t pos) {
  auto it = std::upper_bound(chunks.begin(), chunks.end(), pos, [](size_t p, const Chunk& c) { return p < c.end; });
  if (it == chunks.end()) return kNoAddress;
  const uint32_t block = uint32_t(it - chunks.begin());
  return MakeRecordAddress(block, uint32_t(kBlockHeaderSize + pos - it->start));
}

}  // namespace

Result<TopicFile> WriteTopicFile(const std::vector<TopicSource>& topics, const TopicFileOptions& options) {
  if (topics.empty()) return Fail(TITLE_ERR_BAD_ARGUMENT, "|TOPIC: no topics");
  std::vector<Draft> drafts;
  std::vector<size_t> headerIndex;
  for (size_t t = 0; t < topics.size(); ++t) {
    const TopicSource& src = topics[t];
    // -1 stands for no link; other values index the topics vector.
    for (int link : {src.browsePrevious, src.browseNext})
      if (link < -1 || link >= int(topics.size())) return Fail(TITLE_ERR_BAD_ARGUMENT, "browse link to no topic");
    Draft h;
    h.topic = int(t);
    h.type = TOPIC_TYPE_HEADER;
    h.part1 = EncodeObjectHeader(TOPIC_TYPE_HEADER, 0, 0);
    // Room for the address fields, which each pass writes anew. Only the length matters here: it
    // must equal that of the part1 built in the pass loop, or the positions computed below would
    // be wrong.
    h.part1.resize(h.part1.size() + 9 * 4, 0);
    h.text = src.title + '\0' + src.context + '\0';
    const auto* p = reinterpret_cast<const uint8_t*>(h.text.data());
    h.part2 = options.phrases ? options.phrases->compress({p, h.text.size()}) : std::vector<uint8_t>(p, p + h.text.size());
    headerIndex.push_back(drafts.size());
    drafts.push_back(std::move(h));
    // Later code finds a topic's records by counting from its header: first the non-scrolling
    // objects, then the scrolling ones. Changing this order would break those index sums.
    for (int region : {1, 2}) {
      for (const auto& object : region == 1 ? src.nonScrolling : src.scrolling) {
        Draft d;
        d.topic = int(t);
        d.region = region;
        if (Status s = MakeObject(object, options.phrases, &d); !s) return s;
        drafts.push_back(std::move(d));
      }
    }
  }
  // Record positions in the stream of record bytes, and each topic's total size.
  std::vector<size_t> pos(drafts.size() + 1, 0);
  std::vector<uint32_t> topicBytes(topics.size(), 0);
  for (size_t i = 0; i < drafts.size(); ++i) {
    pos[i + 1] = pos[i] + drafts[i].size();
    topicBytes[size_t(drafts[i].topic)] += uint32_t(drafts[i].size());
  }

  // Addresses depend on where blocks end, and for compressed blocks that depends on the bytes,
  // addresses included: repeat until the layout reproduces the addresses it was written with.
  std::vector<RecordAddress> addr(drafts.size(), 0);
  std::vector<TopicAddress> topicAddr(drafts.size(), 0);
  std::vector<uint8_t> stream;
  std::vector<Chunk> chunks;
  bool settled = false;
  for (int pass = 0; pass < kMaxLayoutPasses && !settled; ++pass) {
    stream.clear();
    for (size_t i = 0; i < drafts.size(); ++i) {
      Draft& d = drafts[i];
      const size_t t = size_t(d.topic);
      if (d.type == TOPIC_TYPE_HEADER) {
        const TopicSource& src = topics[t];
        ByteWriter f;
        f.u8(TOPIC_TYPE_HEADER);
        f.u32(topicBytes[t]);
        // Browse links hold topic addresses (block and character count), while the region and
        // next-topic fields below hold record addresses (block and byte offset).
        f.u32(src.browsePrevious < 0 ? kNoAddress : topicAddr[headerIndex[size_t(src.browsePrevious)]]);
        f.u32(src.browseNext < 0 ? kNoAddress : topicAddr[headerIndex[size_t(src.browseNext)]]);
        f.u32(uint32_t(t));
        const size_t first = i + 1;
        const size_t end = t + 1 < topics.size() ? headerIndex[t + 1] : drafts.size();
        const size_t nsrCount = topics[t].nonScrolling.size();
        f.u32(nsrCount ? addr[first] : kNoAddress);
        // A topic without scrolling objects has first + nsrCount equal to end, which is already
        // the next topic's header, so the field must say no address.
        f.u32(first + nsrCount < end ? addr[first + nsrCount] : kNoAddress);
        f.u32(t + 1 < topics.size() ? addr[end] : kNoAddress);
        f.zeros(12);
        d.part1 = f.take();
      }
      ByteWriter w;
      w.u32(uint32_t(d.size()));
      // The text length before phrase compression; the stored length of part 2 follows from the
      // record size less the part 1 end written below.
      w.u32(uint32_t(d.text.size()));
      w.u32(i == 0 ? kNoAddress : addr[i - 1]);
      w.u32(i + 1 == drafts.size() ? kNoAddress : addr[i + 1]);
      w.u32(uint32_t(kFcHeaderSize + d.part1.size()));
      w.bytes(d.part1);
      w.bytes(d.part2);
      stream.insert(stream.end(), w.buffer().begin(), w.buffer().end());
    }
    Status status;
    std::vector<Chunk> previous = std::move(chunks);
    // Pass 0 is written with zero addresses, so its block ends say little about the real stream.
    // Pass 1 is the first with computed addresses, and from pass 2 on each layout is bounded by
    // the one before. Uncompressed cuts do not depend on the bytes, so there pass 1 already
    // settles.
    chunks = Layout(stream, options.compressed, pass >= 2 ? &previous : nullptr, &status);
    if (!status) return status;

    std::vector<RecordAddress> newAddr(drafts.size());
    std::vector<TopicAddress> newTopicAddr(drafts.size());
    uint32_t block = 0, chars = 0;
    for (size_t i = 0; i < drafts.size(); ++i) {
      newAddr[i] = AddressOf(chunks, pos[i]);
      if (RecordBlock(newAddr[i]) != block) {
        block = RecordBlock(newAddr[i]);
        chars = 0;
      }
      // The character part counts what earlier records beginning in the same block hold, and
      // restarts at 0 in each block. A header followed by texts of 100 and 50 characters gets 0, 0
      // and 100, so a header shares its topic address with the first object if both begin in one
      // block.
      newTopicAddr[i] = MakeTopicAddress(block, chars);
      chars += drafts[i].count;
      if (chars > 0x7FFF) return Fail(TITLE_ERR_BAD_ARGUMENT, "|TOPIC: more than 32767 characters begin in one block");
    }
    // Equality means the stream just written already contains the right addresses, so stream and
    // chunks can be used as they are.
    settled = newAddr == addr && newTopicAddr == topicAddr;
    addr = std::move(newAddr);
    topicAddr = std::move(newTopicAddr);
  }
  if (!settled) return Fail(TITLE_ERR_BAD_ARGUMENT, "|TOPIC: block layout did not settle");

  TopicFile out;
  ByteWriter file;
  for (size_t b = 0; b < chunks.size(); ++b) {
    const Chunk& c = chunks[b];
    TopicBlockHeader h;
    // The record that holds the block's first byte, and the first one beginning in it.
    auto holder = std::upper_bound(pos.begin(), pos.end() - 1, c.start) - pos.begin() - 1;
    // Example, uncompressed, with records at 0, 3000 and 9000: block 1 covers 4084 to 8168, so its
    // holder is the record at 3000, which becomes previous, and no record begins in it, so first
    // is no address. In block 2 the holder is the same and first is the record at 9000.
    size_t firstIn = size_t(holder);
    if (pos[size_t(holder)] < c.start) {
      h.previous = addr[size_t(holder)];
      firstIn = size_t(holder) + 1;
    }
    h.first = firstIn < drafts.size() && pos[firstIn] < c.end ? addr[firstIn] : kNoAddress;
    if (b > 0) {
      // The last topic header that begins before this block wins; one that begins exactly at its
      // first byte is not counted.
      for (size_t i = 0; i < drafts.size() && pos[i] < c.start; ++i)
        if (drafts[i].type == TOPIC_TYPE_HEADER) h.topicHeader = addr[i];
    }
    if (options.crossingFirstOnOddBlocks && b % 2 == 1 && h.previous != kNoAddress) {
      // first must take the crossing record before previous is overwritten with that record's
      // predecessor.
      h.first = h.previous;
      h.previous = holder > 0 ? addr[size_t(holder) - 1] : kNoAddress;
    }
    // Blocks are addressed by number at 4096-byte steps, so a shorter one anywhere but at the end
    // would shift all blocks after it.
    if (options.compressed && b + 1 < chunks.size() && c.packed.size() != kBlockData)
      return Fail(TITLE_ERR_BAD_ARGUMENT, "|TOPIC: compressed block not filled");
    const size_t before = file.size();
    file.u32(h.previous);
    file.u32(h.first);
    file.u32(h.topicHeader);
    if (options.compressed) file.bytes(c.packed);
    else file.bytes(std::span<const uint8_t>(stream).subspan(c.start, c.end - c.start));
    out.blocks.push_back(BuiltBlock{h, c.end - c.start, file.size() - before});
  }
  out.bytes = file.take();

  for (size_t i = 0; i < drafts.size(); ++i) {
    const Draft& d = drafts[i];
    BuiltRecord r;
    r.address = addr[i];
    r.topicAddress = topicAddr[i];
    r.topic = d.topic;
    r.region = d.region;
    r.type = d.type;
    r.count = d.count;
    r.recordSize = uint32_t(d.size());
    r.textSize = uint32_t(d.text.size());
    r.part2Start = uint32_t(kFcHeaderSize + d.part1.size());
    r.phraseCompressed = d.part2.size() < d.text.size();
    r.stored.assign(stream.begin() + std::ptrdiff_t(pos[i]), stream.begin() + std::ptrdiff_t(pos[i + 1]));
    r.text = d.text;
    out.records.push_back(std::move(r));
  }
  for (size_t t = 0; t < topics.size(); ++t) {
    const size_t h = headerIndex[t];
    const size_t end = t + 1 < topics.size() ? headerIndex[t + 1] : drafts.size();
    const size_t nsr = topics[t].nonScrolling.size();
    BuiltTopic bt;
    bt.topicAddress = topicAddr[h];
    bt.header = addr[h];
    bt.nonScrolling = nsr ? addr[h + 1] : kNoAddress;
    // The same index sums as in the pass loop, so these addresses equal the ones stored in the
    // topic's header record.
    bt.scrolling = h + 1 + nsr < end ? addr[h + 1 + nsr] : kNoAddress;
    bt.end = t + 1 < topics.size() ? addr[end] : kNoAddress;
    bt.title = topics[t].title;
    bt.context = topics[t].context;
    out.topics.push_back(std::move(bt));
  }
  return out;
}

}  // namespace tb::builder
