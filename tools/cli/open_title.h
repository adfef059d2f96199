#pragma once
// Opening the title a command names, through the public interface only.

#include <string>
#include <string_view>

#include "tomebox/handles.h"

namespace tb::cli {

// The title file `name` (Windows-1252), or null with "cannot open title 'SHOWN': reason
// (error N)" in *message, `shown` being the name as the user typed it.
TitlePtr OpenTitleFor(const std::string& shown, std::string_view name, std::string* message);

}  // namespace tb::cli
