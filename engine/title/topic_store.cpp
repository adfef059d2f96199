/*
 * Turns record addresses and topic addresses into loaded records by following next links through
 * the blocks the cache supplies. readStream gathers bytes across block ends, readRecordHead
 * decodes both headers from them, and the loaders and walks build on that head. Walks within a
 * block start from loadNormalisedBlock, so that a record carried over from an earlier block is not
 * taken for the block's first. Sizes and links read from the data are checked before memory is
 * reserved or a link is followed.
 */
#include "title/topic_store.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "title/topic_errors.h"

namespace tb {
namespace {

// A record walk that cannot reach its address, or a record that cannot be whole, fails the
// load with the code a failed walk has always reported.
constexpr uint16_t kBadRecord = TITLE_ERR_OUT_OF_MEMORY;
// No record text comes near this; a claim beyond it is damage, not a reason to allocate.
constexpr uint32_t kMaxRecordText = 1u << 24;

std::string At(RecordAddress a) { return "|TOPIC record " + std::to_string(a); }

}  // namespace

// One byte past a whole number of blocks adds a block. The sum is made in 64 bits because rounding
// up a size near 4 GiB would wrap in 32.
TopicStore::TopicStore(TopicReader reader, uint32_t subfileSize, bool compressed, const PhraseTable* phrases)
    : cache_(std::move(reader), compressed),
      blockCount_(uint32_t((uint64_t(subfileSize) + kTopicBlockSize - 1) / kTopicBlockSize)),
      blockData_(compressed ? kMaxDecompressedData : kTopicBlockSize - kBlockHeaderSize),
      phrases_(phrases) {}

// An upper bound, since the offset within the first block is ignored: 10 plainly stored blocks and
// a record in block 7 give 3 * 4084 = 12252. The min makes an address past the last block give 0
// instead of letting the unsigned subtraction wrap.
uint64_t TopicStore::reachable(RecordAddress a) const {
  return uint64_t(blockCount_ - std::min(blockCount_, RecordBlock(a))) * blockData_;
}

Result<size_t> TopicStore::readStream(RecordAddress a, size_t skip, std::span<uint8_t> out, bool allowShort) {
  uint32_t block = RecordBlock(a);
  uint32_t off = RecordOffset(a);
  if (off < kBlockHeaderSize) return Corrupt(kBadRecord, At(a) + ": inside a block header");
  size_t copied = 0;
  bool first = true;
  while (copied < out.size()) {
    if (block >= blockCount_) {
      if (allowShort) return copied;
      return Corrupt(kBadRecord, At(a) + ": runs past the end of |TOPIC");
    }
    auto b = cache_.load(block);
    if (!b) return b.status();
    const size_t size = b->bytes.size();
    if (first && off >= size) return Corrupt(kBadRecord, At(a) + ": past the data of its block");
    first = false;
    if (off < size) {
      size_t avail = size - off;
      // Skipped bytes may span blocks: with 100 bytes left here and skip 150, the remaining 50
      // come off the next block's data.
      if (skip >= avail) {
        skip -= avail;
      } else {
        off += uint32_t(skip);
        avail -= skip;
        skip = 0;
        const size_t n = std::min(avail, out.size() - copied);
        std::memcpy(out.data() + copied, b->bytes.data() + off, n);
        copied += n;
      }
    }
    ++block;
    off = kBlockHeaderSize;
  }
  return copied;
}

Result<RecordHead> TopicStore::readRecordHead(RecordAddress a) {
  uint8_t buf[kFcHeaderSize + kMaxObjectHeaderSize];
  // A short read is accepted because the buffer is sized for the largest object header, and the
  // last record may end before filling it.
  auto got = readStream(a, 0, buf, true);
  if (!got) return got.status();
  RecordHead head;
  ByteCursor c(buf, *got);
  if (!ReadFcHeader(c, &head.fc)) return Corrupt(kBadRecord, At(a) + ": bad record header");
  // The object header lies in part 1.
  ByteCursor oc(buf + kFcHeaderSize, std::min<size_t>(*got, head.fc.part2Start) - kFcHeaderSize);
  if (!ReadObjectHeader(oc, &head.object)) return Corrupt(kBadRecord, At(a) + ": object header cut short");
  return head;
}

Result<std::vector<uint8_t>> TopicStore::readStoredRecord(RecordAddress a) {
  auto head = readRecordHead(a);
  if (!head) return head.status();
  if (head->fc.recordSize > reachable(a)) return Corrupt(kBadRecord, At(a) + ": record size runs past |TOPIC");
  try {
    std::vector<uint8_t> bytes(head->fc.recordSize);
    auto got = readStream(a, 0, bytes, false);
    if (!got) return got.status();
    return bytes;
  } catch (const std::bad_alloc&) {
    return Fail(TITLE_ERR_OUT_OF_MEMORY, At(a) + ": no memory for the record");
  }
}

Result<TopicBlockView> TopicStore::loadNormalisedBlock(uint32_t block) {
  auto b = cache_.load(block);
  if (!b || b->normalised) return b;
  TopicBlockHeader h = b->header;
  if (h.first != kNoAddress && RecordBlock(h.first) < block) {
    auto crossing = readRecordHead(h.first);  // may load earlier blocks
    if (!crossing) return crossing.status();
    if (!ChainMovesOn(h.first, crossing->fc.next)) return Corrupt(kBadRecord, At(h.first) + ": next link goes back");
    h.previous = h.first;
    h.first = crossing->fc.next;
    // Reading the crossing record may have brought other blocks into the cache, so the view is
    // fetched again instead of relying on the one taken before.
    b = cache_.load(block);
    if (!b) return b;
  }
  cache_.setHeader(block, h);
  b->header = h;
  b->normalised = true;
  return b;
}

// Adds up the character counts from the block's first record on. For records with counts 10, 0 and
// 25 the offsets are 0, 10 and 10.
Result<uint32_t> TopicStore::RecordCharOffset(uint32_t block, RecordAddress a) {
  auto b = loadNormalisedBlock(block);
  if (!b) return b.status();
  const size_t blockSize = b->bytes.size();
  RecordAddress r = b->header.first;
  uint32_t sum = 0;
  while (r != kNoAddress && RecordBlock(r) == block && RecordOffset(r) < blockSize && r < a) {
    auto head = readRecordHead(r);
    if (!head) return head.status();
    if (!ChainMovesOn(r, head->fc.next)) return Corrupt(kBadRecord, At(r) + ": next link goes back");
    sum += head->object.count;
    r = head->fc.next;
  }
  // The walk stops at the first record that is not before a, so an address in the middle of a
  // record overshoots and is refused here.
  if (r != a) return Fail(kBadRecord, At(a) + ": not reached from its block's first record");
  return sum;
}

Result<TopicAddress> TopicStore::topicAddressOfRecord(RecordAddress a) {
  auto base = RecordCharOffset(RecordBlock(a), a);
  if (!base) return base.status();
  return MakeTopicAddress(RecordBlock(a), *base);
}

Result<FC> TopicStore::LoadFcObject(RecordAddress a) {
  try {
    return loadFcObjectUnguarded(a);
  } catch (const std::bad_alloc&) {
    return Fail(TITLE_ERR_OUT_OF_MEMORY, At(a) + ": no memory for the record");
  }
}

Result<FC> TopicStore::loadFcObjectUnguarded(RecordAddress a) {
  // Besides giving the base count, this shows that a is a record start on its block's chain,
  // before the bytes there are taken as a header.
  auto base = RecordCharOffset(RecordBlock(a), a);
  if (!base) return base.status();
  auto head = readRecordHead(a);
  if (!head) return head.status();
  const FcHeader& h = head->fc;
  // Links that do not lead away from the record would send walks in circles.
  if ((h.next != kNoAddress && h.next <= a) || (h.previous != kNoAddress && h.previous >= a))
    return Corrupt(kBadRecord, At(a) + ": record links do not lead away from it");
  // The record's bytes must fit in the blocks that remain, before anything is allocated.
  if (h.recordSize > reachable(a)) return Corrupt(kBadRecord, At(a) + ": record size runs past |TOPIC");

  FC fc;
  fc.previous = h.previous;
  fc.address = a;
  fc.next = h.next;
  fc.part2Offset = h.part2Start - kFcHeaderSize;
  fc.textSize = h.textSize;
  fc.recordSize = h.recordSize;
  fc.baseCount = *base;
  fc.object = head->object;
  fc.phrases = phrases_;
  fc.bytes.resize(h.recordSize - kFcHeaderSize);
  auto got = readStream(a, kFcHeaderSize, fc.bytes, false);
  if (!got) return got.status();

  // Without a phrase table the stored text is the text, whatever size the header claims.
  if (h.phraseCompressed() && phrases_) {
    const size_t stored = h.storedTextSize();
    // The header's text size is only a claim: it must be within what the stored bytes could expand
    // to, and within the 16 MiB cap, before a buffer is made for it.
    if (h.textSize > MaxExpandedSize(stored, phrases_) || h.textSize > kMaxRecordText)
      return Corrupt(kBadRecord, At(a) + ": text size larger than its phrases can give");
    std::vector<uint8_t> expanded(fc.part2Offset + size_t(h.textSize));
    std::memcpy(expanded.data(), fc.bytes.data(), fc.part2Offset);
    const size_t n = ExpandPhrases(std::span<const uint8_t>(fc.bytes).subspan(fc.part2Offset),
                                   std::span<uint8_t>(expanded).subspan(fc.part2Offset), phrases_);
    if (n == kExpandFailed) return Corrupt(kBadRecord, At(a) + ": phrase expansion failed");
    // Expansion may give less than the header claimed; cutting the buffer to n keeps text() from
    // ending in unused zero bytes.
    expanded.resize(fc.part2Offset + n);
    fc.bytes = std::move(expanded);
  }
  return fc;
}

// info is written only once everything has been read, so a failure leaves it untouched. On success
// contentRecord is back at its default; FindTopic fills it in afterwards.
Status TopicStore::readTopicHeader(RecordAddress header, TopicInfo* info) {
  auto hfc = LoadFcObject(header);
  if (!hfc) return hfc.status();
  if (hfc->object.type != TOPIC_TYPE_HEADER) return Corrupt(kBadRecord, At(header) + ": not a topic header");
  ByteCursor fields(hfc->part1());
  fields.skip(5);  // type and 32-bit size
  TopicInfo t;
  if (!ReadTopicHeaderFields(fields, &t.header)) return Corrupt(kBadRecord, At(header) + ": topic header cut short");
  // A title or context without its terminator runs to the end of the text.
  auto text = hfc->text();
  auto str = [&](size_t from) {
    size_t end = from;
    while (end < text.size() && text[end]) ++end;
    return std::string(reinterpret_cast<const char*>(text.data()) + from, end - from);
  };
  t.title = str(0);
  // With a text of "Intro", a zero byte and "ctx", the title is 5 bytes and the context starts at
  // 6. A title that runs to the end of the text leaves context empty.
  if (t.title.size() < text.size()) t.context = str(t.title.size() + 1);
  t.topicLength = hfc->object.size - int32_t(hfc->recordSize);
  t.headerRecord = header;
  *info = std::move(t);
  return Status::success();
}

Result<FC> TopicStore::FindTopic(RecordAddress a, TopicInfo* info) {
  auto b = loadNormalisedBlock(RecordBlock(a));
  if (!b) return b.status();
  const TopicBlockHeader h = b->header;
  // An address before the block's first record belongs to the one carried over from an earlier
  // block, so the walk starts there.
  RecordAddress r = (a < h.first && h.previous != kNoAddress) ? h.previous : h.first;
  RecordAddress current = h.topicHeader;
  for (;;) {
    if (r == kNoAddress) return Fail(TITLE_ERR_NO_LAYOUT, At(a) + ": no record holds this address");
    auto head = readRecordHead(r);
    if (!head) return head.status();
    if (head->object.type == TOPIC_TYPE_HEADER) current = r;
    // The topic header itself is not accepted as the holder. With a header at 1000, next 1100, and
    // a text record at 1100, next 1400, address 1000 passes the header and stops at 1100.
    if (a < head->fc.next && r != current) break;
    if (!ChainMovesOn(r, head->fc.next)) return Corrupt(kBadRecord, At(r) + ": next link goes back");
    r = head->fc.next;
  }
  if (current == kNoAddress) return Fail(TITLE_ERR_NO_LAYOUT, At(a) + ": no topic header before it");

  TopicInfo t;
  if (Status st = readTopicHeader(current, &t); !st) return st;
  t.contentRecord = r;

  auto fc = LoadFcObject(r);
  if (!fc) return fc.status();
  if (info) *info = std::move(t);
  return fc;
}

// Steps to a neighbour within one topic. TITLE_ERR_NO_MORE marks an ordinary end: a range bound, a
// missing link, or a topic header. rangeEnd is exclusive and is compared by equality, going
// forward only.
Result<FC> TopicStore::LoadAdjacentFc(const FC& fc, Direction direction, RecordAddress rangeStart,
                                      RecordAddress rangeEnd) {
  RecordAddress candidate;
  if (fc.address == rangeStart) {
    if (direction == Direction::Backward) return Fail(TITLE_ERR_NO_MORE);
    candidate = fc.next;
  } else {
    candidate = direction == Direction::Forward ? fc.next : fc.previous;
  }
  if (candidate == kNoAddress) return Fail(TITLE_ERR_NO_MORE);
  if ((direction == Direction::Forward) != (candidate > fc.address))
    return Corrupt(kBadRecord, At(fc.address) + ": adjacent record lies the wrong way");
  if (direction == Direction::Forward && candidate == rangeEnd) return Fail(TITLE_ERR_NO_MORE);
  auto next = LoadFcObject(candidate);
  if (!next) return next;
  if (next->object.type == TOPIC_TYPE_HEADER) return Fail(TITLE_ERR_NO_MORE);
  return next;
}

// With counts 10, 0 and 25, character 12 gives the third record and remainder 2; the strict
// comparison passes over records without characters. The walk does not stop at the block's end, so
// a larger character number carries on into later blocks. Read errors and bad links also give {-1,
// -1}.
std::pair<RecordAddress, uint32_t> TopicStore::AddressToRecord(TopicAddress t) {
  const std::pair<RecordAddress, uint32_t> none{kNoAddress, kNoAddress};
  auto b = loadNormalisedBlock(TopicBlock(t));
  if (!b) return none;
  const uint32_t n = TopicChars(t);
  RecordAddress r = b->header.first;
  uint32_t sum = 0;
  while (r != kNoAddress) {
    auto head = readRecordHead(r);
    if (!head) return none;
    if (n < sum + head->object.count) return {r, n - sum};
    sum += head->object.count;
    if (!ChainMovesOn(r, head->fc.next)) return none;
    r = head->fc.next;
  }
  return none;
}

}  // namespace tb
