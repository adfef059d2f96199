#pragma once
// Slots in a Title for the engine parts that other modules create: at open (phrase table,
// topic block cache) or lazily on first use (indexes, catalog, tables). Each module derives
// its state from TitlePart and keeps it in its slot; the Title destroys the slots in the
// order the close sequence needs, so a part may rely on the Container while it is destroyed.

#include <cstddef>

namespace tb {

struct TitlePart {
  virtual ~TitlePart() = default;
};

// Listed in closing order; the "|TOPIC" subfile closes after ContextBtree and the Container
// after Operators, the block cache last.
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
  Count
};

constexpr size_t kTitleSlotCount = static_cast<size_t>(TitleSlot::Count);

}  // namespace tb
