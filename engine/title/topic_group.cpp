/*
 * Loads topic bit sets from group files, combines them and finds members by rank. The set
 * operations check their operands, allocate a zeroed result, fill its bytes and finish in
 * NormaliseGroup, which derives first, last and count from the bits. Intersection and
 * TopicGroupItem rely on those fields, so code that changes bits directly must normalise before
 * using them.
 */
#include "title/topic_group.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "common/byte_cursor.h"
#include "tomebox/title.h"

namespace tb {
namespace {

bool ValidOperand(const TopicGroup& g) {
  return g.magic == GROUP_MAGIC && g.version >= GROUP_MIN_VERSION && g.version <= GROUP_VERSION;
}

// Zero-filled bit data of n bytes, refusing sizes no title could need.
Status Allocate(std::vector<uint8_t>& bits, uint64_t n) {
  // Checked in 64 bits before the cast to size_t. The limit of 16777216 bytes is itself accepted
  // and covers 134217728 topics.
  if (n > GROUP_MAX_BYTES) return Fail(GROUP_ERR_OUT_OF_MEMORY, "group too large");
  try {
    bits.assign(size_t(n), 0);
  } catch (const std::bad_alloc&) {
    return Fail(GROUP_ERR_OUT_OF_MEMORY, "group allocation failed");
  }
  return Status::success();
}

// The ones of eight bytes, counted in place: without a population-count instruction in the
// target, std::popcount is a library call for every word.
uint32_t Ones(uint64_t w) {
  // Sums bits in pairs, then nibbles, then bytes; the multiplication adds the eight byte counts
  // into the top byte. A byte of 0xFF goes through 0xAA and 0x44 to 8. The largest total, 64, fits
  // in that byte.
  w -= (w >> 1) & 0x5555555555555555u;
  w = (w & 0x3333333333333333u) + ((w >> 2) & 0x3333333333333333u);
  w = (w + (w >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
  return uint32_t((w * 0x0101010101010101u) >> 56);
}

uint32_t CountBits(const std::vector<uint8_t>& bits) {
  uint32_t n = 0;
  size_t i = 0;
  for (; i + 8 <= bits.size(); i += 8) {
    uint64_t w;
    // memcpy avoids a misaligned read, and byte order does not affect the count.
    std::memcpy(&w, bits.data() + i, 8);
    n += Ones(w);
  }
  for (; i < bits.size(); ++i) n += Ones(bits[i]);
  return n;
}

}  // namespace

bool TopicGroup::contains(uint32_t topic) const {
  // Topic 13 is bit 5 of byte 1. A topic past the stored bytes is simply not a member, which is
  // why trailing zero bytes can be dropped.
  uint32_t byte = topic >> 3;
  return byte < bits.size() && (bits[byte] >> (topic & 7)) & 1;
}

std::vector<uint32_t> TopicGroup::topics() const {
  std::vector<uint32_t> out;
  for (uint32_t i = 0; i < bits.size(); ++i)
    for (uint32_t b = 0; b < 8; ++b)
      if ((bits[i] >> b) & 1) out.push_back(i * 8 + b);
  return out;
}

// Trimming comes first so that the last byte is non-zero and its highest bit gives the last item.
// Bytes 00 24 00 become 00 24, with first 10 (8 + 2), last 13 (8 + 6 - 1) and count 2. An empty
// group gets zeros for all three. Capacity is left alone.
void NormaliseGroup(TopicGroup& g) {
  while (!g.bits.empty() && g.bits.back() == 0) g.bits.pop_back();
  g.kind = GROUP_KIND_BITS;
  g.count = CountBits(g.bits);
  g.first = g.last = 0;
  // A saved cursor may not fit the changed bits, so lookups start again from byte 0.
  g.cursorByte = g.cursorOrdinal = 0;
  if (g.bits.empty()) return;
  g.last = uint32_t(g.bits.size() - 1) * 8 + uint32_t(std::bit_width(g.bits.back())) - 1;
  for (uint32_t i = 0; i < g.bits.size(); ++i) {
    if (g.bits[i]) {
      g.first = i * 8 + uint32_t(std::countr_zero(g.bits[i]));
      break;
    }
  }
}

Result<TopicGroup> ParseGroupFile(std::span<const uint8_t> file) {
  ByteCursor cur(file);
  TopicGroup g;
  g.magic = cur.u16();
  g.version = cur.u16();
  uint32_t size = cur.u32();
  g.last = cur.u32();
  g.first = cur.u32();
  g.count = cur.u32();
  g.capacity = cur.u32();
  g.kind = cur.u16();
  if (!cur.ok()) return Corrupt(TITLE_ERR_BAD_TITLE, "group file shorter than 26 bytes");
  if (!ValidOperand(g)) return Corrupt(TITLE_ERR_BAD_TITLE, "group file: bad magic or version");

  // With a stored size of 0, a last item of 13 gives 2 bytes.
  uint64_t bytes = size ? size : (uint64_t(g.last) >> 3) + 1;
  // Below version 9 the stored capacity and kind are ignored. Kind 0 leads to the bit-data branch,
  // where NormaliseGroup sets the final kind.
  if (g.version < 9) {
    g.capacity = uint32_t(std::min<uint64_t>(bytes * 8, UINT32_MAX));
    g.kind = 0;
  }
  // Bit data must be present before it is worth allocating room for it.
  if (g.kind != GROUP_KIND_RANGE && bytes > file.size() - std::min(file.size(), GROUP_DATA_OFFSET))
    return Corrupt(TITLE_ERR_BAD_TITLE, "group file: bit data cut short");
  if (Status s = Allocate(g.bits, bytes); !s) return s;

  if (g.kind == GROUP_KIND_RANGE) {
    // Topics first..last; a range past the bit data's end cannot be held and fails the count check.
    uint64_t end = std::min<uint64_t>(uint64_t(g.last) + 1, bytes * 8);
    // Sets whole bytes where it can and single bits at the edges. For 6 to 17 it sets bits 6 and
    // 7, then byte 1 at once, then 16 and 17. If first is above last, nothing is set.
    for (uint64_t t = g.first; t < end;) {
      if ((t & 7) == 0 && t + 8 <= end) {
        g.bits[size_t(t >> 3)] = 0xFF;
        t += 8;
      } else {
        g.bits[size_t(t >> 3)] |= uint8_t(1u << (t & 7));
        ++t;
      }
    }
    g.kind = GROUP_KIND_BITS;
  } else {
    std::copy_n(file.begin() + GROUP_DATA_OFFSET, g.bits.size(), g.bits.begin());
    // This recomputes the count from the bits, so the check below compares stored counts just for
    // version 9 and up.
    if (g.version < 9) NormaliseGroup(g);
  }
  if (CountBits(g.bits) != g.count) return Corrupt(TITLE_ERR_BAD_TITLE, "group file: item count does not match its bits");
  return g;
}

Result<TopicGroup> MakeTopicGroup(uint32_t capacity) {
  TopicGroup g;
  g.capacity = capacity;
  // The sum is 64-bit so that a capacity near the 32-bit limit cannot wrap to a tiny size.
  // Capacity 10 gives 2 bytes.
  if (Status s = Allocate(g.bits, (uint64_t(capacity) + 7) >> 3); !s) return s;
  return g;
}

static Result<TopicGroup> MakeBinaryResult(const TopicGroup& a, const TopicGroup& b) {
  if (!ValidOperand(a) || !ValidOperand(b)) return Fail(GROUP_ERR_BAD_FORMAT, "group operand: bad magic or version");
  TopicGroup r;
  r.capacity = std::max(a.capacity, b.capacity);
  // Sized for the larger operand, so each byte index of either operand is valid in the result.
  if (Status s = Allocate(r.bits, std::max(a.bits.size(), b.bits.size())); !s) return s;
  return r;
}

Result<TopicGroup> GroupIntersection(const TopicGroup& a, const TopicGroup& b) {
  auto r = MakeBinaryResult(a, b);
  if (!r) return r;
  bool empty = a.count == 0 || b.count == 0 || a.bits.empty() || b.bits.empty();
  // Members of both sets can lie just where the two ranges overlap. With 10..40 and 30..90, lo is
  // 30 and hi is 40, so bytes 3 to 5 are combined and the rest stay zero.
  uint32_t lo = std::max(a.first, b.first), hi = std::min(a.last, b.last);
  if (!empty && lo <= hi) {
    size_t end = std::min<size_t>(size_t(hi >> 3) + 1, std::min(a.bits.size(), b.bits.size()));
    for (size_t i = lo >> 3; i < end; ++i) r->bits[i] = a.bits[i] & b.bits[i];
  }
  NormaliseGroup(*r);
  return r;
}

Result<TopicGroup> GroupUnion(const TopicGroup& a, const TopicGroup& b) {
  auto r = MakeBinaryResult(a, b);
  if (!r) return r;
  std::copy(a.bits.begin(), a.bits.end(), r->bits.begin());
  for (size_t i = 0; i < b.bits.size(); ++i) r->bits[i] |= b.bits[i];
  NormaliseGroup(*r);
  return r;
}

Result<TopicGroup> GroupComplement(const TopicGroup& a) {
  if (!ValidOperand(a)) return Fail(GROUP_ERR_BAD_FORMAT, "group operand: bad magic or version");
  TopicGroup r;
  r.capacity = a.capacity;
  if (a.capacity == 0) {
    r.bits = a.bits;
  } else {
    if (Status s = Allocate(r.bits, (uint64_t(a.capacity) + 7) >> 3); !s) return s;
    // Bytes past the end of a's data hold no members, so their complement is all ones.
    for (size_t i = 0; i < r.bits.size(); ++i) r.bits[i] = i < a.bits.size() ? uint8_t(~a.bits[i]) : 0xFF;
    // Clears the bits at and above the capacity: for capacity 10 the mask is 0x03, which keeps
    // topics 10 to 15 out of the result.
    if (uint32_t tail = a.capacity & 7) r.bits.back() &= uint8_t((1u << tail) - 1);
  }
  NormaliseGroup(r);
  return r;
}

int32_t TopicGroupItem(TopicGroup& g, uint32_t n) {
  if (n >= g.count) return -1;
  uint32_t byte = 0, ordinal = 0;
  // The cursor helps just when its byte starts at or before the n-th item; a lookup further back
  // scans from byte 0.
  if (g.cursorByte < g.bits.size() && g.cursorOrdinal <= n) {
    byte = g.cursorByte;
    ordinal = g.cursorOrdinal;
  }
  for (; byte < g.bits.size(); ++byte) {
    uint32_t here = uint32_t(std::popcount(g.bits[byte]));
    if (n < ordinal + here) {
      // Saves the start of the byte rather than the bit found, so the next lookup can land in the
      // same byte again.
      g.cursorByte = byte;
      g.cursorOrdinal = ordinal;
      uint8_t bits = g.bits[byte];
      // Each pass clears the lowest set bit. With bits 0x24 and one to skip, bit 2 goes and bit 5
      // is the answer.
      for (uint32_t skip = n - ordinal; skip > 0; --skip) bits &= uint8_t(bits - 1);
      return int32_t(byte * 8 + uint32_t(std::countr_zero(bits)));
    }
    ordinal += here;
  }
  return -1;
}

}  // namespace tb
