#pragma once
// Title source directives for the full-text tables:
//   stop-list NAME WORD...        a stop-list internal file; words are broken as index words
//                                 (so "The" is stored as "the")
//   operators NAME WORD=CODE...   an operator table ("|MVOPTAB" replaces the built-in one)

#include "builder/title_source.h"

namespace tb::builder {

Status DoStopListDirective(SourceContext& context, const SourceLine& line);
Status DoOperatorsDirective(SourceContext& context, const SourceLine& line);

}  // namespace tb::builder
