#pragma once
// The title I/O procedure's opens with their reasons, for engine modules and tools.

#include <memory>
#include <string_view>

#include "common/status.h"
#include "tomebox/title_stream.h"

namespace tb {

// "TITLE+NAME": opens the title and its baggage file NAME. No "+" gives MMIO_ERR_BAD_NAME;
// a title or baggage file that cannot be opened gives MMIO_ERR_CANNOT_OPEN.
Result<std::unique_ptr<MediaStream>> OpenTitleStream(std::string_view name);
// As OpenMediaFile of tomebox/title_stream.h.
Result<std::unique_ptr<MediaStream>> OpenMediaFile(std::string_view name);

}  // namespace tb
