#include "tomebox/navigation.h"

#include "title/context_hash.h"
#include "title/topic_format.h"
#include "title/topic_title.h"

namespace tb {

int64_t TitleLookupContext(Title* title, std::string_view context) {
  if (context.empty()) return -1;
  const TopicAddress a = LookupContext(title, ContextHash(context));
  return a == kNoAddress ? -1 : int64_t(a);
}

}  // namespace tb
