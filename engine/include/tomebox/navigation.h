#pragma once
// Finding topics: the lookups that turn topic numbers, context strings, context hashes and the
// contents entry into addresses. TopicAddresses come from the catalog, "|CONTEXT", browse links
// and jumps; a display object takes RecordAddresses (display.h), which the Address lookups give.
// All return -1 on failure (invalid handle, nothing found).

#include <cstdint>
#include <string_view>

#include "tomebox/title.h"

namespace tb {

// TopicAddress of the topic with this context string (its ContextHash looked up in
// "|CONTEXT"), or -1 when there is none, the string is empty or the handle is invalid.
int64_t TitleLookupContext(Title* title, std::string_view context);
// The RecordAddress of the record holding a TopicAddress.
int64_t TitleRecordOfAddress(Title* title, uint32_t topicAddress);
// "|CONTEXT" lookup of a context hash, then its RecordAddress.
int64_t TitleAddressOfHash(Title* title, uint32_t hash);
// The catalog's TopicAddress of a topic number, then its RecordAddress.
int64_t TitleAddressOfTopic(Title* title, int32_t topic);
// The context string's hash, "|CONTEXT", then its RecordAddress.
int64_t TitleAddressOfContext(Title* title, std::string_view context);
// The contents topic ("|SYSTEM" record 3, else topic 0 of the catalog) as a RecordAddress.
int64_t TitleContentsAddress(Title* title);

}  // namespace tb
