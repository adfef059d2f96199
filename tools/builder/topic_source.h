#pragma once
// Title source content for topics and their full-text index:
//   begin topic CONTEXT "TITLE"    a topic (the first one is the contents topic); its lines:
//     heading TEXT                 a paragraph of the non-scrolling region
//     para TEXT                    a paragraph of the scrolling region
//   end
//   index                          the full-text index ("|MVINDEX", "|CATALOG") of the topics
// Paragraph text is the rest of the line with inline marks: {field N}, {dtype N}, {-} (soft
// hyphen), {tab}, {br}, {nbsp}, {font N}, {jump CONTEXT} ... {/jump}, and {{ for a brace.

#include "builder/title_source.h"

namespace tb::builder {

Status DoTopicBlock(SourceContext& context, const SourceLine& line);
Status DoIndexDirective(SourceContext& context, const SourceLine& line);
// Puts the topics of the source's topic blocks into the title (after the whole source is read).
Status FinishSourceTopics(SourceContext& context);

}  // namespace tb::builder
