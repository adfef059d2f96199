/*
 * Prepares the entries of two B-trees, one leading from context hashes to addresses and one from
 * addresses to titles. Both pass through a std::map first, which leaves one entry per key in
 * ascending signed order.
 */
#include "builder/context_writer.h"

#include <map>

#include "container/btree.h"
#include "title/context_hash.h"
#include "title/topic_errors.h"

namespace tb::builder {
namespace {

std::vector<uint8_t> U32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

}  // namespace

Result<std::vector<BtreeEntry>> ContextBtreeEntries(const TopicFile& file, const std::vector<ContextAnchor>& anchors) {
  std::vector<ContextAnchor> all;
  for (const auto& t : file.topics)
    if (!t.context.empty()) all.push_back({t.context, t.topicAddress});
  all.insert(all.end(), anchors.begin(), anchors.end());

  std::map<int32_t, ContextAnchor> byHash;  // L keys sort as signed numbers
  for (const auto& a : all) {
    const int32_t key = int32_t(ContextHash(a.context));
    auto [it, added] = byHash.emplace(key, a);
    // emplace keeps the first holder of a hash, so a repeat with the same address is dropped
    // silently, while the same string at two addresses is an error.
    if (!added && it->second.address != a.address)
      return Fail(TITLE_ERR_BAD_ARGUMENT, "contexts \"" + it->second.context + "\" and \"" + a.context + "\" share a hash");
  }
  std::vector<BtreeEntry> entries;
  for (const auto& [key, a] : byHash) entries.push_back({fs::BtKeyFromLong(key), U32(a.address)});
  return entries;
}

std::vector<BtreeEntry> TitleBtreeEntries(const TopicFile& file) {
  std::map<int32_t, const BuiltTopic*> byAddress;
  // As signed keys, 0x80000000 sorts before 0. Of two topics at one address, only the first gets
  // an entry.
  for (const auto& t : file.topics) byAddress.emplace(int32_t(t.topicAddress), &t);
  std::vector<BtreeEntry> entries;
  for (const auto& [key, t] : byAddress) {
    std::vector<uint8_t> record(t->title.begin(), t->title.end());
    record.push_back(0);
    entries.push_back({fs::BtKeyFromLong(key), std::move(record)});
  }
  return entries;
}

}  // namespace tb::builder
