#pragma once
// Owning handles for the interface's objects, so that callers need no hand-written release on
// every way out. Each releases through the interface's own function (which checks the stamp).

#include <memory>

#include "tomebox/search.h"
#include "tomebox/title.h"

namespace tb {

struct TitleCloser {
  void operator()(Title* title) const { TitleClose(title); }
};
// One reference to an open title.
using TitlePtr = std::unique_ptr<Title, TitleCloser>;

struct TopicListFreer {
  void operator()(TopicList* list) const { TopicListFree(list); }
};
using TopicListPtr = std::unique_ptr<TopicList, TopicListFreer>;

struct HighlightListFreer {
  void operator()(HighlightList* list) const { HighlightListFree(list); }
};
using HighlightListPtr = std::unique_ptr<HighlightList, HighlightListFreer>;

}  // namespace tb
