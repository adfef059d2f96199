#pragma once
// Title source content for topics and their full-text index (tools/build/FORMAT.md):
//   format NAME OPTIONS...         a paragraph format (alignment, indents, spacing, borders,
//                                  tab stops, no-wrap) for the lines written KIND.NAME
//   begin topic CONTEXT "TITLE"    a topic (the first one is the contents topic); its lines:
//     heading TEXT                 a text object of the non-scrolling region
//     para TEXT                    a text object of the scrolling region
//     + TEXT                       a further paragraph of the open heading, para, aside or cell
//     aside NAME TEXT              a text object placed by {left NAME}, {right NAME}, {inline NAME}
//     table [OPTIONS] COLUMNS...   a table, filled by the row and cell lines after it
//     row TEXT | TEXT ...          one cell per column, from column 0
//     cell N TEXT                  one cell in column N
//     picture N [heading] [embedded]  a picture reference object of its own
//   end
//   browse TOPICS                  a browse sequence through the topics listed, in that order
//   index                          the full-text index ("|MVINDEX", "|CATALOG") of the topics
// Text is the rest of the line with inline marks: {field N}, {dtype N}, {-} (soft hyphen),
// {tab}, {br}, {nbsp}, {font N}, {para}, {jump CONTEXT} ... {/jump}, {popup CONTEXT} ...
// {/popup}, {left|right|inline NAME}, {picture [left|right] [embedded] N}, {bar} for a '|', and
// {{ for a brace. Topic blocks are read at the end, so the pictures they name may come later.

#include "builder/title_source.h"

namespace tb::builder {

Status DoFormatDirective(SourceContext& context, const SourceLine& line);
Status DoTopicBlock(SourceContext& context, const SourceLine& line);
Status DoBrowseDirective(SourceContext& context, const SourceLine& line);
Status DoIndexDirective(SourceContext& context, const SourceLine& line);
// Puts the topics of the source's topic blocks into the title (after the whole source is read).
Status FinishSourceTopics(SourceContext& context);

}  // namespace tb::builder
