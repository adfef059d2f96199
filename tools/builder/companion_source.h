#pragma once
// Title source content for the files beside the title file (tools/build/FORMAT.md):
//   begin contents-list               the contents list "contents.lkt", items in order:
//     topic CONTEXT "LABEL" ["NOTE"]  a topic by its context string (kind "B")
//     topic-number N "LABEL"          a topic by its number (kind "T")
//     group KEY "LABEL"               a group of the title (kind "G")
//     folder "LABEL" ... endfolder    a folder holding the items between
//   end
//   begin tips                        the tips file "tips.txt"
//     tip TEXT                        one tip
//   end

#include "builder/title_source.h"

namespace tb::builder {

Status DoContentsBlock(SourceContext& context, const SourceLine& line);
Status DoTipsBlock(SourceContext& context, const SourceLine& line);
// Writes "contents.lkt" once the whole source is read (it names topics and groups that may
// come later in the source, and the title file).
Status FinishSourceContents(SourceContext& context);

}  // namespace tb::builder
