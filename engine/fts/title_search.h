#pragma once
// The full-text index, the catalog and the topic titles of an open title, opened on first use
// and kept in the Title. They answer TitleGetInfo:
//   TI_INDEX          1 when "|MVINDEX" can be opened, else 0 (p must be 0)
//   TI_INDEX_HANDLE   the fts::Index handle, 0 when there is none
//   TI_CATALOG_LOOKUP the catalog record of topic p (its TopicAddress), -1 on failure
//   TI_TOPIC_TITLE    topic p → catalog → exact "|TTLBTREE" lookup; title length, -1 on failure
//   TI_TITLE_AT       TopicAddress p → title of the topic containing it (the key at or before
//                     it); 0 on success, -1 otherwise
// For the two title codes the buffer is a std::string* that receives the title, so a long
// title can never overrun a caller's buffer.

#include <cstdint>
#include <optional>
#include <string>

namespace tb {
struct Title;
}

namespace tb::fts {

struct Index;

// The title's index (opened on first use) or null.
Index* TitleIndex(Title* title);
// Catalog record of topic `topic` as a TopicAddress.
std::optional<uint32_t> TitleCatalogAddress(Title* title, uint32_t topic);
// Registers the providers of the codes above (called once from engine_modules.cpp).
void RegisterFtsSearchInfo();

// Title of the topic whose "|TTLBTREE" key is `address` exactly, or (inexact) the last key
// at or before it.
std::optional<std::string> TitleTopicTitleAt(Title* title, uint32_t address, bool exact);

}  // namespace tb::fts
