#pragma once
// The "font" line of the title source: one font number of "|FONT" (tools/build/FORMAT.md).
//   font N FACE SIZE [bold] [italic] [underline] [strikeout] [smallcaps] [weight=N]
//        [colour=RRGGBB] [background=RRGGBB] [family=roman|swiss|modern|script|decor]
//        [pitch=fixed|variable] [raise=N] [spacing=N] [charset=N]

#include "builder/title_source.h"

namespace tb::builder {

Status DoFontDirective(SourceContext& context, const SourceLine& line);

}  // namespace tb::builder
