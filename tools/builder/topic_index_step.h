#pragma once
// The full-text index of a title built from its own topics: a build step that breaks the text
// of every topic put in with AddTopicFiles, with the breakers and stop lists the title's
// word-breaker records name, and writes "|MVINDEX" (and "|CATALOG" when the title has none).

#include "builder/index_writer.h"
#include "builder/title_set_builder.h"

namespace tb::builder {

// Adds the step to `set`; it runs when the set is built, after AddTopicFiles has put the topics
// in (the order of the two calls does not matter). The build fails when the title has no
// topics from AddTopicFiles, a breaker name is unknown, a named stop list is not among the
// title's internal files, or a topic's text cannot be broken.
void AddTopicIndexStep(TitleSetBuilder& set, IndexWriterOptions options = {});

}  // namespace tb::builder
