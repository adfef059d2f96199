/*
 * Answers navigation queries as 64-bit numbers, with -1 for no answer. A context string is hashed
 * and looked up to give a topic address, which TitleRecordOfAddress then turns into a record
 * address; the contents topic takes the same second step.
 */
#include "tomebox/navigation.h"

#include "title/context_hash.h"
#include "title/title_state.h"
#include "title/topic_format.h"
#include "title/topic_title.h"

namespace tb {

int64_t TitleLookupContext(Title* title, std::string_view context) {
  if (context.empty()) return -1;
  const TopicAddress a = LookupContext(title, ContextHash(context));
  return a == kNoAddress ? -1 : int64_t(a);
}

int64_t TitleRecordOfAddress(Title* title, uint32_t topicAddress) {
  if (!CheckTitle(title)) return -1;
  const RecordAddress r = AddressToRecord(title, topicAddress).first;
  return r == kNoAddress ? -1 : int64_t(r);
}

int64_t TitleAddressOfHash(Title* title, uint32_t hash) {
  if (!CheckTitle(title)) return -1;
  const TopicAddress a = LookupContext(title, hash);
  return a == kNoAddress ? -1 : TitleRecordOfAddress(title, a);
}

int64_t TitleAddressOfContext(Title* title, std::string_view context) {
  const int64_t a = TitleLookupContext(title, context);
  // The sign test comes before the narrowing to uint32_t, which would turn -1 into 0xFFFFFFFF.
  return a < 0 ? -1 : TitleRecordOfAddress(title, uint32_t(a));
}

int64_t TitleContentsAddress(Title* title) {
  const std::optional<uint32_t> a = ContentsTopicAddress(title);
  return a ? TitleRecordOfAddress(title, *a) : -1;
}

}  // namespace tb
