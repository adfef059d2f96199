#pragma once
// Slots in a Title for the engine parts that other modules create: at open (phrase table,
// topic block cache) or lazily on first use (indexes, catalog, tables). Each module derives
// its state from TitlePart and keeps it in its slot. The title core's own members (the
// container, "|TOPIC", the path and the system records) have slots too, so that one list can
// say what closes before what: the engine's module list (engine/engine_modules.cpp) names
// every slot with the slots it uses, and a Title closes them in the reverse of that list.

#include <cstddef>
#include <cstdint>
#include <span>

namespace tb {

struct TitlePart {
  virtual ~TitlePart() = default;
};

enum class TitleSlot : size_t {
  FullTextIndex,  // "|MVINDEX"
  FontTables,     // "|FONT" tables
  PhraseTable,    // "|Phrases"
  ContextBtree,   // "|CONTEXT"
  Catalog,        // "|CATALOG"
  TitleBtree,     // "|TTLBTREE"
  WordBreakers,   // WordBreakerTable
  Operators,      // operator table ("|MVOPTAB" or the built-in one)
  BlockCache,     // TopicBlockCache
  // The title core's members.
  TopicFile,      // "|TOPIC"
  Container,
  PathName,
  SystemRecords,  // "|SYSTEM" records
  Count
};

constexpr size_t kTitleSlotCount = static_cast<size_t>(TitleSlot::Count);

constexpr uint32_t SlotBit(TitleSlot s) { return uint32_t(1) << static_cast<size_t>(s); }
template <typename... Slots>
constexpr uint32_t Uses(Slots... s) {
  return (SlotBit(s) | ... | 0u);
}

// One entry of the module list's title parts: a slot, the module that fills it, and the slots
// it needs while it closes (a subfile or B-tree handle is closed through its container), which
// must therefore close after it. While a title is open every slot is there for every other.
struct TitlePartEntry {
  TitleSlot slot;
  const char* module;
  uint32_t uses = 0;  // SlotBit of each slot used
};

// The index of the first entry that uses a slot listed after it (a slot that would close
// before it), or names a slot twice or none at all; -1 when the list is sound and names every
// slot once.
constexpr int FirstMisplacedPart(std::span<const TitlePartEntry> list) {
  uint32_t listed = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    const TitleSlot s = list[i].slot;
    if (static_cast<size_t>(s) >= kTitleSlotCount || (listed & SlotBit(s))) return int(i);
    if ((list[i].uses & ~listed) != 0) return int(i);
    listed |= SlotBit(s);
  }
  return listed == (SlotBit(TitleSlot::Count) - 1) ? -1 : int(list.size());
}

}  // namespace tb
