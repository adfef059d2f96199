#include "builder/lzss_encoder.h"

#include <algorithm>

#include "title/lzss.h"

namespace tb::builder {
namespace {

constexpr size_t kMinMatch = 3;
constexpr size_t kMaxChain = 128;
constexpr size_t kHashSize = 1 << 13;

struct Item {
  uint16_t length;    // 1: literal
  uint16_t distance;  // references only
};

// Finds the longest earlier match for each position, newest candidates first.
class MatchFinder {
 public:
  explicit MatchFinder(std::span<const uint8_t> data) : data_(data), head_(kHashSize, -1), prev_(data.size(), -1) {}

  // Longest match at pos that ends before `end`; inserts positions up to pos first.
  Item find(size_t pos, size_t end) {
    insertUpTo(pos);
    Item best{1, 0};
    if (end - pos < kMinMatch) return best;
    const size_t maxLen = std::min(kLzssMaxMatch, end - pos);
    int64_t cand = head_[hash(pos)];
    for (size_t chain = 0; cand >= 0 && chain < kMaxChain; ++chain, cand = prev_[size_t(cand)]) {
      const size_t dist = pos - size_t(cand);
      if (dist > kLzssMaxDistance) break;
      size_t len = 0;
      while (len < maxLen && data_[size_t(cand) + len] == data_[pos + len]) ++len;
      if (len >= kMinMatch && len > best.length) {
        best = Item{uint16_t(len), uint16_t(dist)};
        if (len == maxLen) break;
      }
    }
    return best;
  }

 private:
  size_t hash(size_t p) const {
    return ((size_t(data_[p]) << 10) ^ (size_t(data_[p + 1]) << 5) ^ data_[p + 2]) & (kHashSize - 1);
  }
  void insertUpTo(size_t pos) {
    for (; inserted_ < pos; ++inserted_) {
      if (inserted_ + kMinMatch > data_.size()) continue;
      const size_t h = hash(inserted_);
      prev_[inserted_] = head_[h];
      head_[h] = int64_t(inserted_);
    }
  }

  std::span<const uint8_t> data_;
  std::vector<int64_t> head_;
  std::vector<int64_t> prev_;
  size_t inserted_ = 0;
};

size_t FlagBytes(size_t items) { return (items + 7) / 8; }

struct ItemList {
  std::vector<Item> items;
  size_t payload = 0;
  size_t consumed = 0;
  size_t packed() const { return payload + FlagBytes(items.size()); }
  size_t costOfNext(size_t payloadBytes) const { return payloadBytes + (items.size() % 8 == 0 ? 1 : 0); }
  void add(Item it) {
    items.push_back(it);
    payload += it.length == 1 ? 1 : 2;
    consumed += it.length;
  }
};

std::vector<uint8_t> Serialise(std::span<const uint8_t> data, const std::vector<Item>& items, bool loneFlag) {
  std::vector<uint8_t> out;
  size_t pos = 0;
  size_t flagAt = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i % 8 == 0) {
      flagAt = out.size();
      out.push_back(0);
    }
    const Item& it = items[i];
    if (it.length == 1) {
      out.push_back(data[pos]);
    } else {
      out[flagAt] |= uint8_t(1u << (i % 8));
      const unsigned w = unsigned(it.length - 3) << 12 | unsigned(it.distance - 1);
      out.push_back(uint8_t(w));
      out.push_back(uint8_t(w >> 8));
    }
    pos += it.length;
  }
  if (loneFlag) out.push_back(0);
  return out;
}

}  // namespace

std::vector<uint8_t> LzssEncode(std::span<const uint8_t> data) {
  MatchFinder finder(data);
  std::vector<Item> items;
  for (size_t pos = 0; pos < data.size();) {
    Item it = finder.find(pos, data.size());
    items.push_back(it);
    pos += it.length;
  }
  return Serialise(data, items, false);
}

LzssBlock LzssEncodeBlock(std::span<const uint8_t> data, size_t maxData, size_t packedSize) {
  size_t cap = std::min(maxData, data.size());
  MatchFinder finder(data.first(cap));
  ItemList list;
  while (list.consumed < cap) {
    Item it = finder.find(list.consumed, cap);
    if (list.packed() + list.costOfNext(it.length == 1 ? 1 : 2) > packedSize) {
      if (it.length == 1) break;
      it = Item{1, 0};  // a literal may still fit where the reference did not
      if (list.packed() + list.costOfNext(1) > packedSize) break;
    }
    list.add(it);
  }
  if (list.consumed == data.size()) return {list.consumed, Serialise(data, list.items, false)};

  // Fill to exactly packedSize. Each step either grows the packed size without passing the
  // target or shrinks the block's data, so the loop ends.
  bool loneFlag = false;
  for (;;) {
    const size_t s = list.packed();
    if (s == packedSize) break;
    if (s + 1 == packedSize && list.items.size() % 8 == 0) {
      loneFlag = true;  // a flag byte that ends the stream decodes to nothing
      break;
    }
    if (list.consumed < cap) {
      list.add(Item{1, 0});
      continue;
    }
    // Peel the first byte off the last reference that stays a reference afterwards.
    auto longRef = std::find_if(list.items.rbegin(), list.items.rend(), [](const Item& i) { return i.length > kMinMatch; });
    if (longRef != list.items.rend()) {
      const size_t at = size_t(list.items.rend() - longRef) - 1;
      Item ref = list.items[at];
      list.items[at] = Item{1, 0};
      list.items.insert(list.items.begin() + at + 1, Item{uint16_t(ref.length - 1), ref.distance});
      list.payload += 1;
      continue;
    }
    // Turn a shortest reference into three literals when that does not overshoot.
    const size_t grown = list.payload + 1 + FlagBytes(list.items.size() + 2);
    auto shortRef = std::find_if(list.items.rbegin(), list.items.rend(), [](const Item& i) { return i.length == kMinMatch; });
    if (shortRef != list.items.rend() && grown <= packedSize) {
      const size_t at = size_t(list.items.rend() - shortRef) - 1;
      list.items[at] = Item{1, 0};
      list.items.insert(list.items.begin() + at + 1, 2, Item{1, 0});
      list.payload += 1;
      continue;
    }
    // Give the block's last item back to the next block.
    if (list.items.empty()) break;
    const Item last = list.items.back();
    list.items.pop_back();
    list.payload -= last.length == 1 ? 1 : 2;
    list.consumed -= last.length;
    cap = list.consumed;
  }
  return {list.consumed, Serialise(data, list.items, loneFlag)};
}

}  // namespace tb::builder
