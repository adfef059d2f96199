#pragma once
// Loading "|FONT" from a title, once per title, and the TI_CHARMAPS information it answers.

#include <memory>

#include "container/container_file.h"
#include "title/font_table.h"
#include "title/title_state.h"

namespace tb {

// Reads and decodes "|FONT" and the character maps it names. Null on failure with the code in
// `error` (FONT_ERR_MISSING, FONT_ERR_SHORT_READ, FONT_ERR_OUT_OF_MEMORY) when given.
std::unique_ptr<FontTable> LoadFontTable(fs::Container* container, Status* error);

// The title's font table, loaded on first use and kept with the title (TI_CHARMAPS); it also
// fills the title's CharMapTable list. Null when it cannot be had (the code is in the title's
// error record).
const FontTable* TitleFontTable(Title* title);

}  // namespace tb
